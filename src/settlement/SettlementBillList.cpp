/*
 * Supplies two list windows, settlement bills and costing receipts, each with its query dialog.
 * The windows are mostly data: static design functions fill a ListWindowDesign or
 * QueryDialogDesign, and the ListWindow and QueryDialog bases work from it. What a design can't
 * express is added in overrides, such as the code-or-name search, the warehouse limits and the
 * deletion. Deleting goes from the bill list to SettlementBillActions, with the session's operator
 * and period packed by settlementSessionContext, and the outcome is translated back for the list.
 * The registration at the end ties the windows to their kinds.
 */
#include "settlement/SettlementBillList.h"

#include "basedata/BaseQueryDialogs.h"
#include "basedata/WarehouseAccessField.h"
#include "core/OperatorRange.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "settlement/SettlementBillActions.h"
#include "templates/QueryRanges.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// Takes a snapshot of the session by value, so the actions work without reaching for Session
// themselves. It is built anew for each call in this list, and a later change of the session is
// not seen by a context already made.
SettlementContext settlementSessionContext()
{
    Session &s = Session::current();
    SettlementContext ctx;
    ctx.operatorCode = s.ctx.Str_OperatorCode;
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.businessDate = s.ctx.Dat_BusinessDate;
    ctx.accYear = s.ctx.Int_AccYear;
    ctx.accPeriod = s.ctx.Int_AccPeriod;
    // Filled by position, and the two halves differ in order: decimals run amount, quantity,
    // price, widths run quantity, price, amount.
    ctx.digits = {s.params.Int_AmountDecimals, s.params.Int_QuantityDecimals, s.params.Int_PriceDecimals,
                  s.params.Int_QuantityWidth, s.params.Int_PriceWidth, s.params.Int_AmountWidth};
    return ctx;
}

namespace {

// A list of the bills of one document kind, named and queried after it,
// titled alike on screen and in print; its bills are made elsewhere, never
// added from the list.
ListWindowDesign settlementListDesign(const QString &documentKind, const QString &caption, const QString &gridCode,
                                      const QString &reportCode, const QString &rightCode)
{
    ListWindowDesign d;
    // The names are built from the kind and have to agree with the window kinds in the header:
    // "Balance_KF_Bill" gives the list "Balance_KF_BillList" and, below, the query
    // "Balance_KF_BillQuery". Renaming one side alone would break the match.
    d.name = documentKind + QStringLiteral("List");
    d.caption = d.printTitle = caption;
    d.gridCode = gridCode;
    d.reportCode = reportCode;
    d.rightCode = rightCode;
    d.queryKind = documentKind + QStringLiteral("Query");
    d.documentKind = documentKind;
    d.canAdd = false;
    return d;
}

} // namespace

QueryDialogDesign Balance_KF_BillQuery::billQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Kf_BalanceBillQuery"), QStringLiteral("结算单查询条件"), 30,
                                            {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"),
                                             QStringLiteral("a.InvSortcode"), QStringLiteral("a.Checker")});
    // Declared once and used twice: fields() makes the two date inputs and check() the test of
    // their order, so both work on the same pair of fields and the same message.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("结算日期:"),
                           .toLabel = QStringLiteral("至"), .lookupButtons = true,
                           .column = QStringLiteral("a.BillDate"), .kind = K::Date,
                           .preset = QueryPreset::BusinessDate, .message = QStringLiteral("查询日期范围应由小到大!")};
    d.fields = dates.fields();
    // Supplier and Material carry no column on purpose, because each is searched in two columns
    // and addConditionTerms writes those terms. MaterialClass is compared by the field's tag, not
    // by the text shown.
    d.fields += {
        {.index = Number, .label = QStringLiteral("结算单号:"), .column = QStringLiteral("a.BillNum"),
         .compare = C::Contains},
        {.index = Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true},
        {.index = MaterialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.InvSortcode"), .compare = C::CodePrefix, .source = QueryValueSource::Tag},
        {.index = Material, .label = QStringLiteral("物料:"), .lookupButtonInDesign = true},
    };
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {dates.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

Balance_KF_BillQuery::Balance_KF_BillQuery(QWidget *parent) : QueryDialog(billQueryDesign(), parent)
{
    setObjectName(QStringLiteral("Balance_KF_BillQuery"));
}

void Balance_KF_BillQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    const Dialect &d = Session::current().DataConnect().dialect();
    // An empty field adds no term, so it doesn't narrow the list. Otherwise one pattern is bound
    // twice, once for the code and once for the name: the input "ab" gives two placeholders and
    // two equal values.
    const auto codeOrName = [&](int field, const QString &code, const QString &name) {
        const QString value = text(field);
        if (value.isEmpty())
            return;
        const QString pattern = Dialect::likeContains(value);
        // The brackets hold the OR together; without them it could join up with neighbouring
        // conditions and let rows past the other filters.
        builder.addRaw({QStringLiteral("(") + d.likeClause(code) + QStringLiteral(" OR ") + d.likeClause(name) +
                            QStringLiteral(")"),
                        {pattern, pattern}});
    };
    codeOrName(Supplier, QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"));
    codeOrName(Material, QStringLiteral("a.MNumber"), QStringLiteral("a.MName"));
}

ListWindowDesign Balance_KF_BillList::billListDesign()
{
    using L = ListCell;
    // Only settlement makes a bill.
    ListWindowDesign d = settlementListDesign(QStringLiteral("Balance_KF_Bill"), QStringLiteral("结算单列表"),
                                              QStringLiteral("KF_BalanceBillList"), QStringLiteral("KF_BalanceBillList"),
                                              QStringLiteral("Kf_BanlanceList"));
    // The view has one row per bill line, so several rows can share this id. A deletion started
    // from any of them takes the whole bill, not the line.
    d.idField = QStringLiteral("BalanceMainId");
    d.source = QStringLiteral("KF_V_Banlance");
    // BalanceSubId comes last to keep the lines of one bill in a fixed order under the same date
    // and number.
    d.order = QStringLiteral("a.BillDate, a.BillNum, a.BalanceSubId");
    // The audit state belongs to the bill, so it is named here by the main table and its Checker
    // column, while the rows shown come from the view.
    d.mainTable = QStringLiteral("Kf_BalanceMain");
    d.auditColumn = QStringLiteral("Checker");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("OperType")},
        {QStringLiteral("003"), QStringLiteral("BillNum")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("006"), QStringLiteral("PersonName")},
        {QStringLiteral("007"), QStringLiteral("Maker")},
        {QStringLiteral("008"), QStringLiteral("Checker")},
        {QStringLiteral("009"), QStringLiteral("MNumber")},
        {QStringLiteral("010"), QStringLiteral("MName")},
        {QStringLiteral("011"), QStringLiteral("Model")},
        {QStringLiteral("012"), QStringLiteral("PrimaryUnitName")},
        {QStringLiteral("013"), QStringLiteral("Quan"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("015"), QStringLiteral("EMoney"), L::NonZero},
    };
    // The vanished and audited texts are the constants the actions use too, so the operator reads
    // the same words whichever side notices. deleteFailed is read again by deleteRecord.
    d.messages = {
        .vanished = kBillGone,
        .refresh = QStringLiteral("结算单发生变化,是否刷新结算单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前结算单?"),
        .audited = kBillAuditedNoDelete,
        .deleteFailed = QStringLiteral("删除结算单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Balance_KF_BillList::Balance_KF_BillList(QWidget *parent) : ListWindow(billListDesign(), parent) {}

// Returns the refusal text for an audited bill and nullopt otherwise, also for a bill that is
// already gone. It settles nothing for good: remove checks again inside its transaction, as
// another operator may audit the bill in the meantime.
std::optional<QString> Balance_KF_BillList::deleteRefusal(Connection &conn, qint64 id)
{
    const BillOutcome o = SettlementBillActions(conn, settlementSessionContext()).checkEditable(id);
    if (!o)
        return o.message;
    return std::nullopt;
}

// Translates the action's outcome into the list's three results. Gone is kept apart from Refused
// because the bill no longer exists, whereas a refused deletion leaves it in place.
ListDeleteOutcome Balance_KF_BillList::deleteRecord(Connection &conn, qint64 id)
{
    const BillOutcome o = SettlementBillActions(conn, settlementSessionContext()).remove(id);
    if (o)
        return {ListDeleteOutcome::Deleted, {}, IconInformation};
    if (o.refusal == BillOutcome::Refusal::Gone)
        return {ListDeleteOutcome::Gone, o.message, IconInformation};
    // A Failed refusal shows the list's own general text in place of o.message but keeps the icon;
    // other refusals pass the action's message through unchanged.
    if (o.refusal == BillOutcome::Refusal::Failed)
        return {ListDeleteOutcome::Refused, billListDesign().messages.deleteFailed, o.icon};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

QueryDialogDesign Balance_KF_MateInQuery::mateInQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("KF_BalanceMateInQuery"), QStringLiteral("材料入库单列表查询条件"), 30,
                                            {QStringLiteral("a.BillDate"), QStringLiteral("a.BillNum"),
                                             QStringLiteral("a.WhCode"), QStringLiteral("a.DeptCode"),
                                             QStringLiteral("a.InvSortCode"), QStringLiteral("a.MNumber"),
                                             QStringLiteral("a.EMoney"), QStringLiteral("a.FactReceiptQuan"),
                                             QStringLiteral("a.KFChecker")});
    // The four ranges below follow one pattern: each is declared once, then feeds both the fields
    // and the checks. A new range has to be added in both places, or its inputs would appear
    // without the test of their order.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("单据日期:"),
                           .toLabel = QStringLiteral("至"), .lookupButtons = true,
                           .column = QStringLiteral("a.BillDate"), .kind = K::Date,
                           .preset = QueryPreset::BusinessDate, .message = QStringLiteral("查询订单日期范围应由小到大!")};
    const QueryRange numbers{.from = NumberFrom, .to = NumberTo, .label = QStringLiteral("单据号:"),
                             .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.BillNum"),
                             .message = QStringLiteral("查询单据范围应由小到大!")};
    const QueryRange amounts{.from = MoneyFrom, .to = MoneyTo, .label = QStringLiteral("金额:"),
                             .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.EMoney"), .kind = K::Number,
                             .message = QStringLiteral("查询金额范围应由小到大!")};
    const QueryRange quantities{.from = QuantityFrom, .to = QuantityTo, .label = QStringLiteral("数量:"),
                                .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.FactReceiptQuan"),
                                .kind = K::Number, .message = QStringLiteral("查询数量范围应由小到大!")};
    // Groups the three stock inputs under this dialog's own field numbers. The warehouse's
    // condition is written in addConditionTerms.
    const QueryStockFields stock{.warehouse = Warehouse, .materialClass = MaterialClass, .material = Material};
    d.fields = queryFields(dates, numbers, stock.warehouseField(),
                           QueryFieldDesign{.index = Department, .label = QStringLiteral("部门:"),
                                            .lookupButtonInDesign = true, .column = QStringLiteral("a.DeptCode"),
                                            .compare = C::Equal, .source = S::Tag},
                           stock.materialClassField(), stock.materialField(), amounts, quantities);
    // Receipts keep their audit name in KFChecker, so the column is passed here; the bill query
    // takes the group's default.
    d.optionGroups = {queryAuditStateGroup(QStringLiteral("a.KFChecker"))};
    // Each check carries its own message, so an amount range of 500 to 100 is reported as an
    // amount error and not as a general one.
    d.ranges = {dates.check(), numbers.check(), amounts.check(), quantities.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

Balance_KF_MateInQuery::Balance_KF_MateInQuery(QWidget *parent) : QueryDialog(mateInQueryDesign(), parent)
{
    setObjectName(QStringLiteral("Balance_KF_MateInQuery"));
}

// Runs the base presets first, then ties the warehouse input and its lookups to the operator's
// warehouses. The input is fetched by its number and may be null, hence the test before it is
// used.
void Balance_KF_MateInQuery::applyPresets()
{
    QueryDialog::applyPresets();
    if (EntryField *f = LrText.value(Warehouse))
        limitToOperatorWarehouses(*f);
    narrowWarehouseLookups(*this, Warehouse, -1);
}

void Balance_KF_MateInQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Left empty, the list reads his warehouses (ListWindow::readRange).
    const QString warehouse = tag(Warehouse);
    // The tag is compared exactly, as one whole warehouse code bound as a parameter, unlike the
    // pattern search for suppliers in the bill query.
    if (!warehouse.isEmpty())
        builder.addRaw({QStringLiteral("a.WhCode = ?"), {warehouse}});
}

// Grid code and report code differ here, while the bill list uses one code for both; they can't be
// merged without changing which layout is looked up.
ListWindowDesign Balance_KF_MateInList::mateInListDesign()
{
    using L = ListCell;
    // New receipts are entered in the receipt window itself.
    ListWindowDesign d = settlementListDesign(QStringLiteral("Balance_KF_MateIn"), QStringLiteral("材料入库单列表"),
                                              QStringLiteral("KF_BalanceMateInList"), QStringLiteral("KF_MateInCxjg"),
                                              QStringLiteral("Kf_BalanceMateIn"));
    d.idField = QStringLiteral("InOutMainId");
    d.source = QStringLiteral("KF_V_MateIn");
    // Sorted by receipt id and then line id, which keeps a receipt's lines together, not by date
    // as the bill list is.
    d.order = QStringLiteral("a.InOutMainId, a.InOutSubId");
    d.mainTable = QStringLiteral("Gy_InOutMain");
    d.auditColumn = QStringLiteral("KFChecker");
    // With deletion off, this list needs no deleteRecord override and sets no delete messages
    // below. A costing receipt that a settlement made goes away with its bill, through
    // SettlementBillActions.
    d.canDelete = false;
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("BillNum")},
        {QStringLiteral("003"), QStringLiteral("WhName")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("006"), QStringLiteral("maker")},
        {QStringLiteral("007"), QStringLiteral("KFChecker")},
        {QStringLiteral("008"), QStringLiteral("ChalkitupMan")},
        {QStringLiteral("009"), QStringLiteral("MNumber")},
        {QStringLiteral("010"), QStringLiteral("MName")},
        {QStringLiteral("011"), QStringLiteral("Model")},
        {QStringLiteral("012"), QStringLiteral("FactReceiptQuan"), L::NonZero},
        {QStringLiteral("013"), QStringLiteral("Price"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("EMoney"), L::NonZero},
        {QStringLiteral("015"), QStringLiteral("PlanPrice"), L::NonZero},
        {QStringLiteral("016"), QStringLiteral("PlanMoney"), L::NonZero},
    };
    d.messages = {
        .vanished = QStringLiteral("此材料入库单已被其他用户删除!"),
        .refresh = QStringLiteral("材料入库单发生变化,是否刷新材料入库单列表?"),
    };
    return d;
}

Balance_KF_MateInList::Balance_KF_MateInList(QWidget *parent) : ListWindow(mateInListDesign(), parent) {}

// The lambdas create a window only when they are called, so registering builds nothing. Both lists
// are given the Workspace placement, and the query dialogs keep the default one.
void registerSettlementBillListWindows(WindowRegistry &registry)
{
    registry.registerKind(Balance_KF_MateInListKind, [] { return new Balance_KF_MateInList; }, Placement::Workspace);
    registry.registerKind(Balance_KF_MateInQueryKind, [] { return new Balance_KF_MateInQuery; });
    registry.registerKind(Balance_KF_BillListKind, [] { return new Balance_KF_BillList; }, Placement::Workspace);
    registry.registerKind(Balance_KF_BillQueryKind, [] { return new Balance_KF_BillQuery; });
}

} // namespace ly
