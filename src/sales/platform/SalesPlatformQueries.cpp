/*
 * Builds query conditions as SQL text with its bound arguments beside it, and appends them to
 * fixed SELECT statements. The placeholders are positional, so the arguments must stay in the
 * order in which their question marks appear in the finished text. Reminder counts and the demand
 * list share one condition builder and run within the operator's read range, while the stock and
 * detail reads apply no such range. Nothing is kept between calls: the connection, operator and
 * date arrive as arguments.
 */
#include "sales/platform/SalesPlatformQueries.h"

#include "core/AccountOptions.h"
#include "core/OperatorDept.h"
#include "core/OperatorRange.h"
#include "core/OperatorReads.h"
#include "sales/orders/SalesOrder.h"
#include "db/Connection.h"
#include "db/Dialect.h"

namespace ly {

namespace {

// A limit of zero or less means no slice, so the whole list is read. A negative offset is raised
// to zero: limit 50 with offset -3 gives " LIMIT 50 OFFSET 0".
QString sliceSql(RowSlice slice)
{
    if (slice.limit <= 0)
        return {};
    // Both numbers come from the program, never from input.
    return QStringLiteral(" LIMIT %1 OFFSET %2").arg(slice.limit).arg(std::max(0, slice.offset));
}

// The callers have already written WHERE, so an empty condition must still yield a valid
// expression.
QString whereOf(const QueryCondition &c) { return c.isEmpty() ? QStringLiteral("1=1") : c.sql; }

} // namespace

QString SalesPlatformQueries::readDeptCode(Connection &conn, const QString &operatorCode)
{
    return readOperatorDeptCode(conn, operatorCode);
}

// The department is consulted only for an operator who has a row but is not management; without a
// row the answer is false, whatever department code is passed.
bool SalesPlatformQueries::seesSuppliers(Connection &conn, const QString &operatorCode, const QString &deptCode)
{
    switch (operatorStanding(conn, operatorCode.trimmed())) {
    case OperatorStanding::Management:
        return true;
    case OperatorStanding::Other:
        return deptCode.trimmed() == kBuyerDeptCode;
    case OperatorStanding::NoRow:
        break;
    }
    return false;
}

// The caller must check which alternative came back: a condition to run, or a message to show. The
// model is tested before the similarity, so when both are bad the message about the model is
// returned.
std::variant<QueryCondition, QString> SalesPlatformQueries::modelCondition(Connection &conn, const QString &typed,
                                                                          const QString &similarity)
{
    const QString m = typed.trimmed();
    // Blanks alone name no model: searching for them would list everything.
    if (m.isEmpty())
        return QStringLiteral("请输入型号！");
    bool ok = false;
    // Text that is no whole number, such as "90%", fails here; a number outside the four levels
    // falls to the default case with the same message.
    const int level = similarity.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("请输入正确的产品相似度！");
    const Dialect &d = conn.dialect();
    switch (level) {
    case 100:
        return QueryCondition{QStringLiteral("MName = ?"), {m}};
    case 90:
        return QueryCondition{d.likeClause(QStringLiteral("MName")), {Dialect::likePrefix(m)}};
    case 80:
        return QueryCondition{d.likeClause(QStringLiteral("MName")), {Dialect::likeContains(m)}};
    case 70: {
        // "A1" becomes "%A%1%", which finds "XA-1B" but not "1A". Each character is escaped before
        // its own % is added, so only the inserted signs act as wildcards. Blanks inside the model
        // are characters to be matched too.
        QString pattern = QStringLiteral("%");
        for (QChar c : m)
            pattern += Dialect::escapeLike(QString(c)) + u'%';
        return QueryCondition{d.likeClause(QStringLiteral("MName")), {pattern}};
    }
    default:
        return QStringLiteral("请输入正确的产品相似度！");
    }
}

QueryCondition SalesPlatformQueries::stockQueryCondition(const QString &warehouse, const QString &material)
{
    // Starting from a true term lets each part begin with AND, whichever of them is present; with
    // both blank the condition selects the whole stock.
    QueryCondition c{QStringLiteral("1=1"), {}};
    if (!warehouse.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND WhName = ?");
        c.args << warehouse.trimmed();
    }
    if (!material.trimmed().isEmpty()) {
        c.sql += QStringLiteral(" AND MName = ?");
        c.args << material.trimmed();
    }
    return c;
}

// The brackets around the condition keep an OR inside it from bypassing the EndQuan filter.
// Material, warehouse, area and batch together set the order, so that slices of the list follow
// one another.
RecordSet SalesPlatformQueries::localStock(Connection &conn, const QueryCondition &condition, RowSlice slice)
{
    return conn.query(QStringLiteral("SELECT WhCode, MNumber, MArea, MName, Model, BatchNum, WhName, EndQuan, "
                                     "baozhuang, fengzhuang, consultprice, consultcost, lowprice "
                                     "FROM KF_V_NowQuan WHERE (") +
                          whereOf(condition) + QStringLiteral(") AND EndQuan > 0 ORDER BY MNumber, WhCode, MArea, BatchNum") +
                          sliceSql(slice),
                      condition.args);
}

// The condition stands without brackets because no other filter is joined to it; adding one would
// call for them. It may name only columns that both stock views have, such as MName and WhName, if
// it is to serve both lists.
RecordSet SalesPlatformQueries::virtualStock(Connection &conn, const QueryCondition &condition, RowSlice slice)
{
    // Ordered by id only so that slices follow one another; the list itself
    // puts no order on virtual stock.
    return conn.query(QStringLiteral("SELECT ID, Mname, pinpai, batch, fengzhuang, baozhuang, whname, endquan, "
                                     "ztendquan, beizhu, gengxin, gengxinDate, consultprice, consultcost, lowprice "
                                     "FROM Kf_V_Xnikucun WHERE ") +
                          whereOf(condition) + QStringLiteral(" ORDER BY ID") + sliceSql(slice),
                      condition.args);
}

// The two halves do not overlap, and a quote dated after `today` appears in neither.
RecordSet SalesPlatformQueries::supplierQuotes(Connection &conn, const QString &materialCode, QDate today,
                                               bool ofToday)
{
    return conn.query(QStringLiteral("SELECT AskPriceMainID, SupplierCode, SupplierName, lianxiren, Maker, AskPriceDate, pinpai, "
                                     "MName, Quantity, Price, ForeignCurrName, huoqi, batch, baozhuang, fengzhuang, "
                                     "PayName, ArriveAddress, Consent FROM Cg_V_BaojiaBill WHERE MNumber = ? AND ") +
                          (ofToday ? QStringLiteral("AskPriceDate = ?") : QStringLiteral("AskPriceDate < ?")) +
                          QStringLiteral(" ORDER BY AskPriceDate DESC"),
                      {materialCode.trimmed(), today});
}

// Sorted by the order's id rather than its date, highest first.
RecordSet SalesPlatformQueries::purchaseLines(Connection &conn, const QString &materialCode)
{
    return conn.query(QStringLiteral("SELECT PersonName, MName, batch, model, fengzhuang, Quantity, TaxPriceYb, "
                                     "ForeignCurrName, OrderFormDate, Remark FROM Cg_V_OrderForm WHERE MNumber = ? "
                                     "ORDER BY OrderFormMainID DESC"),
                      {materialCode.trimmed()});
}

// The material code is compared with WareCode here, where the purchase lines use MNumber.
RecordSet SalesPlatformQueries::salesLines(Connection &conn, const QString &materialCode)
{
    return conn.query(QStringLiteral("SELECT PersonName, MName, batch, model, fengzhuang, Quantity, TaxUnitPrice, "
                                     "ForeignCurrName, OrderDate, Remark FROM Xs_V_OrderBill WHERE WareCode = ? "
                                     "ORDER BY OrderBillMainId DESC"),
                      {materialCode.trimmed()});
}

// The earlier range includes its first day and excludes today: for the 15th it runs from the 9th
// to the 14th, so no quotation shows in both lists.
RecordSet SalesPlatformQueries::ownQuotations(Connection &conn, const QString &operatorName, const QString &model,
                                              QDate today, bool ofToday)
{
    const QString dates = ofToday ? QStringLiteral("QuotationDate = ?")
                                  : QStringLiteral("QuotationDate >= ? AND QuotationDate < ?");
    // Name and model come first, as in the statement below; the one or two dates are appended
    // after them.
    QVariantList args{operatorName, Dialect::likeContains(model.trimmed())};
    if (ofToday)
        args << today;
    else
        args << today.addDays(-6) << today;
    return conn.query(QStringLiteral("SELECT QuotationMainId, QuotationDate, QuotationCode, CusName, DeptName, "
                                     "PersonName, SellTypeName, MName, Quantity, ConsultCost, TaxUnitPrice, "
                                     "CapitalWholeMoney, CapitalTax, PrepareDate, ContactPerson, ContactType, Closer, "
                                     "CloseCause, Checker, pinpai, fengzhuang, batch, fenpeizhe, caigou, fenpeiDate, "
                                     "youbaojia, haiwai, youdingdan, guanbi, Cdown, jiliao, WareCode, ForeignCurrName "
                                     "FROM Xs_V_Quotation WHERE PersonName = ? AND ") +
                          conn.dialect().likeClause(QStringLiteral("MName")) + QStringLiteral(" AND ") + dates,
                      args);
}

// The whole trimmed model must match here, whereas the operator's own quotations are found by a
// part of it.
RecordSet SalesPlatformQueries::virtualStockOf(Connection &conn, const QString &model)
{
    return conn.query(QStringLiteral("SELECT Mname, pinpai, batch, fengzhuang, baozhuang, whname, ztendquan, "
                                     "endquan, beizhu, gengxin, gengxinDate FROM Kf_Xnikucun WHERE Mname = ? "
                                     "ORDER BY ID"),
                      {model.trimmed()});
}

// Only the customer part of the range is set; the rest keeps its defaults.
ReadRange SalesPlatformQueries::readRange(const PlatformOperator &op)
{
    ReadRange r;
    r.customersOf = answerRangeOfDept(op.code, leadingWholeNumber(op.deptCode));
    return r;
}

// With head "m" and line "s", the sales text begins "m.PersonCode = ? AND s.youbaojia = 1". Sales
// mode looks for lines with youbaojia 1 by the operator's code, buyer mode for those with 0 by his
// trimmed name. Both date bounds are inclusive: on the 15th the window runs from the 8th to the
// 15th, eight dates in all.
QueryCondition SalesPlatformQueries::demandCondition(const PlatformOperator &op, QDate today, const QString &head,
                                                     const QString &line)
{
    const QString h = head + u'.';
    const QString l = line + u'.';
    // A bound range on the header's date, which its index answers.
    const QString dates = QStringLiteral(" AND %1QuotationDate >= ? AND %1QuotationDate <= ?").arg(h);
    // The OR pair needs its brackets, since without them the person and the dates would each apply
    // to only one side of it. The dates are appended last, so their arguments follow the person's.
    if (op.mode() == PlatformMode::Sales)
        return {QStringLiteral("%1PersonCode = ? AND %2youbaojia = 1 AND (%2xs_ck = 0 OR %2xs_ck IS NULL)").arg(h, l) +
                    dates,
                {op.code, today.addDays(-7), today}};
    return {QStringLiteral("%1caigou = ? AND %1youbaojia = 0 AND (%1cg_ck = 0 OR %1cg_ck IS NULL)").arg(l) + dates,
            {op.name.trimmed(), today.addDays(-7), today}};
}

// The alias a is fixed in the text, so any statement using this condition must give its order
// table or view that name.
QueryCondition SalesPlatformQueries::orderCondition(const PlatformOperator &op)
{
    if (op.mode() == PlatformMode::Sales)
        return {QStringLiteral("a.PersonCode = ? AND a.Xs_ck = 0"), {op.code}};
    return {QStringLiteral("a.caigou = ? AND (a.Cg_ck = 0 OR a.Cg_ck IS NULL)"), {op.name.trimmed()}};
}

// The condition is the same for every operator; whether it is counted at all is decided by
// seesAudit in the poll.
QueryCondition SalesPlatformQueries::auditCondition(const PlatformOperator &)
{
    return {QStringLiteral("a.Checker = '' AND a.caigouhuifu = 0"), {}};
}

// Counts lines, not quotations: a header with three matching lines adds three.
long long SalesPlatformQueries::countDemand(Connection &conn, const PlatformOperator &op, QDate today)
{
    // Read from the header, which names the customer the range keeps to.
    const QueryCondition c = demandCondition(op, today, QStringLiteral("m"), QStringLiteral("s"));
    return scalarWithinRange(conn,
                             {QStringLiteral("SELECT COUNT(*) FROM XS_QuotationMain m JOIN XS_QuotationSub s "
                                             "ON s.QuotationMainId = m.QuotationMainId WHERE ") +
                                  c.sql,
                              c.args},
                             readRange(op))
        .toLongLong();
}

long long SalesPlatformQueries::countOrders(Connection &conn, const PlatformOperator &op)
{
    const QueryCondition c = orderCondition(op);
    return scalarWithinRange(conn, {QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain a WHERE ") + c.sql, c.args},
                             readRange(op))
        .toLongLong();
}

long long SalesPlatformQueries::countAudit(Connection &conn, const PlatformOperator &op)
{
    const QueryCondition c = auditCondition(op);
    return scalarWithinRange(conn, {QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain a WHERE ") + c.sql, c.args},
                             readRange(op))
        .toLongLong();
}

// The audit count stays unset for an operator who does not see it, which a caller can tell apart
// from a count of zero.
ReminderCounts SalesPlatformQueries::poll(Connection &conn, const PlatformOperator &op, QDate today)
{
    ReminderCounts r;
    r.demand = countDemand(conn, op, today);
    r.orders = countOrders(conn, op);
    if (seesAudit(op))
        r.audit = countAudit(conn, op);
    return r;
}

// The view carries header and line columns together, so both aliases are a. Pass the same day as
// for the count, or the date window shifts and the rows no longer correspond to the number shown.
RecordSet SalesPlatformQueries::demandLines(Connection &conn, const PlatformOperator &op, QDate today)
{
    const QueryCondition c = demandCondition(op, today, QStringLiteral("a"), QStringLiteral("a"));
    return readWithinRange(conn,
                           {QStringLiteral("SELECT a.QuotationMainId, a.QuotationSubId FROM Xs_V_Quotation a WHERE ") +
                                c.sql + QStringLiteral(" ORDER BY a.QuotationMainId, a.QuotationSubId"),
                            c.args},
                           readRange(op));
}

} // namespace ly
