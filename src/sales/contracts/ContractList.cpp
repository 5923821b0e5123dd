#include "sales/contracts/ContractList.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "core/DocumentFailure.h"
#include "sales/contracts/ContractStore.h"
#include "sales/SalesPeriodGuard.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

// Keys of the two order columns, which come from the order lines, not the contract view.
const QString kOrderQuantityKey = QStringLiteral("015");
const QString kDeliveredKey = QStringLiteral("016");

} // namespace

ListWindowDesign Xs_C_ContractList::contractListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_C_ContractList");
    d.caption = QStringLiteral("销售合同列表");
    d.printTitle = QStringLiteral("销售合同列表");
    d.gridCode = QStringLiteral("Xs_C_ContractList");
    d.reportCode = QStringLiteral("Xs_C_ContractList");
    d.rightCode = QStringLiteral("Xs_C_ContractListEdit");
    d.queryKind = QStringLiteral("Xs_C_ContractQuery");
    d.documentKind = QStringLiteral("Xs_C_Contract");
    d.idField = QStringLiteral("ContractMainId");
    d.source = QStringLiteral("Xs_V_Contract");
    d.order = QStringLiteral("a.ContractDate, a.ContractCode, a.ContractSubId");
    d.mainTable = QStringLiteral("XS_ContractMain");
    d.lineTable = QStringLiteral("XS_ContractSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("ContractDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("ContractCode")},
        {QStringLiteral("003"), QStringLiteral("CusName")},
        {QStringLiteral("004"), QStringLiteral("DeptName")},
        {QStringLiteral("005"), QStringLiteral("PersonName")},
        {QStringLiteral("006"), QStringLiteral("SellTypeName")},
        {QStringLiteral("007"), QStringLiteral("ContractTypeName")},
        {QStringLiteral("008"), QStringLiteral("MName")},
        {QStringLiteral("009"), QStringLiteral("Model")},
        {QStringLiteral("010"), QStringLiteral("SaleUnitName")},
        {QStringLiteral("011"), QStringLiteral("Quantity")},
        {QStringLiteral("012"), QStringLiteral("CapitalTaxUnitPrice")},
        {QStringLiteral("013"), QStringLiteral("CapitalWholeMoney")},
        {QStringLiteral("014"), QStringLiteral("CapitalTax")},
        {kOrderQuantityKey, QStringLiteral("OrderQuantity")},
        {kDeliveredKey, QStringLiteral("Consignquantity")},
        {QStringLiteral("017"), QStringLiteral("Checker")},
        {QStringLiteral("018"), QStringLiteral("Closer")},
        {QStringLiteral("019"), QStringLiteral("CloseDate"), L::Date},
        {QStringLiteral("020"), QStringLiteral("QuotationCode")},
        {QStringLiteral("021"), QStringLiteral("PrepareDate"), L::Date},
    };
    d.messages = {
        .vanished = QStringLiteral("此销售合同已被其他用户删除!"),
        .refresh = QStringLiteral("销售合同发生变化,是否刷新销售合同列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前销售合同?"),
        .audited = QStringLiteral("该销售合同已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除销售合同过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Xs_C_ContractList::Xs_C_ContractList(QWidget *parent) : ListWindow(contractListDesign(), parent) {}

QString Xs_C_ContractList::listStatement(const QueryCondition &condition)
{
    const ListWindowDesign d = contractListDesign();
    QStringList items{QStringLiteral("a.") + d.idField};
    for (const ListColumn &c : d.columns) {
        if (c.code != kOrderQuantityKey && c.code != kDeliveredKey)
            items << columnExpression(c);
    }
    items << QStringLiteral("b.Quantity AS OrderQuantity") << QStringLiteral("b.ConsignQuantity AS Consignquantity");
    // The order lines of the orders made from the contract, for the line's
    // goods: the rows of the order view, read from its two tables because
    // only their keys and quantities are wanted. An order joins only when it
    // holds a line of those goods, so a contract line without one shows once
    // with empty quantities; both joins run on the orders' indexes. The
    // condition names the contract view alone (alias a), so the contract
    // window can run it on that view for its navigation set.
    return QStringLiteral("SELECT %1 FROM Xs_V_Contract a "
                          "LEFT JOIN XS_OrderBillMain bm ON bm.ConTractMainID = a.ContractMainId AND EXISTS "
                          "(SELECT 1 FROM XS_OrderBillSub x WHERE x.OrderBillMainId = bm.OrderBillMainId "
                          "AND x.WareCode = a.WareCode) "
                          "LEFT JOIN XS_OrderBillSub b ON b.OrderBillMainId = bm.OrderBillMainId AND b.WareCode = a.WareCode")
               .arg(items.join(QStringLiteral(", "))) +
           condition.sql + QStringLiteral(" ORDER BY ") + d.order + QStringLiteral(", bm.OrderBillMainId, b.OrderBillSubId");
}

RecordSet Xs_C_ContractList::queryRows(Connection &conn, const QueryCondition &condition)
{
    return conn.query(listStatement(condition), condition.args);
}

ListDeleteOutcome Xs_C_ContractList::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-reads the contract under its lock and removes the lines
    // first; the list has asked its own right already.
    const BillOutcome o = ContractStore(conn, SalesOrderContext::fromSession(conn, 0)).remove(id, QString());
    const ListMessages &m = design().messages;
    if (o)
        return {};
    // Removed by another user since the question: the operator wanted it
    // gone and it is, so its rows leave the grid without a word.
    if (o.message == kContractVanishedMessage)
        return {ListDeleteOutcome::Gone, QString(), IconInformation};
    if (o.message == kContractAuditedEditMessage)
        return {ListDeleteOutcome::Refused, m.audited, IconInformation};
    if (isSalesPeriodRefusal(o) || o.message == kDocumentBusyMessage || o.message == kConnectionFailedMessage)
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    return {ListDeleteOutcome::Refused, m.deleteFailed, IconStop};
}

// ---------------------------------------------------------------- query dialog

QueryDialogDesign Xs_C_ContractQuery::contractQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_C_ContractQuery");
    d.caption = QStringLiteral("销售合同列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.ContractDate"), QStringLiteral("a.ContractCode"),  QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),     QStringLiteral("a.ContractTypeCode"), QStringLiteral("a.DeptCode"),
                 QStringLiteral("a.PersonCode"),   QStringLiteral("a.SellTypeCode"), QStringLiteral("a.FinishDate"),
                 QStringLiteral("a.Checker"),      QStringLiteral("a.Closer")};
    // The coded fields compare the code their lookup or their check at OK
    // left in the tag, never the name shown.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("合同日期:"),
                           .toLabel = QStringLiteral("合同日期:"), .lookupButtons = true,
                           .column = QStringLiteral("a.ContractDate"), .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询合同日期范围应由小到大!")};
    const QueryRange finishing{.from = FinishFrom, .to = FinishTo, .label = QStringLiteral("合同到期日:"),
                               .toLabel = QStringLiteral("合同到期日:"), .lookupButtons = true,
                               .column = QStringLiteral("a.FinishDate"), .kind = K::Date,
                               .message = QStringLiteral("查询合同到期日范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = ContractCode, .label = QStringLiteral("合同号:"), .column = QStringLiteral("a.ContractCode"),
         .compare = C::NumberPrefix},
        {.index = Customer, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.CusCode"), .compare = C::Equal, .source = S::Tag},
        {.index = WareCode, .label = QStringLiteral("货物编码:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.WareCode"), .compare = C::Equal},
        {.index = ContractType, .label = QStringLiteral("合同类型:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.ContractTypeCode"), .compare = C::Equal, .source = S::Tag},
        {.index = Department, .label = QStringLiteral("部门名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag},
        {.index = Salesperson, .label = QStringLiteral("销售员:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.PersonCode"), .compare = C::Equal, .source = S::Tag},
        {.index = SellType, .label = QStringLiteral("销售类型:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.SellTypeCode"), .compare = C::Equal, .source = S::Tag},
    };
    d.fields += finishing.fields();
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("关闭状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未关闭"), QStringLiteral("已关闭")},
         .column = QStringLiteral("a.Closer"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check(), finishing.check()};
    return d;
}

Xs_C_ContractQuery::Xs_C_ContractQuery(QWidget *parent) : QueryDialog(contractQueryDesign(), parent) {}

void registerContractListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_C_ContractListKind, [] { return new Xs_C_ContractList; }, Placement::Workspace);
    registry.registerKind(Xs_C_ContractQueryKind, [] { return new Xs_C_ContractQuery; });
}

} // namespace ly
