/*
 * Builds the purchase plan execution reports and the fund budget report with their condition
 * dialogs. A dialog presets year and month, checks the month and turns its fields into a
 * conditions struct. Its report copies that struct into conditions_ in queryTerms, and queryRows
 * builds the statement from the copy, so queryTerms has to run before queryRows. The summary and
 * detail by association share one dialog, which holds a mode saying which of the two it starts;
 * the totals and the budget have a dialog each. Captions, label values and grid fields are matched
 * by position.
 */
#include "purchasing/reports/PlanExecReportWindows.h"

#include "purchasing/ReportHeadings.h"
#include "purchasing/reports/ReceiptNoticeReports.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "widgets/Help.h"

#include <QLabel>

namespace ly {

namespace {

// The code a field holds: the tag of one whose layout row shows names, the
// text of one showing codes; nothing while its text is blank.
QString fieldCode(QueryDialog &d, int index)
{
    // The text is tested first, so a code left in the tag of a field since emptied sets no
    // condition.
    if (d.text(index).isEmpty())
        return {};
    // A field showing the name "Steel" with the tag "01" gives "01"; a field that shows codes
    // gives its text, whatever the tag holds.
    if (const FieldLayout *row = d.fieldLayout().field(index))
        return row->shows == FieldShows::Name ? d.tag(index) : d.text(index);
    // Without a layout row nothing says whether the text is a name or a code, so the tag wins and
    // the text stands in when there is none.
    return d.tag(index).isEmpty() ? d.text(index) : d.tag(index);
}

QueryFieldDesign textField(int index, const char *label, bool beside = false)
{
    return {.index = index, .label = QString::fromUtf8(label), .besidePrevious = beside};
}

// A field whose condition is the code a lookup or check leaves (see fieldCode).
QueryFieldDesign codeField(int index, const char *label)
{
    return {.index = index, .label = QString::fromUtf8(label), .source = QueryValueSource::Code};
}

// A plan dialog: its fields by their group, Enter moving through the first
// `enterLimit` of them.
QueryDialogDesign planQuery(const char *name, const char *group, const char *caption, int enterLimit,
                            QVector<QueryFieldDesign> fields)
{
    QueryDialogDesign d;
    d.name = QString::fromLatin1(name);
    d.fieldGroup = QString::fromLatin1(group);
    d.caption = QString::fromUtf8(caption);
    d.enterLimit = enterLimit;
    d.fields = std::move(fields);
    return d;
}

// The plan conditions every plan dialog carries, by the fields of the same
// names.
template <class C, class Q>
C planConditions(Q &q)
{
    // Works for any conditions struct with these members and any dialog with these field names,
    // which is how the execution and budget dialogs share it. Members beyond these six keep their
    // defaults until the caller sets them.
    C c;
    c.year = q.text(Q::Year);
    c.period = q.text(Q::Month);
    c.purSort = fieldCode(q, Q::PurSort);
    c.material = fieldCode(q, Q::Material);
    c.planner = fieldCode(q, Q::Planner);
    c.planNumber = q.text(Q::PlanNumber);
    return c;
}

ReportLine headingLine(const ReportWindow &w, const QVector<QPair<int, int>> &labels)
{
    // Pairs each caption with its value and a width. A label index past the window's labels is
    // skipped, so a design with fewer captions prints a shorter line.
    QVector<HeadingPiece> pieces;
    for (const auto &[label, width] : labels)
        if (label < w.Lbl_Tslabel.size())
            pieces.append({w.Lbl_Tslabel.at(label)->text(), w.Lbl_Xslabel.at(label)->text(), width});
    return {reportHeadingLine(pieces), 0};
}

// The execution reports by association and the plan totals show, filter on
// and print the same plan conditions, whichever dialog holds them.
template <class Q>
QStringList planLabelValues(QueryDialog *dialog)
{
    // The values stand in the order of kPlanCaptions: year, month, class, planner, plan number. A
    // material condition still filters the report but has no label here.
    auto *q = qobject_cast<Q *>(dialog);
    if (!q)
        return {};
    return {q->text(Q::Year), q->text(Q::Month), q->text(Q::PurSort), q->text(Q::Planner), q->text(Q::PlanNumber)};
}

template <class Q>
QueryCondition planTerms(QueryDialog *dialog, PlanExecConditions &kept)
{
    // Stores the conditions in `kept` as well as returning their SQL form, because queryRows works
    // from the stored struct. Without a dialog of type Q the struct is reset to its defaults, so
    // conditions from an earlier run do not linger.
    auto *q = qobject_cast<Q *>(dialog);
    kept = q ? q->conditions() : PlanExecConditions{};
    return planExecPlanCondition(Session::current().DataConnect().dialect(), kept);
}

// planLabelValues returns its values in this order; a caption moved here has to move there too.
const QStringList kPlanCaptions{QStringLiteral("会计年度:"), QStringLiteral("会计月份:"), QStringLiteral("采购物料分类:"),
                                QStringLiteral("计划人:"), QStringLiteral("计划单号:")};

// Shared by the totals and the summary by association, whose rows are both per material. The
// position gives the column its number, so inserting a field shifts the ones after it.
const QVector<ListField> kMaterialFields{
    {"MNumber", ListCell::Text},   {"MName", ListCell::Text},     {"Model", ListCell::Text},
    {"PurUnitName", ListCell::Text}, {"SumQuantity", ListCell::Text}, {"OrderQuan", ListCell::Text},
    {"ReciptQuan", ListCell::Text},  {"NotArrived", ListCell::Text}};

} // namespace

// Shows the message and puts the focus on the field itself, so a caller has nothing to add when it
// returns false.
bool checkAccountingMonth(QueryDialog &dialog, int field, bool required)
{
    const QString t = dialog.text(field);
    // A blank month passes when it is optional. When it is required it goes on to the message
    // below, since the range test demands a text as well.
    if (t.isEmpty() && !required)
        return true;
    const Decimal month = leadingDecimal(t);
    // Both ends count: "1" and "12" pass, "0" and "13" are refused.
    if (!t.isEmpty() && month >= Decimal(1) && month <= Decimal(12))
        return true;
    ShowMsg(QStringLiteral("会计月份应该在1到12之间!"), MsgOk, IconInformation);
    dialog.field(field)->setFocus(Qt::OtherFocusReason);
    return false;
}

PlanMonthQuery::PlanMonthQuery(QueryDialogDesign design, int yearField, int monthField, int monthsAhead,
                               bool monthRequired, QWidget *parent)
    : QueryDialog(std::move(design), parent), yearField_(yearField), monthField_(monthField),
      monthsAhead_(monthsAhead), monthRequired_(monthRequired)
{
}

void PlanMonthQuery::applyPresets()
{
    // The base presets go first; the year and month set below would otherwise be open to being
    // overwritten by them.
    QueryDialog::applyPresets();
    // Year and month both come from the shifted date, so the year turns over with the month: a
    // business date in December 2023 with monthsAhead_ 1 presets 2024 and 1. At a month's end
    // addMonths falls back to the last valid day, so 31 January plus one month is still February.
    const QDate month = Session::current().ctx.Dat_BusinessDate.addMonths(monthsAhead_);
    field(yearField_)->setValue(QString::number(month.year()));
    field(monthField_)->setValue(QString::number(month.month()));
}

bool PlanMonthQuery::checkRanges()
{
    // The month goes first; when it is refused the base checks do not run, so the user deals with
    // one message at a time.
    return checkAccountingMonth(*this, monthField_, monthRequired_) && QueryDialog::checkRanges();
}

// ------------------------------------------------------- the shared dialog

QueryDialogDesign Cg_PlanExecThingQuery::planExecQueryDesign()
{
    QueryDialogDesign d = planQuery(
        "Cg_PlanExecThingQuery", "Cg_PlanExecQuery", "采购计划执行情况查询条件", 30,
        {textField(Year, "会计年度:"), textField(Month, "会计月份:", true), codeField(PurSort, "采购物料分类:"),
         codeField(Material, "物料编码:"), codeField(Planner, "计划人:"), codeField(Buyer, "采购员:"),
         textField(PlanNumber, "计划单号:")});
    // conditions() passes on the position of the chosen option as a number, so the order of the
    // options is part of the filter's meaning: 0 is 全部 in both groups.
    d.optionGroups = {{.caption = QStringLiteral("是否紧急计划"),
                       .options = {QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("紧急")}},
                      {.caption = QStringLiteral("计划完成情况"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未完成"), QStringLiteral("完成")}}};
    return d;
}

Cg_PlanExecThingQuery::Cg_PlanExecThingQuery(QWidget *parent)
    : PlanMonthQuery(planExecQueryDesign(), Year, Month, 0, false, parent)
{
}

QString Cg_PlanExecThingQuery::reportKind() const
{
    // Depends on mode_, so setWindowParams sets the mode before it asks for the kind.
    return mode_ == 1 ? Cg_PurPlanExecThingSumKind.id() : Cg_PurPlanExecThingKind.id();
}

void Cg_PlanExecThingQuery::setWindowParams(const PlanExecQueryParams &params)
{
    // Any number other than 1 counts as the detail list, which keeps mode_ to 1 or 2.
    mode_ = params.Int_PlanExecList == 1 ? 1 : 2;
    // OK starts the report of the mode, whichever report took the dialog last.
    if (WindowRegistry::hasCurrent())
        if (auto *report = WindowRegistry::current().existing<ListWindow>(reportKind()))
            handOverToTimer(report->Timer1, report);
}

void Cg_PlanExecThingQuery::applyPresets()
{
    // Runs the year and month presets first, then sets what depends on the mode.
    PlanMonthQuery::applyPresets();
    // The topic follows the report the dialog was loaded for.
    setHelpContext(this, mode_ == 1 ? 110300601 : 110300602);
}

PlanExecConditions Cg_PlanExecThingQuery::conditions()
{
    auto c = planConditions<PlanExecConditions>(*this);
    c.buyer = fieldCode(*this, Buyer);
    // A negative answer, meaning no option is chosen, becomes 0, which is 全部, so it does not
    // narrow the report.
    c.urgency = std::max(optionChosen(Urgency), 0);
    c.finished = std::max(optionChosen(Finished), 0);
    return c;
}

// ------------------------------------------------- reports by association

ReportWindowDesign PlanExecReport::planDesign(PlanExecReportKind kind)
{
    // The totals have a dialog of their own and are finished here; the code below serves the two
    // reports that share Cg_PlanExecThingQuery.
    if (kind == PlanExecReportKind::Total) {
        ReportWindowDesign r =
            plainReportDesign("Cg_PurPlanExecTotal", "采购计划执行情况汇总", "Cg_PlanExecTotalQuery", kPlanCaptions);
        // The summary by association lays its grid out from the same code.
        r.list.gridCode = QStringLiteral("Cg_PlanExecThingSum");
        // The report code differs from the grid code just set, so the totals share the summary's
        // grid layout but not its print layout.
        r.list.reportCode = QStringLiteral("Cg_PlanExecTotal");
        r.list.columns = numberedListColumns(kMaterialFields);
        return r;
    }
    const bool detail = kind == PlanExecReportKind::Detail;
    // Both branches name the same query dialog; queryDialogShowing tells that dialog which of the
    // two reports it is serving.
    ReportWindowDesign r = detail ? plainReportDesign("Cg_PurPlanExecThing", "采购计划执行情况—明细（关联）",
                                                      "Cg_PlanExecThingQuery", kPlanCaptions)
                                  : plainReportDesign("Cg_PurPlanExecThingSum", "采购计划执行情况—汇总（关联）",
                                                      "Cg_PlanExecThingQuery", kPlanCaptions);
    ListWindowDesign &d = r.list;
    d.gridCode = d.reportCode = detail ? QStringLiteral("Cg_PlanExecThing") : QStringLiteral("Cg_PlanExecThingSum");
    if (detail) {
        // Just the detail names an id field, as its rows belong to single plans while the
        // summary's are per material. The id is not among the grid columns below.
        d.idField = QStringLiteral("PurPlanMainID");
        d.columns = numberedListColumns({{"PurPlanNum", ListCell::Text},
                                     {"MNumber", ListCell::Text},
                                     {"MName", ListCell::Text},
                                     {"Model", ListCell::Text},
                                     {"PurUnitName", ListCell::Text},
                                     {"SumQuantity", ListCell::Text},
                                     {"PlanArriveDate", ListCell::Date},
                                     {"OrderQuan", ListCell::Text},
                                     {"ReciptQuan", ListCell::Text},
                                     {"NotArrived", ListCell::Text}});
    } else {
        d.columns = numberedListColumns(kMaterialFields);
    }
    return r;
}

// The design is built from the argument because kind_ is not yet set while the base class is being
// constructed.
PlanExecReport::PlanExecReport(PlanExecReportKind kind, QWidget *parent)
    : ReportWindow(planDesign(kind), parent), kind_(kind)
{
}

QStringList PlanExecReport::conditionLabelValues()
{
    // The template argument has to be the dialog type that planDesign names for the kind; with
    // another type the cast fails and the labels stay empty.
    return kind_ == PlanExecReportKind::Total ? planLabelValues<Cg_PlanExecTotalQuery>(queryDialog())
                                              : planLabelValues<Cg_PlanExecThingQuery>(queryDialog());
}

QueryCondition PlanExecReport::queryTerms()
{
    // Fills conditions_ for queryRows along the way, so this call is needed even where its return
    // value goes unused.
    return kind_ == PlanExecReportKind::Total ? planTerms<Cg_PlanExecTotalQuery>(queryDialog(), conditions_)
                                              : planTerms<Cg_PlanExecThingQuery>(queryDialog(), conditions_);
}

QVector<ReportLine> PlanExecReport::printedHeading() const
{
    // A blank line, then all five labels on one line; the plan number gets 20, twice the width of
    // the others.
    return {ReportLine{QString(), 0}, headingLine(*this, {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 20}})};
}

RecordSet PlanExecReport::queryRows(Connection &conn, const QueryCondition &)
{
    const Dialect &d = conn.dialect();
    // Built from conditions_ and not from the condition passed in, because the three statements
    // need the separate values, not a finished WHERE text. Each kind has its own statement, whose
    // result has to carry the fields planDesign listed for that kind.
    const QueryCondition st = kind_ == PlanExecReportKind::Detail ? planExecThingStatement(d, conditions_)
                              : kind_ == PlanExecReportKind::Sum  ? planExecSumStatement(d, conditions_)
                                                                  : planExecTotalStatement(d, conditions_);
    return conn.query(st.sql, st.args);
}

void PlanExecReport::queryDialogShowing(QueryDialog &dialog)
{
    // The dialog the two by association share starts the one that shows it.
    if (kind_ == PlanExecReportKind::Total)
        return;
    // Sets the mode anew on each showing, since the other report may have used the shared dialog
    // in between. The numbers are those PlanExecQueryParams defines: 2 for the detail, 1 for the
    // summary.
    if (auto *q = qobject_cast<Cg_PlanExecThingQuery *>(&dialog))
        q->setWindowParams({.Int_PlanExecList = isDetail() ? 2 : 1});
}

// ------------------------------------------------------------ totals

QueryDialogDesign Cg_PlanExecTotalQuery::totalQueryDesign()
{
    return planQuery("Cg_PlanExecTotalQuery", "Cg_PlanTotalQuery", "采购计划执行情况汇总查询条件", 9,
                     {textField(Year, "会计年度:"), textField(Month, "会计月份:", true),
                      codeField(PurSort, "采购物料分类:"), codeField(Material, "物料编码:"),
                      codeField(Planner, "计划人:"), textField(PlanNumber, "计划单号:")});
}

Cg_PlanExecTotalQuery::Cg_PlanExecTotalQuery(QWidget *parent)
    : PlanMonthQuery(totalQueryDesign(), Year, Month, 0, false, parent)
{
}

// This dialog has no buyer, urgency or completion fields, so those members keep the struct's
// defaults.
PlanExecConditions Cg_PlanExecTotalQuery::conditions() { return planConditions<PlanExecConditions>(*this); }

// ------------------------------------------------------------ fund budget

QueryDialogDesign Cg_FundCmptListQuery::fundQueryDesign()
{
    QueryDialogDesign d = planQuery(
        "Cg_FundCmptListQuery", "Cg_FundCmptQuery", "采购资金预算查询条件", 9,
        {textField(Year, "会计年度:"), textField(Month, "会计月份:", true), codeField(PurSort, "采购物料分类:"),
         codeField(Material, "物料编码:"), textField(PlanNumber, "计划单号:"), codeField(Planner, "计划人:")});
    // conditions() reads the basis by position, so the options have to stay in this order.
    // keepOnClear leaves the chosen basis alone when the conditions are cleared.
    d.optionGroups = {{.caption = QStringLiteral("预算计算标准"),
                       .options = {QStringLiteral("按计划价"), QStringLiteral("按参考成本"), QStringLiteral("按最新成本")},
                       .keepOnClear = true}};
    return d;
}

// Differs from the execution dialogs in two ways: the presets point to the month after the
// business date, and a blank month is refused.
Cg_FundCmptListQuery::Cg_FundCmptListQuery(QWidget *parent)
    : PlanMonthQuery(fundQueryDesign(), Year, Month, 1, true, parent)
{
}

FundBudgetConditions Cg_FundCmptListQuery::conditions()
{
    auto c = planConditions<FundBudgetConditions>(*this);
    // 0 gives PlanPrice and 1 ConsultCost; everything else, a negative answer included, gives
    // NewInCost.
    const int basis = optionChosen(0);
    c.basis = basis == 0 ? BudgetBasis::PlanPrice : basis == 1 ? BudgetBasis::ConsultCost : BudgetBasis::NewInCost;
    return c;
}

ReportWindowDesign Cg_FundCmptList::fundDesign()
{
    ReportWindowDesign r = plainReportDesign("Cg_FundCmptList", "采购资金预算", "Cg_FundCmptListQuery",
                                        {QStringLiteral("会计年度:"), QStringLiteral("会计月份:"), QStringLiteral("采购物料分类:"),
                                         QStringLiteral("计划人:"), QStringLiteral("预算标准:")});
    // The names have to match the field names queryRows gives its record set, since that set is
    // built by hand.
    r.list.columns = numberedListColumns({{"MNumber", ListCell::Text},
                                   {"MName", ListCell::Text},
                                   {"Model", ListCell::Text},
                                   {"PurUnitName", ListCell::Text},
                                   {"SumQuantity", ListCell::Text},
                                   {"BasisPrice", ListCell::Text},
                                   {"BudgetMoney", ListCell::Text}});
    return r;
}

Cg_FundCmptList::Cg_FundCmptList(QWidget *parent) : ReportWindow(fundDesign(), parent) {}

QStringList Cg_FundCmptList::conditionLabelValues()
{
    auto *q = qobject_cast<Cg_FundCmptListQuery *>(queryDialog());
    if (!q)
        return {};
    using Q = Cg_FundCmptListQuery;
    // The first four texts are read from the dialog as it stands, while the basis comes from
    // conditions_ and so shows what queryTerms last stored. The order follows the captions in
    // fundDesign.
    return {q->text(Q::Year), q->text(Q::Month), q->text(Q::PurSort), q->text(Q::Planner), budgetBasisText(conditions_.basis)};
}

QueryCondition Cg_FundCmptList::queryTerms()
{
    auto *q = qobject_cast<Cg_FundCmptListQuery *>(queryDialog());
    // Keeps the conditions for queryRows and returns an empty condition, as queryFundBudget takes
    // the struct itself. A missing dialog resets them to the defaults.
    conditions_ = q ? q->conditions() : FundBudgetConditions{};
    return {};
}

QVector<ReportLine> Cg_FundCmptList::printedHeading() const
{
    // The five labels are split over two lines, three and two, below a blank one.
    return {ReportLine{QString(), 0}, headingLine(*this, {{0, 20}, {1, 20}, {2, 20}}),
            headingLine(*this, {{3, 40}, {4, 20}})};
}

RecordSet Cg_FundCmptList::queryRows(Connection &conn, const QueryCondition &)
{
    // The average price and the amount are worked out in decimal from the
    // one grouped statement's sums.
    QVector<QVector<QVariant>> rows;
    // A row without a price gets an empty cell instead of a zero, so a missing price can be told
    // from a price of 0. Numbers are handed over as decimal text, which avoids rounding through a
    // double.
    for (const FundBudgetRow &r : queryFundBudget(conn, conditions_))
        rows.append({r.material, r.materialName, r.model, r.unit, r.quantity.toString(),
                     r.price ? QVariant(r.price->toString()) : QVariant(), r.amount().toString()});
    // The names stand in the order in which the loop appends its seven values; a column added to
    // one has to be added to the other at the same place.
    return RecordSet({QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("Model"), QStringLiteral("PurUnitName"),
                      QStringLiteral("SumQuantity"), QStringLiteral("BasisPrice"), QStringLiteral("BudgetMoney")},
                     rows);
}

void registerPlanExecWindows(WindowRegistry &registry)
{
    // Reports are placed in the workspace, while the dialogs take the default placement. The
    // shared dialog is registered once for both reports by association.
    registry.registerKind(Cg_PlanExecThingQueryKind, [] { return new Cg_PlanExecThingQuery; });
    registry.registerKind(Cg_PurPlanExecThingSumKind, [] { return new Cg_PurPlanExecThingSum; }, Placement::Workspace);
    registry.registerKind(Cg_PurPlanExecThingKind, [] { return new Cg_PurPlanExecThing; }, Placement::Workspace);
    registry.registerKind(Cg_PlanExecTotalQueryKind, [] { return new Cg_PlanExecTotalQuery; });
    registry.registerKind(Cg_PurPlanExecTotalKind, [] { return new Cg_PurPlanExecTotal; }, Placement::Workspace);
    registry.registerKind(Cg_FundCmptListQueryKind, [] { return new Cg_FundCmptListQuery; });
    registry.registerKind(Cg_FundCmptListKind, [] { return new Cg_FundCmptList; }, Placement::Workspace);
}

} // namespace ly
