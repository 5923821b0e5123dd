#pragma once
#include "core/KeptRows.h"
#include "db/Decimal.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

namespace ly {

class Connection;

// The four kinds of sales plan kept in Xs_Plan, as their editors see them.
// Every kind stores a plan as thirteen rows (period 0 the year, 1 to 12 the
// months) of two values under a key of its own codes; the grid of its
// editor holds one plan a row, each cell addressed by its column code.
struct PlanKind {
    enum Id { Department = 1, Customer = 2, Goods = 3, Salesperson = 4 };

    Id id = Department;
    QString windowName;  // the editor's window name
    QString caption;     // the editor's caption
    QString title;       // the heading strip's text
    QString printTitle;  // title of the printed grid
    QString gridCode;    // Xt_Grid layout
    QString reportCode;  // page settings of its printing
    // Key cells: the first key (department or salesperson) and, for all but
    // the department plan, the second (customer or goods); the cells the
    // lookups fill beside them.
    QString firstKeyCol;
    QStringList firstNameCols;
    QString secondKeyCol;
    QStringList secondNameCols;
    QString deptCol;       // the department cell (the salesperson plan's travels with the person)
    QString deptNameCol;
    QString idCol;         // the id of the stored year row; empty for a plan never saved
    int firstValueCode = 0; // the first value of period p stands in code firstValueCode + 2p, the second after it
    QString valueA;        // Xs_Plan column of the first value of a period
    QString valueB;        // and of the second
    QString yearMessageA;  // the year's first value differs from the sum of its months
    QString yearMessageB;
    QString duplicateMessage; // another plan of the same key in the year

    static const PlanKind &of(Id id);
    // The column code of a period's first (which 0) or second (which 1) value.
    QString valueCol(int period, int which) const;
    // The statement that reads the plans of a year for the editor, one row a
    // plan in key order: PlanKey, PlanID (of the year row), A0 to A12 and B0
    // to B12 (the two values of the periods, NULL for a period not stored),
    // then the codes and names its cells show (loadCells). Its values: the
    // year, the department when `oneDepartment`.
    QString loadStatement(bool oneDepartment) const;
    // The cells the columns after B12 fill, in order.
    QStringList loadCells() const;
};

// The codes of one plan; those its kind does not use stay empty.
struct PlanCodes {
    QString dept;
    QString person;
    QString cus;
    QString ware;
};

// The key a plan is stored under: its kind's codes trimmed, upper-cased and
// joined by U+001F, so that it compares as the codes do. Empty when one of
// the kind's codes is blank.
QString planKeyOf(PlanKind::Id kind, const PlanCodes &codes);

// The thirteen value pairs of a plan (period 0 the year).
struct PlanFigures {
    std::array<Decimal, 13> a{};
    std::array<Decimal, 13> b{};
};

// The rules a plan row passes before it is written, without a window.
namespace PlanRowRules {

struct Found {
    QString code;
    QString name;
    QStringList more; // further columns the lookup returns (model, unit; the person's department)
};

// A sales department (XsFlag 1) by code or name.
std::optional<Found> department(Connection &conn, const QString &text);
// A customer by code or name; stopped customers too. With `range` (the
// operator's, operatorCodeRange) only among its codes.
std::optional<Found> customer(Connection &conn, const QString &text,
                              const std::optional<QueryCondition> &range = std::nullopt);
// A material that is sold, by number or name; stopped ones too. more: model, unit.
std::optional<Found> material(Connection &conn, const QString &text);
// A member of staff by code or name, of the department `dept` or, with none,
// of a sales department. more: department code and name.
std::optional<Found> salesperson(Connection &conn, const QString &text, const QString &dept);

// What the checks above refuse a key cell's text with, and the save a row
// of it gone or no longer taken.
inline const QString kDepartmentMissing = QStringLiteral("此部门编码不存在!");
inline const QString kCustomerMissing = QStringLiteral("此客户编码不存在!");
inline const QString kMaterialMissing = QStringLiteral("此货物编码不存在!");
inline const QString kSalespersonMissing = QStringLiteral("此人员编码不存在!");

// The rows the checks above take, as the save confirms the codes they
// left in the key cells (one statement a column), refused in the checks'
// words: a sales department; a customer; a material that is sold; a member
// of staff of `dept` or, with none, of a sales department.
KeptCellRule departmentRule();
KeptCellRule customerRule(const std::optional<QueryCondition> &range = std::nullopt);
KeptCellRule materialRule();
KeptCellRule salespersonRule(const QString &dept);

// Whether a plan of this kind and key exists in the year other than the one
// the row was loaded under (`ownKey`). A plan of a stopped customer or
// material counts: the unique key would refuse it all the same.
bool hasOtherPlan(Connection &conn, PlanKind::Id kind, const QString &key, int year, const QString &ownKey);

// Which year value differs from the sum of its months, compared exactly as
// decimals: 0 the first, 1 the second; nothing when both agree.
std::optional<int> yearMismatch(const PlanFigures &figures);

} // namespace PlanRowRules

} // namespace ly
