#pragma once
// What the sales platform asks the database and decides from it, without a
// window: the operator's working mode, the stock list and its model search,
// the detail statements of a chosen row, who sees the suppliers' names, and
// the reminder counts with the conditions the reminders hand on.
#include "core/QueryCondition.h"
#include "core/ReadRange.h"
#include "db/RecordSet.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>
#include <variant>

namespace ly {

class Connection;

// Sales mode when the operator's staff row has the department code "1"
// (trimmed); buyer mode otherwise, also without a staff row.
enum class PlatformMode { Sales, Buyer };

struct PlatformOperator {
    QString code{};     // trimmed
    QString name{};     // as stored
    QString deptCode{}; // trimmed DeptCode of the staff row; empty without one
    PlatformMode mode() const { return deptCode == u"1" ? PlatformMode::Sales : PlatformMode::Buyer; }
};

// The reminder counts of one poll; `audit` only for the operator "000".
struct ReminderCounts {
    long long demand = 0;
    long long orders = 0;
    std::optional<long long> audit{};
};

class SalesPlatformQueries {
public:
    // --- the operator ---------------------------------------------------------
    static QString readDeptCode(Connection &conn, const QString &operatorCode);

    // Supplier and contact are shown only to the management role
    // (Gy_Czygl.Explain "管理层") and to department "2"; an operator without
    // an operator row is not management.
    static bool seesSuppliers(Connection &conn, const QString &operatorCode, const QString &deptCode);
    static QString maskedText(const QString &text, bool sees) { return sees ? text : QStringLiteral("***"); }

    // --- model search ---------------------------------------------------------
    // The list condition for a typed model at a similarity: 100 equal, 90
    // begins with, 80 contains, 70 holds the characters in their order. The
    // error message instead: "请输入型号！" for an empty (or blank-only,
    // which names nothing) model, "请输入正确的产品相似度！" for another similarity.
    static std::variant<QueryCondition, QString> modelCondition(Connection &conn, const QString &typed,
                                                                const QString &similarity);
    // The stock query dialog's condition: warehouse and material name, each when not blank.
    static QueryCondition stockQueryCondition(const QString &warehouse, const QString &material);
    static QueryCondition wholeStock() { return {QStringLiteral("1=1"), {}}; }

    // Positive local stock under the condition, by material code; the
    // virtual stock under the same condition, by its id.
    static RecordSet localStock(Connection &conn, const QueryCondition &condition, RowSlice slice = {});
    static RecordSet virtualStock(Connection &conn, const QueryCondition &condition, RowSlice slice = {});

    // --- details of a chosen row ----------------------------------------------
    // Supplier quotes of a material code: dated on `today`, or before it.
    static RecordSet supplierQuotes(Connection &conn, const QString &materialCode, QDate today, bool ofToday);
    static RecordSet purchaseLines(Connection &conn, const QString &materialCode);
    static RecordSet salesLines(Connection &conn, const QString &materialCode);
    // The operator's own customer quotations whose model contains the key:
    // of today, or of the six days before.
    static RecordSet ownQuotations(Connection &conn, const QString &operatorName, const QString &model, QDate today,
                                   bool ofToday);
    static RecordSet virtualStockOf(Connection &conn, const QString &model);

    // --- reminders -------------------------------------------------------------
    // The conditions are written over aliases, so that one function gives
    // the count on the base tables and the list the click opens:
    // quotation lines (`line` the line, `head` the header; the view has both
    // under one alias) dated today or on the seven days before.
    static QueryCondition demandCondition(const PlatformOperator &op, QDate today, const QString &head,
                                          const QString &line);
    // Orders (alias a on XS_OrderBillMain and on Xs_V_OrderBill alike).
    // None carries the operator's range: the counts read within readRange,
    // and the lists they open keep to the same range of their own.
    static QueryCondition orderCondition(const PlatformOperator &op);
    static QueryCondition auditCondition(const PlatformOperator &op);
    static bool seesAudit(const PlatformOperator &op) { return op.code == u"000"; }

    // Whose range the platform's reminders and lists keep to: a
    // salesperson's own customers, a buyer's every one (answerRangeOfDept,
    // as the quotation and order lists they open); the stock shown is every
    // warehouse's, as the sales order's availability reads it.
    static ReadRange readRange(const PlatformOperator &op);

    static long long countDemand(Connection &conn, const PlatformOperator &op, QDate today);
    static long long countOrders(Connection &conn, const PlatformOperator &op);
    static long long countAudit(Connection &conn, const PlatformOperator &op);
    static ReminderCounts poll(Connection &conn, const PlatformOperator &op, QDate today);

    // The counted quotation lines as the demand click lists them (the view).
    static RecordSet demandLines(Connection &conn, const PlatformOperator &op, QDate today);
};

} // namespace ly
