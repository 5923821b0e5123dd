#include "sales/contracts/ContractList.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "core/DocumentFailure.h"
#include "sales/contracts/ContractStore.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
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
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_C_ContractList"), QStringLiteral("销售合同列表"));
    d.rightCode = QStringLiteral("Xs_C_ContractListEdit");
    d.queryKind = QStringLiteral("Xs_C_ContractQuery");
    d.documentKind = QStringLiteral("Xs_C_Contract");
    d.idField = QStringLiteral("ContractMainId");
    d.source = QStringLiteral("Xs_V_Contract");
    d.order = QStringLiteral("a.ContractDate, a.ContractCode, a.ContractSubId");
    d.mainTable = QStringLiteral("XS_ContractMain");
    d.lineTable = QStringLiteral("XS_ContractSub");
    // OrderQuantity and Consignquantity stand at kOrderQuantityKey and kDeliveredKey.
    d.columns = numberedListColumns({{"ContractDate", L::Date}, {"ContractCode"}, {"CusName"}, {"DeptName"},
                                     {"PersonName"}, {"SellTypeName"}, {"ContractTypeName"}, {"MName"}, {"Model"},
                                     {"SaleUnitName"}, {"Quantity"}, {"CapitalTaxUnitPrice"}, {"CapitalWholeMoney"},
                                     {"CapitalTax"}, {"OrderQuantity"}, {"Consignquantity"}, {"Checker"}, {"Closer"},
                                     {"CloseDate", L::Date}, {"QuotationCode"}, {"PrepareDate", L::Date}});
    d.messages = billListMessages(QStringLiteral("销售合同"));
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
    return storeDeleteRefusal(o, {QString(), m.audited, m.deleteFailed});
}

// ---------------------------------------------------------------- query dialog

QueryDialogDesign Xs_C_ContractQuery::contractQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_C_ContractQuery");
    d.caption = QStringLiteral("销售合同列表查询条件");
    d.columns = {QStringLiteral("a.ContractDate"), QStringLiteral("a.ContractCode"),  QStringLiteral("a.CusCode"),
                 QStringLiteral("a.WareCode"),     QStringLiteral("a.ContractTypeCode"), QStringLiteral("a.DeptCode"),
                 QStringLiteral("a.PersonCode"),   QStringLiteral("a.SellTypeCode"), QStringLiteral("a.FinishDate"),
                 QStringLiteral("a.Checker"),      QStringLiteral("a.Closer")};
    QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("合同日期:"), QStringLiteral("a.ContractDate"),
                                      QStringLiteral("查询合同日期范围应由小到大!"));
    dates.toLabel = dates.label;
    dates.lookupButtons = true;
    const QueryRange finishing{.from = FinishFrom, .to = FinishTo, .label = QStringLiteral("合同到期日:"),
                               .toLabel = QStringLiteral("合同到期日:"), .lookupButtons = true,
                               .column = QStringLiteral("a.FinishDate"), .kind = K::Date,
                               .message = QStringLiteral("查询合同到期日范围应由小到大!")};
    // The coded fields compare the code their lookup or their check at OK
    // left in the tag, never the name shown.
    const SalesQueryFields sales{.customer = Customer, .ware = WareCode, .department = Department,
                                 .salesperson = Salesperson, .sellType = SellType, .match = SalesCodeMatch::Tag,
                                 .columns = SalesCodeColumns::orderViews(), .wareShowsCode = true};
    d.fields = queryFields(
        dates, queryTextField(ContractCode, QStringLiteral("合同号:"), QStringLiteral("a.ContractCode"), C::NumberPrefix),
        sales.customerField(), sales.wareField(),
        sales.codedField(ContractType, QStringLiteral("合同类型:"), QStringLiteral("a.ContractTypeCode")),
        sales.departmentField(), sales.salespersonField(), sales.sellTypeField(), finishing);
    d.optionGroups = {queryAuditStateGroup(), queryCloseStateGroup()};
    d.ranges = {dates.check(), finishing.check()};
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.CusCode");
    return d;
}

Xs_C_ContractQuery::Xs_C_ContractQuery(QWidget *parent) : QueryDialog(contractQueryDesign(), parent) {}

void registerContractListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Xs_C_ContractList, Xs_C_ContractQuery>(registry, Xs_C_ContractListKind, Xs_C_ContractQueryKind);
}

} // namespace ly
