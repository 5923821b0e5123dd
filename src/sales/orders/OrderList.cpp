#include "sales/orders/OrderList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/orders/OrderQuery.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/SalesPeriodGuard.h"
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
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_O_OrderList");
    d.caption = QStringLiteral("合同/PI列表");
    d.printTitle = QStringLiteral("销售订单列表");
    d.gridCode = QStringLiteral("Xs_O_OrderList");
    d.reportCode = QStringLiteral("Xs_O_OrderList");
    d.rightCode = kRightOrderListEdit;
    d.queryKind = QStringLiteral("Xs_O_OrderQuery");
    d.documentKind = QStringLiteral("Xs_O_OrderBill");
    d.idField = QStringLiteral("OrderBillMainId");
    d.source = QStringLiteral("Xs_V_OrderBill");
    // Newest order first; the lines of an order together, in line order.
    d.order = QStringLiteral("a.OrderDate DESC, a.OrderBillMainId, a.OrderBillSubId");
    d.mainTable = QStringLiteral("XS_OrderBillMain");
    d.lineTable = QStringLiteral("XS_OrderBillSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("OrderDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("OrderCode")},
        {QStringLiteral("003"), QStringLiteral("CusName")},
        {QStringLiteral("004"), QStringLiteral("MName")},
        {QStringLiteral("005"), QStringLiteral("CapitalTax"), L::NonZero},
        {QStringLiteral("006"), QStringLiteral("CapitalWholeMoney"), L::NonZero},
        {QStringLiteral("007"), QStringLiteral("CapConsignMoney"), L::NonZero},
        {QStringLiteral("008"), QStringLiteral("TaxRate"), L::NonZero},
        {QStringLiteral("009"), QStringLiteral("ContractCode")},
        {QStringLiteral("010"), QStringLiteral("PrePareDate"), L::Date},
        {QStringLiteral("011"), QStringLiteral("DeptName")},
        {QStringLiteral("012"), QStringLiteral("PersonName")},
        {QStringLiteral("013"), QStringLiteral("SellTypeName")},
        {QStringLiteral("014"), QStringLiteral("Closer")},
        {QStringLiteral("015"), QStringLiteral("CloseCause")},
        {QStringLiteral("016"), QStringLiteral("CloseDate"), L::Date},
        {QStringLiteral("017"), QStringLiteral("Checker")},
        {QStringLiteral("018"), QStringLiteral("QuotationCode")},
    };
    d.messages = {
        .vanished = QStringLiteral("此销售订单已被其他用户删除!"),
        .refresh = QStringLiteral("销售订单发生变化,是否刷新销售订单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前销售订单?"),
        .audited = QStringLiteral("该销售订单已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除销售订单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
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
    if (o.message == kOrderVanishedMessage)
        return {ListDeleteOutcome::Gone, o.message, o.icon};
    if (isSalesPeriodRefusal(o) || o.message == kOrderAuditedEditMessage || o.message == kDocumentBusyMessage ||
        o.message == kConnectionFailedMessage)
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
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
    const PlatformOperator op{operatorCode.trimmed(), operatorName,
                              department == kSalesDept ? QStringLiteral("1") : QString()};
    const QueryCondition c = SalesPlatformQueries::seesAudit(op) ? SalesPlatformQueries::auditCondition()
                                                                 : SalesPlatformQueries::orderCondition(op);
    return {QStringLiteral(" WHERE ") + c.sql, c.args};
}

void registerOrderListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_O_OrderListKind, [] { return new Xs_O_OrderList; }, Placement::Workspace);
    registry.registerKind(Xs_O_OrderQueryKind, [] { return new Xs_O_OrderQuery; });
}

} // namespace ly
