#include "sales/orders/OrderList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/orders/OrderQuery.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/SalesListDesigns.h"
#include "sales/platform/SalesPlatformQueries.h"
#include "widgets/Grid.h"

namespace ly {

namespace {

// The store works for the operator of the session; the list's reads and the
// delete need no more of his context than his code and department.
SalesOrderContext listContext(int department)
{
    SalesOrderContext ctx;
    const LoginContext &login = Session::current().ctx;
    ctx.operatorCode = login.Str_OperatorCode;
    ctx.operatorName = login.Str_OperatorName;
    ctx.businessDate = login.Dat_BusinessDate;
    ctx.operatorDept = department;
    return ctx;
}

} // namespace

ListWindowDesign Xs_O_OrderList::orderListDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_O_OrderList"), QStringLiteral("合同/PI列表"));
    d.printTitle = QStringLiteral("销售订单列表");
    d.rightCode = kRightOrderListEdit;
    d.queryKind = QStringLiteral("Xs_O_OrderQuery");
    d.documentKind = QStringLiteral("Xs_O_OrderBill");
    d.idField = QStringLiteral("OrderBillMainId");
    d.source = QStringLiteral("Xs_V_OrderBill");
    // Newest order first; the lines of an order together, in line order.
    d.order = QStringLiteral("a.OrderDate DESC, a.OrderBillMainId, a.OrderBillSubId");
    d.mainTable = QStringLiteral("XS_OrderBillMain");
    d.lineTable = QStringLiteral("XS_OrderBillSub");
    d.columns = numberedListColumns({{"OrderDate", L::Date}, {"OrderCode"}, {"CusName"}, {"MName"},
                                     {"CapitalTax", L::NonZero}, {"CapitalWholeMoney", L::NonZero},
                                     {"CapConsignMoney", L::NonZero}, {"TaxRate", L::NonZero}, {"ContractCode"},
                                     {"PrePareDate", L::Date}, {"DeptName"}, {"PersonName"}, {"SellTypeName"},
                                     {"Closer"}, {"CloseCause"}, {"CloseDate", L::Date}, {"Checker"},
                                     {"QuotationCode"}});
    d.messages = billListMessages(QStringLiteral("销售订单"));
    return d;
}

Xs_O_OrderList::Xs_O_OrderList(QWidget *parent) : ListWindow(orderListDesign(), parent) {}

void Xs_O_OrderList::listLoaded(Connection &conn)
{
    Bumencode = readOperatorDept(conn, Session::current().ctx.Str_OperatorCode);
}

bool Xs_O_OrderList::recordExists(Connection &conn, qint64 id)
{
    return SalesOrderStore(conn, listContext(Bumencode)).exists(id);
}

ListDeleteOutcome Xs_O_OrderList::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-checks inside its transaction that the order is neither
    // audited nor delivered or invoiced, and removes the lines first.
    const BillOutcome o = SalesOrderStore(conn, listContext(Bumencode)).remove(id);
    if (o)
        return {};
    // Gone or audited, the list tells it in the store's own words.
    return storeDeleteRefusal(o, {o.message, o.message, design().messages.deleteFailed});
}

DocumentResult Xs_O_OrderList::openDocument(const DocumentOpen &open)
{
    // Purchasing opens an order of the list for its buyer's reply.
    if (Bumencode == kBuyerDept && open.Str_CallParam == OpenMode::FromList)
        return execWindow(Xs_O_OrderBillReplyKind, SalesOrderOpen{open, true});
    return ListWindow::openDocument(open);
}

void Xs_O_OrderList::afterReadyQuery(Connection &conn, const QueryCondition &)
{
    // The orders the operator is shown, not those the condition finds now:
    // one saved since the list was read stays unseen for the next reminder.
    QVector<long long> ids;
    const Grid &g = *CxbbGrid;
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        bool ok = false;
        const long long id = g.TextMatrix(r, 0).trimmed().toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    SalesOrderStore(conn, listContext(Bumencode)).markViewed(ids, Bumencode == kSalesDept);
}

QueryCondition orderListReadyCondition(const QString &operatorCode, const QString &operatorName, int department)
{
    // The platform's reminders count with the same conditions.
    const PlatformOperator op{operatorCode.trimmed(), operatorName, QString::number(department)};
    const QueryCondition c = SalesPlatformQueries::seesAudit(op) ? SalesPlatformQueries::auditCondition(op)
                                                                 : SalesPlatformQueries::orderCondition(op);
    return {QStringLiteral(" WHERE ") + c.sql, c.args};
}

void registerOrderListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Xs_O_OrderList, Xs_O_OrderQuery>(registry, Xs_O_OrderListKind, Xs_O_OrderQueryKind);
}

} // namespace ly
