/*
 * Lets a user act on purchase plans from a list: ticked plans are merged, the current row's plan
 * is split, restored or viewed. A merge passes the ticked ids to a small dialog that picks the
 * grouping and runs PlanMerger; a split opens an entry grid whose rows go to PlanSplitGenerator.
 * Both open modally and keep a success flag, which the list reads once they return before it
 * offers to query again. The split grid has to load its per-material totals on opening, because
 * its quantity check compares against them.
 */
#include "purchasing/plans/PlanSplitMergeWindows.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/GridReportPrinter.h"
#include "print/PageSetupWindow.h"
#include "print/PreparePrintGrid.h"
#include "purchasing/PurchaseListWindow.h"
#include "purchasing/PurchaseQueryFields.h"
#include "purchasing/plans/PurchasePlanList.h"
#include "templates/QueryRanges.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace ly {

namespace {

const QString kTicked = QStringLiteral("True");
const QString kUnticked = QStringLiteral("False");
const QString kRefreshQuestion = QStringLiteral("采购计划发生变化,是否刷新采购计划列表?");

bool allowed()
{
    return CheckRight(kRightPlanSplitMerge, Session::current().ctx.Str_OperatorCode, RightCheckAndLog, true, true);
}

// What every action of the list asks first: the window loaded, the right,
// and plans listed to act on (else `nothingListed` says so).
bool readyToAct(ListWindow &list, const QString &nothingListed)
{
    // The order matters: the window is loaded before its grid is read, and someone without the
    // right is turned away before hearing whether there are rows.
    if (!list.loadWindow() || !allowed())
        return false;
    // Rows() includes the fixed heading rows, so a grid with 1 fixed row and 1 row in all holds no
    // plan.
    if (list.CxbbGrid->Rows() <= list.CxbbGrid->FixedRows()) {
        ShowMsg(nothingListed, MsgOk, IconStop);
        return false;
    }
    return true;
}

void tell(const BillOutcome &o)
{
    // An outcome without text shows no box at all.
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
}

// What the split's writer refuses inside its transaction (the plan moved on
// meanwhile, or the write failed): the save then tells that nothing was kept.
bool writerRefused(const QString &message)
{
    // The test is equality with the message constants, so a refusal whose text was extended on the
    // way here would no longer match, and saveDocument would show just its first box.
    return message == kSplitUnauditedMessage || message == kSplitIssuedMessage || message == kSplitClosedMessage ||
           message == kSplitTakenMessage || message == kSplitFailedMessage;
}

} // namespace

// ---------------------------------------------------------------------------

ListWindowDesign Cg_PlanUnitSplit::unitSplitDesign()
{
    ListWindowDesign d = purchaseListDesign(QStringLiteral("Cg_PlanUnitSplit"), QStringLiteral("采购计划拆合生成列表"),
                                            QStringLiteral("Cg_PlanUnitSplit"), kRightPlanSplitMerge,
                                            QStringLiteral("Cg_PlanUnitSplitQuery"), QStringLiteral("Cg_planinput"));
    setPurchaseBillTables(d, QStringLiteral("Cg_V_PlanBill"), QStringLiteral("PurPlan"));
    // After the tick column "001": the plan list's columns up to the class.
    d.columns = planListColumns(false, 2, 17);
    d.messages.vanished = kPlanVanishedMessage;
    d.messages.refresh = kRefreshQuestion;
    d.openMode = OpenMode::View;
    // The first text of each pair is the key that ownAction compares; a key renamed here must be
    // renamed there too, or its button falls through every branch.
    d.ownKeys = {{QStringLiteral("dj"), QStringLiteral("查看")},     {QStringLiteral("fullselect"), QStringLiteral("全选")},
                 {QStringLiteral("noselect"), QStringLiteral("全消")}, {QStringLiteral("split"), QStringLiteral("拆分")},
                 {QStringLiteral("unit"), QStringLiteral("合并")},     {QStringLiteral("hf"), QStringLiteral("恢复")}};
    d.canAdd = false;
    d.canDelete = false;
    return d;
}

Cg_PlanUnitSplit::Cg_PlanUnitSplit(QWidget *parent) : ListWindow(unitSplitDesign(), parent) {}

int Cg_PlanUnitSplit::tickCol() const
{
    // Callers take a negative result to mean that the layout has no tick column and then leave the
    // grid untouched.
    return gridLayout().ColOf(u"001");
}

QueryCondition Cg_PlanUnitSplit::dialogCondition()
{
    // Only plans that may still be split or merged: audited, not issued,
    // open, and not already taken by a split or merge.
    QueryCondition c = ListWindow::dialogCondition();
    // Appended to whatever the dialog chose, so these limits hold for every query condition built
    // here. The text has no placeholder and needs no bound value. In SQL a NULL Checker or
    // transmitter fails its comparison as well, so such a plan is not listed.
    c.sql += QStringLiteral(" AND a.Checker <> '' AND a.transmitter = '' AND a.FinishFlag = 0 "
                            "AND a.SplitUniteFlag = 0");
    return c;
}

void Cg_PlanUnitSplit::gridFilled()
{
    const int col = tickCol();
    if (col < 0)
        return;
    // Ticks live in the grid alone, so each fill starts with all rows unticked and a refresh drops
    // earlier choices.
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        CxbbGrid->setTextMatrix(r, col, kUnticked);
}

bool Cg_PlanUnitSplit::isTicked(int row) const
{
    // Without a tick column no row counts as ticked, so tickedPlans is empty and a merge stops at
    // its minimum of two.
    const int col = tickCol();
    return col >= 0 && gridTextIsTrue(CxbbGrid->TextMatrix(row, col));
}

void Cg_PlanUnitSplit::tickPlan(int row, bool on)
{
    const int col = tickCol();
    if (col < 0)
        return;
    // A plan has one row per line, so the id in column 0 decides which rows change. If plan 7
    // fills rows 3 to 5, a tick on row 4 sets all three, which keeps a plan from being half
    // ticked.
    const QString id = CxbbGrid->TextMatrix(row, 0).trimmed();
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        if (CxbbGrid->TextMatrix(r, 0).trimmed() == id)
            CxbbGrid->setTextMatrix(r, col, on ? kTicked : kUnticked);
}

void Cg_PlanUnitSplit::tickAll(bool on)
{
    const int col = tickCol();
    if (col < 0)
        return;
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r)
        CxbbGrid->setTextMatrix(r, col, on ? kTicked : kUnticked);
}

QVector<long long> Cg_PlanUnitSplit::tickedPlans() const
{
    QVector<long long> ids;
    for (int r = CxbbGrid->FixedRows(); r < CxbbGrid->Rows(); ++r) {
        // Text that is no number converts to 0 and is skipped. Ticked rows with ids 7, 7 and 9
        // give {7, 9}, so callers count plans and not lines.
        const long long id = CxbbGrid->TextMatrix(r, 0).trimmed().toLongLong();
        if (id != 0 && isTicked(r) && !ids.contains(id))
            ids << id;
    }
    return ids;
}

DocumentResult Cg_PlanUnitSplit::openDocument(const DocumentOpen &open)
{
    // A double click in the tick column ticks or unticks the whole plan;
    // anywhere else, and 查看, shows the plan read-only.
    if (!viewing_ && CxbbGrid->Col() == tickCol()) {
        // The new state is the opposite of the clicked row's, applied to the whole plan. The empty
        // result ends the action without opening a document.
        tickPlan(CxbbGrid->Row(), !isTicked(CxbbGrid->Row()));
        return {};
    }
    return ListWindow::openDocument(open);
}

void Cg_PlanUnitSplit::ownAction(const QString &key)
{
    if (key == u"dj") {
        // The flag lets 查看 open the plan even while the current cell is in the tick column, where
        // openDocument would otherwise toggle the tick. It has to be cleared afterwards, or later
        // double clicks would stop ticking.
        viewing_ = true;
        OpenSelectedBill();
        viewing_ = false;
    } else if (key == u"fullselect" || key == u"noselect") {
        tickAll(key == u"fullselect");
    } else if (key == u"split") {
        SplitPlan();
    } else if (key == u"unit") {
        MergePlans();
    } else if (key == u"hf") {
        RestorePlans();
    }
}

void Cg_PlanUnitSplit::refreshAfterChange()
{
    // If the user declines, the rows stay as they were, so a plan that was just used up remains
    // visible until the next query.
    if (ShowMsg(kRefreshQuestion, MsgOkCancel, IconQuestion) == ResultOk)
        runQuery(1);
}

void Cg_PlanUnitSplit::MergePlans()
{
    if (!readyToAct(*this, QStringLiteral("没有要生成的计划!")))
        return;
    const QVector<long long> plans = tickedPlans();
    // The size is the number of distinct plans: three ticked rows of one plan count as 1 and are
    // refused here.
    if (plans.size() < 2) {
        ShowMsg(QStringLiteral("应选择两个或两个以上的采购计划!"), MsgOk, IconInformation);
        return;
    }
    Cg_FrmPlanUnitType dialog(plans, this);
    execModal(dialog);
    // Read only after the modal call has returned; a cancelled dialog leaves the flag false and
    // the list is not refreshed.
    if (dialog.merged())
        refreshAfterChange();
}

void Cg_PlanUnitSplit::SplitPlan()
{
    if (!readyToAct(*this, QStringLiteral("没有要拆分的计划!")))
        return;
    // The split works on the current row's plan, not on the ticks; other ticked plans are ignored
    // and keep their ticks. An id of 0 ends the action silently.
    const long long id = currentId();
    if (id == 0)
        return;
    tickPlan(CxbbGrid->Row(), true);
    Connection &c = Session::current().DataConnect();
    // One row is enough to learn whether any line has an empty ProcFactory. The split window's
    // lookup, totals and material check all use the same filter, so without such a line it would
    // have nothing to offer.
    if (c.query(QStringLiteral("SELECT PurPlanSubID FROM Cg_PurPlanSub WHERE PurPlanMainID = ? AND ProcFactory = ''") +
                    Dialect::limit(1),
                {id})
            .eof()) {
        ShowMsg(kSplitAllFactoryMessage, MsgOk, IconInformation);
        return;
    }
    Cg_FrmPlanSplit split(id, this);
    execModal(split);
    if (split.saved())
        refreshAfterChange();
}

void Cg_PlanUnitSplit::RestorePlans()
{
    if (!readyToAct(*this, QStringLiteral("没有要恢复的计划!")))
        return;
    // Restores from the current row's plan, whatever is ticked. The message is shown for success
    // and refusal alike, but the query runs again only after success, and without asking first.
    const BillOutcome o = PlanBatchRestorer(Session::current().DataConnect()).restore(currentId());
    ShowMsg(o.message, MsgOk, IconInformation);
    if (o)
        runQuery(1);
}

// ---------------------------------------------------------------------------

QueryDialogDesign Cg_PlanUnitSplitQuery::unitSplitQueryDesign()
{
    using F = PurchaseField;
    using K = QueryValueKind;
    QueryDialogDesign d = queryDialogDesign(
        QStringLiteral("Cg_PlanUnitSplitQuery"), QStringLiteral("采购计划拆合查询条件"), 30,
        {QStringLiteral("a.KjYear"), QStringLiteral("a.Period"), QStringLiteral("a.PurPlanDate"),
         QStringLiteral("a.PurPlanNum"), QStringLiteral("a.PurSortCode"), QStringLiteral("a.MNumber"),
         QStringLiteral("a.ExigenceFlag"), QStringLiteral("a.PurPlanType"), QStringLiteral("a.SupplierCode"),
         QStringLiteral("a.DeptCode"), QStringLiteral("a.PersonCode"), QStringLiteral("a.Buyer")});
    d.fieldGroup = QStringLiteral("Cg_UnitSplitQuery");
    // One object supplies both the two date fields and the check in d.ranges, so field numbers 2
    // and 3 cannot drift apart between them.
    const QueryRange dates{.from = 2, .to = 3, .label = QStringLiteral("计划日期:"), .lookupButtons = true,
                           .column = QStringLiteral("a.PurPlanDate"), .kind = K::Date,
                           .message = QStringLiteral("查询计划日期范围应由小到大!")};
    const PurchaseQueryFields coded{{{5, F::PurSort},
                                     {6, F::Material},
                                     {7, F::Supplier},
                                     {8, F::Department, QStringLiteral("计划部门:")},
                                     {9, F::Person, QStringLiteral("计划人:")}},
                                    PurchaseFieldStyle::Lookup};
    // The field numbers run from 0 to 9 without a gap: year and month, the two dates, the plan
    // number, then the five coded fields declared above. A number moved here has to move in its
    // declaration as well.
    d.fields = queryFields(AccountPeriodFields{.year = 0, .month = 1, .monthBeside = true}.fields(), dates,
                           queryTextField(4, QStringLiteral("计划单号:"), QStringLiteral("a.PurPlanNum")),
                           coded.fields({5, 6, 7, 8, 9}));
    d.combos = {{.label = QStringLiteral("计划类型:"),
                 .comboCode = QStringLiteral("Cg_PlanType"),
                 .column = QStringLiteral("a.PurPlanType"),
                 .itemTextFrom = 1}};
    d.optionGroups = {flagStateGroup(QStringLiteral("是否紧急计划"), QStringLiteral("a.ExigenceFlag"),
                                     QStringLiteral("正常"), QStringLiteral("紧急"))};
    d.ranges = {dates.check()};
    return d;
}

Cg_PlanUnitSplitQuery::Cg_PlanUnitSplitQuery(QWidget *parent) : QueryDialog(unitSplitQueryDesign(), parent) {}

// ---------------------------------------------------------------------------

Cg_FrmPlanUnitType::Cg_FrmPlanUnitType(QVector<long long> plans, QWidget *parent)
    : QDialog(parent), plans_(std::move(plans))
{
    setObjectName(QStringLiteral("Cg_FrmPlanUnitType"));
    setWindowTitle(QStringLiteral("合并生成采购计划方式"));
    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);
    auto *group = new QButtonGroup(this);
    const QStringList captions = mergeGroupingCaptions();
    // The caption's index becomes the button's id, its place in Opt_CreateType and later the
    // MergeGrouping value, so the captions must stand in the order of that enumeration. Two
    // buttons go in a row: index 3 lands in row 1, column 1.
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], frame);
        b->setObjectName(QStringLiteral("Opt_CreateType_%1").arg(i));
        group->addButton(b, i);
        grid->addWidget(b, i / 2, i % 2);
        Opt_CreateType << b;
    }
    // One grouping is chosen from the start, so OK works without a click. This needs at least one
    // caption, since front() has no meaning on an empty vector.
    Opt_CreateType.front()->setChecked(true);
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("Cmd_OK"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addWidget(frame);
    v->addLayout(buttons);
    // OK goes to the handler and not straight to accept, because the merge's outcome decides
    // whether the dialog closes.
    connect(ok, &QPushButton::clicked, this, &Cg_FrmPlanUnitType::Cmd_OK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Cg_FrmPlanUnitType::Cmd_OK_Click()
{
    // The position of the checked button is the grouping; 0, the first one, also stands in if none
    // is checked.
    int option = 0;
    for (int i = 0; i < Opt_CreateType.size(); ++i)
        if (Opt_CreateType[i]->isChecked()) {
            option = i;
            break;
        }
    const BillOutcome o = PlanMerger(Session::current().DataConnect(), PlanSplitMergeContext::fromSession())
                              .merge(plans_, MergeGrouping(option));
    tell(o);
    // A year, period or urgency that differs leaves the dialog open for
    // another choice of plans; anything else closes it.
    if (!o && (o.message == kMergePeriodMessage || o.message == kMergeUrgencyMessage))
        return;
    // The flag follows the merge's own result, so SplitMerge's list offers a refresh only when
    // plans were really merged. Other failures were already told above and close the dialog as
    // rejected.
    merged_ = o.ok;
    if (merged_)
        accept();
    else
        reject();
}

// ---------------------------------------------------------------------------

DocumentDescription Cg_FrmPlanSplit::splitDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("Cg_FrmPlanSplit");
    d.billCode = QStringLiteral("Cg_PlanSplit");
    d.rightEdit = kRightPlanSplitMerge;
    d.gridOnly = true;
    // With only an entry grid there are no header fields to point at, so -1 stands for none in all
    // five.
    d.numberField = d.dateField = d.makerField = d.checkerField = d.closerField = -1;
    d.closerColumn.clear();
    // Printing and previewing ask nothing: the split's own lines are printed as a grid.
    d.printQuestion.clear();
    d.toolbar = documentToolbarWithout({QStringLiteral("xz"), QStringLiteral("xg"), QStringLiteral("sc"),
                                        QStringLiteral("fq"), QStringLiteral("shsh"), QStringLiteral("shqs"),
                                        QStringLiteral("dk"), QStringLiteral("gb"), QStringLiteral("first"),
                                        QStringLiteral("prev"), QStringLiteral("next"), QStringLiteral("last"),
                                        QStringLiteral("bz")});
    // This key is answered by extraToolbarAction, which opens the page settings.
    d.toolbar.prepend({QStringLiteral("ymsz"), QStringLiteral("设置"), QStringLiteral("页面设置"), ButtonRule::Browse});
    return d;
}

Cg_FrmPlanSplit::Cg_FrmPlanSplit(long long planId, QWidget *parent)
    : DocumentWindow(splitDescription(), parent), planId_(planId)
{
    setWindowTitle(QStringLiteral("采购计划拆分"));
    resize(900, 500);
    entry->layoutEmptyMessages = true;
    // The material cell takes only the plan's own lines that may be split:
    // its lookup lists those, for this window only.
    entry->lookupQuery = [this](int col) {
        if (entry->layout.col(col).Texts.ColIndex.trimmed() != u"001")
            return StoredQuery{};
        // The filter equals the one checkGridCell applies to column "001", so a material picked
        // here also passes there. DISTINCT folds a material that stands on several plan lines into
        // one choice.
        return StoredQuery{QStringLiteral("SELECT DISTINCT MNumber, MName, Model, PurUnitName FROM Cg_V_PlanBill "
                                          "WHERE PurPlanMainID = ? AND ProcFactory = '' ORDER BY MNumber"),
                           {planId_}};
    };
}

Cg_FrmPlanSplit::~Cg_FrmPlanSplit() = default;

void Cg_FrmPlanSplit::done(int result)
{
    // 退出 leaves an unsaved split without asking: nothing of it is stored yet.
    setOperStatus(QStringLiteral("1"));
    DocumentWindow::done(result);
}

// The split is never loaded from storage by this window, so there is no document to read and,
// below, no neighbours to step to.
DocumentWindow::DocumentShowing Cg_FrmPlanSplit::readDocument(qint64) { return {}; }

QVector<qint64> Cg_FrmPlanSplit::navigationIds(OpenMode) { return {}; }

void Cg_FrmPlanSplit::afterOpenMode()
{
    setWindowTitle(QStringLiteral("采购计划拆分"));
    // One page-settings instance for the window's life: the frame's when a
    // print service made one for "Cg_PlanSplit", else the window's own.
    if (!printSetup_)
        printSetup_ = qobject_cast<DY_Dyymsz *>(pageSetup());
    if (!printSetup_)
        printSetup_ = new DY_Dyymsz(QStringLiteral("Cg_PlanSplit"), this);
    NewBill();
    // The first row and the totals are prepared only when NewBill has put the window into status
    // "2"; otherwise the grid stays as NewBill left it.
    if (operStatus() != u"2")
        return;
    // The first row starts with the plan's first material; the totals are
    // what each material may be given.
    totals_.clear();
    Connection &c = Session::current().DataConnect();
    // Adds up each material over the plan's lines without a manufacturer: lines of 40 and 60 allow
    // 100 in all, while a line with ProcFactory filled adds nothing.
    RecordSet rs = c.query(QStringLiteral("SELECT MNumber, MName, Model, PurUnitName, %1 AS SumQuantity "
                                          "FROM Cg_V_PlanBill WHERE PurPlanMainID = ? AND ProcFactory = '' "
                                          "GROUP BY MNumber, MName, Model, PurUnitName ORDER BY MNumber")
                               .arg(c.dialect().sum(QStringLiteral("Quantity"), Dialect::kQuantityScale)),
                           {planId_});
    for (; !rs.eof(); rs.moveNext())
        totals_.insert(rs.trimmed(u"MNumber"), rs.dec(u"SumQuantity"));
    // The loop above ran to the end, so the set is rewound before its first material is copied
    // into the grid.
    rs.moveFirst();
    if (!rs.eof()) {
        const int row = WglrGrid->FixedRows();
        WglrGrid->setTextMatrix(row, 0, QStringLiteral("*"));
        entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
        entry->setCell(row, u"002", rs.trimmed(u"MName"));
        entry->setCell(row, u"003", rs.trimmed(u"Model"));
        entry->setCell(row, u"004", rs.trimmed(u"PurUnitName"));
    }
    WglrGrid->setEnabled(true);
}

CellCheck Cg_FrmPlanSplit::checkGridCell(int row, int col)
{
    // A column outside the layout yields an empty code, which matches no branch below and passes.
    const QString code = col >= 0 && col < entry->layout.Columns.size() ? entry->layout.Columns[col].Texts.ColIndex : QString();
    Connection &c = Session::current().DataConnect();
    if (code == u"001") {
        const QString m = WglrGrid->TextMatrix(row, col).trimmed();
        if (m.isEmpty())
            return CellCheck::refused(QString());
        // The material must belong to this plan, not merely exist. Its name, model and unit are
        // then overwritten from the plan, so they always follow the number.
        RecordSet rs = c.query(QStringLiteral("SELECT MName, Model, PurUnitName FROM Cg_V_PlanBill WHERE MNumber = ? "
                                              "AND PurPlanMainID = ? AND ProcFactory = ''"),
                               {m, planId_});
        if (rs.eof())
            return CellCheck::refused(kSplitMaterialMessage);
        entry->setCell(row, u"002", rs.trimmed(u"MName"));
        entry->setCell(row, u"003", rs.trimmed(u"Model"));
        entry->setCell(row, u"004", rs.trimmed(u"PurUnitName"));
    } else if (code == u"005") {
        const QString shown = WglrGrid->TextMatrix(row, col).trimmed();
        if (shown.isEmpty()) {
            // Column 1 holds the supplier code that rows() saves, so clearing the visible name
            // must clear it too, or the old supplier would be stored.
            WglrGrid->setTextMatrix(row, 1, QString());
            return CellCheck::passed();
        }
        // The supplier the cell keeps is checked by its code: another of its
        // name never takes its place.
        const QString s = entry->keptCode(row, col).value_or(shown);
        // The input may be a code or a name, and suppliers with StopFlag set are left out. If "A1"
        // is one supplier's code and another's name, the CASE puts the code match first; among
        // equal names the lowest code wins.
        RecordSet rs = c.query(QStringLiteral("SELECT SupplierCode, SupplierName FROM Gy_Supplier WHERE "
                                              "(SupplierCode = ? OR SupplierName = ?) AND StopFlag = 0 "
                                              "ORDER BY CASE WHEN SupplierCode = ? THEN 0 ELSE 1 END, SupplierCode"),
                               {s, s, s});
        if (rs.eof())
            return CellCheck::refused(kSplitSupplierMessage);
        // The code goes to column 1 for saving while the cell shows the name. Keeping the code
        // with the cell lets a later check search by it, since the name alone may fit several
        // suppliers.
        WglrGrid->setTextMatrix(row, 1, rs.trimmed(u"SupplierCode"));
        WglrGrid->setTextMatrix(row, col, rs.trimmed(u"SupplierName"));
        entry->keepCode(row, col, rs.trimmed(u"SupplierCode"));
    } else if (code == u"006") {
        // A quantity is measured against its material's total, so without a material there is
        // nothing to compare and the cell is refused.
        const QString m = entry->cell(row, u"001").trimmed();
        if (m.isEmpty())
            return CellCheck::refused(QString());
        const QString text = WglrGrid->TextMatrix(row, col).trimmed();
        if (text.isEmpty())
            return CellCheck::passed();
        const std::optional<Decimal> q = storedNumber(text);
        if (!q)
            return CellCheck::refused(QStringLiteral("请输入数字!"));
        // Written back before the sum, because the loop below reads this row's value from the grid
        // again.
        WglrGrid->setTextMatrix(row, col, q->toString());
        if (q->sign() < 0)
            return CellCheck::refused(kSplitNegativeMessage);
        // Adds this row to the rows above it with the same material. With a total of 100 and 60
        // and 30 above, 10 passes, as reaching the total is allowed, and 20 makes 110 and is
        // refused.
        Decimal sum;
        for (int r = WglrGrid->FixedRows(); r <= row; ++r)
            if (entry->cell(r, u"001").trimmed() == m)
                sum += Decimal::fromString(entry->cell(r, u"006").trimmed());
        if (sum > totals_.value(m))
            return CellCheck::refused(QStringLiteral("数量已经超过原计划数量!"));
    }
    return CellCheck::passed();
}

QVector<SplitRow> Cg_FrmPlanSplit::rows() const
{
    QVector<SplitRow> out;
    // Lines count from 1 and rowOfLine turns the ordinal into a grid row. The supplier is read
    // from column 1 as a code; column "005" holds the name.
    for (int line = 1; line <= entry->lineCount(); ++line) {
        const int r = entry->rowOfLine(line);
        out.push_back({entry->cell(r, u"001").trimmed(), WglrGrid->TextMatrix(r, 1).trimmed(),
                       Decimal::fromString(entry->cell(r, u"006").trimmed())});
    }
    return out;
}

bool Cg_FrmPlanSplit::saveDocument()
{
    // Every visible required cell of every line, before anything is read:
    // the line is named by its ordinal and the column by its own message.
    for (int line = 1; line <= entry->lineCount(); ++line) {
        const int row = entry->rowOfLine(line);
        for (int c = entry->beginCol(); c <= entry->lastCol(); ++c) {
            if (WglrGrid->ColHidden(c))
                continue;
            // Rule 1 wants some text, rule 2 a number other than zero: "0" satisfies the first and
            // is stopped by the second.
            const int rule = entry->layout.col(c).Specs.NotAllowEmpty_Type;
            const QString text = WglrGrid->TextMatrix(row, c).trimmed();
            if ((rule == 1 && text.isEmpty()) || (rule == 2 && leadingDecimal(text).isZero())) {
                ShowMsg(QStringLiteral("(第 %1 条会计分录)-").arg(line) + entry->layout.col(c).Texts.EmptyMessage,
                        MsgOk, IconStop);
                // The save stops at the first gap and puts the cursor there, so the user meets one
                // missing cell at a time.
                entry->selectQuietly(row, c);
                WglrGrid->setFocus(Qt::OtherFocusReason);
                return false;
            }
        }
    }
    // Read only after the check above. With no lines at all that check finds nothing, and the
    // empty list is left for generate to judge.
    const QVector<SplitRow> r = rows();
    const BillOutcome o = PlanSplitGenerator(Session::current().DataConnect(), PlanSplitMergeContext::fromSession())
                              .generate(planId_, r);
    if (!o) {
        tell(o);
        if (writerRefused(o.message))
            ShowMsg(QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!"), MsgOk, IconStop);
        // Puts the cursor on the line the generator named. The max keeps the column from falling
        // before the first entry column when colOf gives a smaller number.
        if (o.focus == BillOutcome::LineCell && o.line > 0)
            entry->selectQuietly(entry->rowOfLine(o.line), std::max(entry->colOf(o.column), entry->beginCol()));
        return false;
    }
    ShowMsg(o.message, MsgOk, IconInformation);
    // A saved split is done: the window offers nothing more but printing and leaving.
    WglrGrid->setEnabled(false);
    return true;
}

void Cg_FrmPlanSplit::printDocument(const QString &key)
{
    // Covers printing before afterOpenMode has made the settings; the QPointer also turns null if
    // the object was deleted in the meantime.
    if (!printSetup_)
        printSetup_ = new DY_Dyymsz(QStringLiteral("Cg_PlanSplit"), this);
    PrintGrid printed = PreparePrintGrid(*WglrGrid);
    // Key "yl" previews; any other key that arrives here goes to the print dialog.
    PrintGridReport(printed, *printSetup_,
                    GridReportTexts{QStringLiteral("采购计划拆分"), {ReportLine{QString(), 0}}, {ReportLine{QString(), 0}}},
                    key == u"yl" ? ReportOutput::Preview : ReportOutput::PrintDialog, this);
}

void Cg_FrmPlanSplit::extraToolbarAction(const QString &key)
{
    if (key == u"ymsz" && printSetup_)
        printSetup_->showModal();
}

void registerPlanSplitMergeWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_PlanUnitSplitKind, [] { return new Cg_PlanUnitSplit; }, Placement::Workspace);
    // This kind carries the same name that unitSplitDesign passes as "Cg_PlanUnitSplitQuery", so
    // the two texts must stay equal.
    registry.registerKind(Cg_PlanUnitSplitQueryKind, [] { return new Cg_PlanUnitSplitQuery; });
}

} // namespace ly
