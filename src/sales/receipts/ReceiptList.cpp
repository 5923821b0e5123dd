#include "sales/receipts/ReceiptList.h"

#include "core/DocumentFailure.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/WriteOffWindow.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

const QString kListHxRight = QStringLiteral("Xs_M_ReturnMoneyListHx");

} // namespace

ListWindowDesign Xs_M_ReturnMoneyList::listDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_M_ReturnMoneyList");
    d.caption = d.printTitle = QStringLiteral("回款列表");
    d.gridCode = d.reportCode = QStringLiteral("Xs_M_ReturnMoneyList");
    d.rightCode = QStringLiteral("Xs_M_ReturnMoneyListEdit");
    d.queryKind = QStringLiteral("Xs_Mcx_ReturnMoneyList");
    d.documentKind = QStringLiteral("Xs_M_ReturnMoney");
    d.source = QStringLiteral("Xs_V_ReturnMoney");
    d.order = QStringLiteral("a.ReturnMoneyID");
    d.mainTable = QStringLiteral("Xs_ReturnMoney");
    d.idField = QStringLiteral("ReturnMoneyID");
    d.ownKeys = {{QStringLiteral("hx"), QStringLiteral("核销")}};
    const struct {
        const char *field;
        ListCell cell;
    } cols[] = {{"ReturnDate", L::Date},      {"RmtName", L::Text},       {"ReturnMoneyCode", L::Text},
                {"cusName", L::Text},         {"deptName", L::Text},      {"personName", L::Text},
                {"SsName", L::Text},          {"foreigncurrname", L::Text}, {"exchrate", L::Text},
                {"bank", L::Text},            {"bankaccount", L::Text},   {"billno", L::Text},
                {"CapitalReturnMoney", L::Text}, {"WrittenOff", L::Text}, {"Processor", L::Text},
                {"Checker", L::Text},         {"signer", L::Text},        {"signdate", L::Date}};
    for (int i = 0; i < 18; ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(cols[i].field),
                          cols[i].cell});
    d.messages = {.vanished = QStringLiteral("此回款已被其他用户删除!"),
                  .refresh = QStringLiteral("回款发生变化,是否刷新回款列表?"),
                  .confirmDelete = QStringLiteral("请确认是否删除当前回款?"),
                  .audited = QStringLiteral("该回款已审核确认,不能删除!"),
                  .deleteFailed = QStringLiteral("删除回款过程中出现未知错误,程序自动恢复删除前状态!")};
    return d;
}

Xs_M_ReturnMoneyList::Xs_M_ReturnMoneyList(QWidget *parent) : ListWindow(listDesign(), parent) {}

RecordSet Xs_M_ReturnMoneyList::queryRows(Connection &conn, const QueryCondition &condition)
{
    QStringList items{QStringLiteral("a.ReturnMoneyID")};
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
        const BillOutcome o = ReceiptStore(conn, {s.ctx.Str_OperatorCode, s.ctx.Str_OperatorName,
                                                  s.ctx.Dat_BusinessDate, s.params.Int_AmountDecimals})
                                  .remove(id);
        if (o)
            return {};
        if (o.message == kReceiptGone)
            return {ListDeleteOutcome::Gone, m.vanished, IconInformation};
        if (o.message == kReceiptAuditedNoEdit)
            return {ListDeleteOutcome::Refused, m.audited, IconInformation};
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    } catch (const std::exception &e) {
        return {ListDeleteOutcome::Refused, documentFailureMessage(e, m.deleteFailed), IconStop};
    }
}

std::optional<QString> Xs_M_ReturnMoneyList::WriteOffBill()
{
    loadWindow();
    if (!CheckRight(kListHxRight, Session::current().ctx.Str_OperatorCode, RightCheckAndLog, true, true))
        return std::nullopt;
    const qint64 id = currentId();
    if (id == 0)
        return std::nullopt;
    const RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT Checker, cusCode FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {id});
    if (rs.recordCount() == 0) {
        ShowMsg(QStringLiteral("当前数据可能被其他用户删除!"), MsgOk, IconInformation);
        return std::nullopt;
    }
    if (rs.trimmed(u"Checker").isEmpty()) {
        ShowMsg(QStringLiteral("该回款未审核确认,不能核销!"), MsgOk, IconInformation);
        return std::nullopt;
    }
    CustomCode = rs.trimmed(u"cusCode");
    return CustomCode;
}

void Xs_M_ReturnMoneyList::ownAction(const QString &key)
{
    if (key != u"hx")
        return;
    if (const std::optional<QString> customer = WriteOffBill())
        openWindow(Xs_M_ReturnKind, WriteOffOpen{*customer});
}

QueryDialogDesign Xs_Mcx_ReturnMoneyList::queryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Mcx_ReturnMoneyList");
    d.caption = QStringLiteral("回款列表查询条件");
    d.columns = {QStringLiteral("a.ReturnDate"), QStringLiteral("a.cusCode"),   QStringLiteral("a.ReturnMoneyCode"),
                 QStringLiteral("a.RmtCode"),    QStringLiteral("a.deptCode"),  QStringLiteral("a.personCode"),
                 QStringLiteral("a.SsCode"),     QStringLiteral("a.Checker"),   QStringLiteral("a.CapitalRemainMoney")};
    const auto byTag = [](int index, const char *label, const char *column) {
        return QueryFieldDesign{.index = index, .label = QString::fromUtf8(label), .lookupButtonInDesign = true,
                                .column = QString::fromLatin1(column), .compare = C::Equal, .source = S::Tag};
    };
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("回款日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.ReturnDate"), .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        byTag(Customer, "客户名称:", "a.cusCode"),
        {.index = Number, .label = QStringLiteral("回款单号:"), .column = QStringLiteral("a.ReturnMoneyCode"),
         .compare = C::Equal},
        byTag(Type, "回款类型:", "a.RmtCode"),
        byTag(Department, "部门名称:", "a.deptCode"),
        byTag(Person, "销售员:", "a.personCode"),
        byTag(Settlement, "结算方式:", "a.SsCode"),
    };
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("核销状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("已核销"), QStringLiteral("未核销")},
         .column = QStringLiteral("a.CapitalRemainMoney"),
         .rules = {{}, {.compare = C::Equal, .value = 0, .kind = K::Number}, {.compare = C::NotEqual, .value = 0, .kind = K::Number}}},
    };
    d.ranges = {dates.check()};
    return d;
}

Xs_Mcx_ReturnMoneyList::Xs_Mcx_ReturnMoneyList(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

// ---------------------------------------------------------------- write-off rows

ListWindowDesign Xs_M_MoneyWareList::listDesign()
{
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_M_MoneyWareList");
    d.caption = d.printTitle = QStringLiteral("回款核销明细列表");
    d.gridCode = d.reportCode = QStringLiteral("Xs_M_MoneyWareList");
    d.queryKind = QStringLiteral("Xs_Mcx_MoneyWareList");
    d.source = QStringLiteral("Xs_V_MoneyWare");
    d.idField = QStringLiteral("MoneyWareID");
    d.order = QStringLiteral("a.MoneyWareID");
    d.canOpen = d.canAdd = d.canDelete = false;
    d.columns = {{QStringLiteral("001"), QStringLiteral("MoneyWareCode")},
                 {QStringLiteral("002"), QStringLiteral("verifierdate"), ListCell::Date},
                 {QStringLiteral("003"), QStringLiteral("Cusname")},
                 {QStringLiteral("004"), QStringLiteral("DocumentKind")},
                 {QStringLiteral("005"), QStringLiteral("billcode")},
                 {QStringLiteral("006"), QStringLiteral("MName")},
                 {QStringLiteral("007"), QStringLiteral("CapitalUsedMoney")},
                 {QStringLiteral("008"), QStringLiteral("verifier")}};
    return d;
}

Xs_M_MoneyWareList::Xs_M_MoneyWareList(QWidget *parent) : ListWindow(listDesign(), parent) {}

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
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Mcx_MoneyWareList");
    d.caption = QStringLiteral("回款核销明细查询条件");
    d.columns = {QStringLiteral("a.verifierdate"), QStringLiteral("a.cuscode"), QStringLiteral("a.MoneyWareCode")};
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("核销日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.verifierdate"),
                           .kind = K::Date, .preset = P::BusinessDate, .message = QStringLiteral("核销日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Customer, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.cuscode"), .compare = C::Equal, .source = QueryValueSource::Tag},
        {.index = Number, .label = QStringLiteral("核销单号:"), .column = QStringLiteral("a.MoneyWareCode"), .compare = C::Equal},
    };
    d.ranges = {dates.check()};
    return d;
}

Xs_Mcx_MoneyWareList::Xs_Mcx_MoneyWareList(QWidget *parent) : QueryDialog(queryDesign(), parent) {}

void registerReceiptListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_M_MoneyWareListKind, [] { return new Xs_M_MoneyWareList; }, Placement::Workspace);
    registry.registerKind(Xs_Mcx_MoneyWareListKind, [] { return new Xs_Mcx_MoneyWareList; });
    registry.registerKind(Xs_M_ReturnMoneyListKind, [] { return new Xs_M_ReturnMoneyList; }, Placement::Workspace);
    registry.registerKind(Xs_Mcx_ReturnMoneyListKind, [] { return new Xs_Mcx_ReturnMoneyList; });
}

} // namespace ly
