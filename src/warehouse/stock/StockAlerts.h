#pragma once
#include "db/RecordSet.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <utility>

namespace ly {

class Connection;
class Dialect;

// The statements of the six stock alerts and the cells each result row
// writes, apart from their windows. Every value is bound; class codes match
// by prefix (the class and every class below it).

struct AlertStatement {
    QString sql{};
    QVariantList args{};
};

// (column key, text) pairs of one result row.
using AlertCells = QVector<std::pair<QString, QString>>;

// A number as the alerts write it: no thousands separators, no trailing zeros.
QString plainNumber(const Decimal &value);

// --- safety stock ------------------------------------------------------------
enum class SafeComparison { All, Equal, Above, Below };
// The query-type list's item as a comparison ("全部" and anything else: All).
SafeComparison safeComparisonOf(const QString &itemText);
struct SafeAlertConditions {
    QString whCode{};    // empty: every warehouse, from the material file
    QString classCode{};
    QString material{};
    SafeComparison comparison = SafeComparison::All;
};
AlertStatement safeAlertStatement(const Dialect &d, const SafeAlertConditions &c);
AlertCells safeAlertCells(const RecordSet &rs, int row);

// --- over-stock and minimum stock ------------------------------------------------
enum class LimitAlertKind { Over, Under };
struct LimitAlertConditions {
    QString whCode{};
    QString classCode{};
    QString material{};
};
AlertStatement limitAlertStatement(const Dialect &d, LimitAlertKind kind, const LimitAlertConditions &c);
// "008" (storage area) only for a warehouse query.
AlertCells limitAlertCells(LimitAlertKind kind, const RecordSet &rs, int row, bool warehouseQuery);

// --- shelf life ----------------------------------------------------------------------
struct ShelfLifeConditions {
    QDate expiryFrom{};  // invalid: no bound
    QDate expiryTo{};
    QString whCode{};    // empty: every one the read's range holds (the operator's)
    QString classCode{};
    QString material{};
    QString batch{};
};
AlertStatement shelfLifeStatement(const Dialect &d, const ShelfLifeConditions &c);
// The state and the days are counted from the business date to the expiry date.
AlertCells shelfLifeCells(const RecordSet &rs, int row, const QDate &businessDate);

// --- slow-moving stock -----------------------------------------------------------------
// KF_SP_DZJY_Judge(material, start date, end date, class code, turnover
// lower bound (accepted, unused), basis "最高储备量" or "安全库存量"): one row
// per material of the class (code prefix) and material, with stock above 0,
// judged over the date range: "呆滞" when nothing was issued by 1204 to 1206
// documents in the range, else "积压" when the stock passes the basis limit;
// other materials are left out. Returns its rows to the caller (no shared
// table: two workstations never see each other's rows).
RecordSet KF_SP_DZJY_Judge(Connection &conn, const QVariantList &args);

struct SlowMovingConditions {
    QString material{};
    Decimal turnoverFrom{}; // 0: no bound
    Decimal turnoverTo{};
    QString state{};        // "全部" or empty: every state
};
// The judged rows that pass the material, turnover and state conditions, by
// material code (row indexes into `judged`).
QVector<int> slowMovingRows(const RecordSet &judged, const SlowMovingConditions &c);
AlertCells slowMovingCells(const RecordSet &rs, int row);

// --- stock age ------------------------------------------------------------------------------
struct StockAgeConditions {
    QString whCode{};
    QString classCode{};
    QString material{};
    QString batch{};
};
AlertStatement stockAgeStatement(const Dialect &d, const StockAgeConditions &c);
// The age counts both ends: billed on the analysis date is 1 day old.
AlertCells stockAgeCells(const RecordSet &rs, int row, const QDate &analysisDate);

} // namespace ly
