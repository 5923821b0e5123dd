/*
 * Provides two lists with their query dialogs: the receipts, and the rows of posted write-offs. A
 * static design describes each window, and its queryRows() appends the condition it is given to a
 * SELECT whose view has the alias a, so the dialogs name their columns with that alias. Deleting a
 * receipt goes through ReceiptStore, which locks and checks it. The write-off key first runs the
 * checks of WriteOffBill() and opens the write-off window only if they yield a customer.
 */
#include "sales/receipts/ReceiptList.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/WriteOffWindow.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

// Checked in WriteOffBill() apart from the design's rightCode, so the write-off has a right of its
// own.
const QString kListHxRight = QStringLiteral("Xs_M_ReturnMoneyListHx");

} // namespace

ListWindowDesign Xs_M_ReturnMoneyList::listDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_M_ReturnMoneyList"), QStringLiteral("回款列表"));
    d.rightCode = QStringLiteral("Xs_M_ReturnMoneyListEdit");
    d.queryKind = QStringLiteral("Xs_Mcx_ReturnMoneyList");
    d.documentKind = QStringLiteral("Xs_M_ReturnMoney");
    d.source = QStringLiteral("Xs_V_ReturnMoney");
    // queryRows() spells out the same view and order itself, so a change here has to be made there
    // as well.
    d.order = QStringLiteral("a.ReturnMoneyID");
    d.mainTable = QStringLiteral("Xs_ReturnMoney");
    d.idField = QStringLiteral("ReturnMoneyID");
    // ownAction() compares against this key; the two strings must stay equal.
    d.ownKeys = {{QStringLiteral("hx"), QStringLiteral("核销")}};
    // WrittenOff is not read as it stands: queryRows() recognises the name and selects a
    // difference in its place.
    d.columns = numberedListColumns({{"ReturnDate", L::Date}, {"RmtName"}, {"ReturnMoneyCode"}, {"cusName"},
                                     {"deptName"}, {"personName"}, {"SsName"}, {"foreigncurrname"}, {"exchrate"},
                                     {"bank"}, {"bankaccount"}, {"billno"}, {"CapitalReturnMoney"}, {"WrittenOff"},
                                     {"Processor"}, {"Checker"}, {"signer"}, {"signdate", L::Date}});
    d.messages = billListMessages(QStringLiteral("回款"));
    return d;
}

Xs_M_ReturnMoneyList::Xs_M_ReturnMoneyList(QWidget *parent) : ListWindow(listDesign(), parent) {}

RecordSet Xs_M_ReturnMoneyList::queryRows(Connection &conn, const QueryCondition &condition)
{
    // The id is selected in addition to the shown columns, as idField names it as the key of a
    // row.
    QStringList items{QStringLiteral("a.ReturnMoneyID")};
    // Taking the list from the design keeps query and grid in step. A receipt of 5000 with 3000
    // remaining shows 2000 as written off; a newly saved one shows 0, since save() stores both
    // amounts equal.
    for (const ListColumn &c : design().columns)
        items << (c.field == u"WrittenOff" ? QStringLiteral("a.CapitalReturnMoney - a.CapitalRemainMoney AS WrittenOff")
                                           : columnExpression(c));
    return conn.query(QStringLiteral("SELECT %1 FROM Xs_V_ReturnMoney a").arg(items.join(QStringLiteral(", "))) +
                          condition.sql + QStringLiteral(" ORDER BY a.ReturnMoneyID"),
                      condition.args);
}

ListDeleteOutcome Xs_M_ReturnMoneyList::deleteRecord(Connection &conn, qint64 id)
{
    const ListMessages &m = design().messages;
    const Session &s = Session::current();
    try {
        // The context stops after the amount decimals: the widths and price decimals that follow
        // serve only the reading of typed figures in save().
        const BillOutcome o = ReceiptStore(conn, {s.ctx.Str_OperatorCode, s.ctx.Str_OperatorName,
                                                  s.ctx.Dat_BusinessDate, s.params.Int_AmountDecimals})
                                  .remove(id);
        // A successful removal is reported as a default outcome, without a message.
        if (o)
            return {};
        // The store's refusal is matched with this list's own texts, passed in the order gone,
        // audited, failed.
        return storeDeleteRefusal(o, {m.vanished, m.audited, m.deleteFailed});
    } catch (const std::exception &e) {
        // remove() catches nothing itself, so a database failure arrives here and is turned into a
        // refusal instead of leaving the window.
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
}

std::optional<QString> Xs_M_ReturnMoneyList::WriteOffBill()
{
    if (!loadWindow())
        return std::nullopt;
    if (!CheckRight(kListHxRight, Session::current().ctx.Str_OperatorCode, RightCheckAndLog, true, true))
        return std::nullopt;
    // An id of 0 means no current row, and the action ends without a message.
    const qint64 id = currentId();
    if (id == 0)
        return std::nullopt;
    // The flag is an SQL expression with arguments of its own. It stands in the select list,
    // before the id's placeholder, so its arguments must be bound first.
    const QueryCondition range = receiptCustomerFlag(Session::current().ctx.Str_OperatorCode);
    // Reads the table again because the row in the list may be outdated. No lock is taken, so the
    // answer holds only for this moment.
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT Checker, cusCode, %1 AS InRange FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?")
            .arg(range.sql),
        range.args + QVariantList{id});
    if (rs.recordCount() == 0) {
        ShowMsg(QStringLiteral("当前数据可能被其他用户删除!"), MsgOk, IconInformation);
        return std::nullopt;
    }
    // The customer range is judged before the audit state, so an operator learns nothing about the
    // audit of a receipt outside his range.
    if (const BillOutcome o = receiptCustomerVerdict(rs); !o) {
        ShowMsg(o.message, MsgOk, o.icon);
        return std::nullopt;
    }
    // An empty Checker means unaudited: audit() writes the operator's name there and unaudit()
    // empties it.
    if (rs.trimmed(u"Checker").isEmpty()) {
        ShowMsg(QStringLiteral("该回款未审核确认,不能核销!"), MsgOk, IconInformation);
        return std::nullopt;
    }
    // Set only after every check has passed; a refused call leaves the customer of the previous
    // one.
    CustomCode = rs.trimmed(u"cusCode");
    return CustomCode;
}

void Xs_M_ReturnMoneyList::ownAction(const QString &key)
{
    if (key != u"hx")
        return;
    // Nothing more is told here when no customer comes back, since WriteOffBill() has already
    // shown its message where it has one.
    if (const std::optional<QString> customer = WriteOffBill())
        openWindow(Xs_M_ReturnKind, WriteOffOpen{*customer});
}

QueryDialogDesign Xs_Mcx_ReturnMoneyList::queryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Mcx_ReturnMoneyList");
    d.caption = QStringLiteral("回款列表查询条件");
    d.columns = {QStringLiteral("a.ReturnDate"), QStringLiteral("a.cusCode"),   QStringLiteral("a.ReturnMoneyCode"),
                 QStringLiteral("a.RmtCode"),    QStringLiteral("a.deptCode"),  QStringLiteral("a.personCode"),
                 QStringLiteral("a.SsCode"),     QStringLiteral("a.Checker"),   QStringLiteral("a.CapitalRemainMoney")};
    // 0 and 1 are the positions DateFrom and DateTo of Field.
    const QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("回款日期:"), QStringLiteral("a.ReturnDate"),
                                            QStringLiteral("日期范围应由小到大!"));
    const SalesQueryFields sales{.customer = Customer, .department = Department, .salesperson = Person,
                                 .match = SalesCodeMatch::Tag};
    // The order follows the enum Field: the dates take 0 and 1, the customer 2, and so on to the
    // settlement at 7. A field added in between has to be added to the enum at the same place.
    d.fields = queryFields(dates, sales.customerField(),
                           queryTextField(Number, QStringLiteral("回款单号:"), QStringLiteral("a.ReturnMoneyCode")),
                           sales.codedField(Type, QStringLiteral("回款类型:"), QStringLiteral("a.RmtCode")),
                           sales.departmentField(), sales.salespersonField(),
                           sales.codedField(Settlement, QStringLiteral("结算方式:"), QStringLiteral("a.SsCode")));
    // The second group goes by the remaining money being zero. A receipt of 5000 with 2000 written
    // off still has 3000 left and so counts as 未核销.
    d.optionGroups = {queryAuditStateGroup(),
                      queryZeroStateGroup(QStringLiteral("核销状态"), QStringLiteral("已核销"), QStringLiteral("未核销"),
                                          QStringLiteral("a.CapitalRemainMoney"))};
    d.ranges = {dates.check()};
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.cusCode");
    return d;
}

Xs_Mcx_ReturnMoneyList::Xs_Mcx_ReturnMoneyList(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

// ---------------------------------------------------------------- write-off rows

ListWindowDesign Xs_M_MoneyWareList::listDesign()
{
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_M_MoneyWareList"), QStringLiteral("回款核销明细列表"));
    d.queryKind = QStringLiteral("Xs_Mcx_MoneyWareList");
    d.source = QStringLiteral("Xs_V_MoneyWare");
    d.idField = QStringLiteral("MoneyWareID");
    d.order = QStringLiteral("a.MoneyWareID");
    // The rows come from posting a write-off, so they can be neither opened, added nor deleted
    // from this list.
    d.canOpen = d.canAdd = d.canDelete = false;
    d.columns = numberedListColumns({{"MoneyWareCode"}, {"verifierdate", ListCell::Date}, {"Cusname"},
                                     {"DocumentKind"}, {"billcode"}, {"MName"}, {"CapitalUsedMoney"}, {"verifier"}});
    return d;
}

Xs_M_MoneyWareList::Xs_M_MoneyWareList(QWidget *parent) : ListWindow(listDesign(), parent) {}

// The kind is decided in two steps: a billtype of 0 or NULL reads 回款单; otherwise HdType 0 reads
// 发货单 and anything else, NULL included, 退货单. The alias DocumentKind must match the design's
// column.
RecordSet Xs_M_MoneyWareList::queryRows(Connection &conn, const QueryCondition &condition)
{
    // Whole result in one pass, no row limit; the kind of document as it reads.
    return conn.query(QStringLiteral("SELECT a.MoneyWareID, a.MoneyWareCode, a.verifierdate, a.Cusname, "
                                     "CASE WHEN COALESCE(a.billtype, 0) = 0 THEN '回款单' "
                                     "WHEN COALESCE(a.HdType, 1) = 0 THEN '发货单' ELSE '退货单' END AS DocumentKind, "
                                     "a.billcode, a.MName, COALESCE(a.CapitalUsedMoney, 0) AS CapitalUsedMoney, a.verifier "
                                     "FROM Xs_V_MoneyWare a") +
                          condition.sql + QStringLiteral(" ORDER BY a.MoneyWareID"),
                      condition.args);
}

QueryDialogDesign Xs_Mcx_MoneyWareList::queryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Mcx_MoneyWareList");
    d.caption = QStringLiteral("回款核销明细查询条件");
    d.columns = {QStringLiteral("a.verifierdate"), QStringLiteral("a.cuscode"), QStringLiteral("a.MoneyWareCode")};
    const QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("核销日期:"), QStringLiteral("a.verifierdate"),
                                            QStringLiteral("核销日期范围应由小到大!"));
    // The customer column is named explicitly for this view instead of being left to the default.
    const SalesQueryFields sales{.customer = Customer, .match = SalesCodeMatch::Tag,
                                 .columns = {.customer = QStringLiteral("a.cuscode")}};
    // Again in the order of Field: dates 0 and 1, customer 2, number 3.
    d.fields = queryFields(dates, sales.customerField(),
                           queryTextField(Number, QStringLiteral("核销单号:"), QStringLiteral("a.MoneyWareCode")));
    d.ranges = {dates.check()};
    return d;
}

Xs_Mcx_MoneyWareList::Xs_Mcx_MoneyWareList(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

// Pairs each list with its dialog. The queryKind text in a list's design must equal the name of
// the dialog kind registered here.
void registerReceiptListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Xs_M_MoneyWareList, Xs_Mcx_MoneyWareList>(registry, Xs_M_MoneyWareListKind,
                                                                    Xs_Mcx_MoneyWareListKind);
    registerListWithQuery<Xs_M_ReturnMoneyList, Xs_Mcx_ReturnMoneyList>(registry, Xs_M_ReturnMoneyListKind,
                                                                        Xs_Mcx_ReturnMoneyListKind);
}

} // namespace ly
