/*
 * Builds four summary report windows and their condition dialogs: two for batches, two for
 * receipts and issues. A dialog checks its entries in checkRanges and hands them over through
 * conditions, whose own map carries what the common conditions have no place for, under names the
 * summary definitions declare. The window shows the chosen range in its label strip and prints the
 * heading from that same label. Each pair shares one class, where a flag or variant picks names,
 * captions and the direction or grouping.
 */
#include "warehouse/books/StockListSummaryWindows.h"

#include "core/OperatorRange.h"
#include "core/FieldChecks.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/TextWidth.h"
#include "warehouse/books/BatchSummary.h"
#include "warehouse/books/InOutListSummary.h"
#include "warehouse/books/StockSummaryWindows.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace ly {

namespace {

inline constexpr WindowKind<> KF_FrmMateBatchKind{"KF_FrmMateBatch"};
inline constexpr WindowKind<> KF_FrmBatchMateKind{"KF_FrmBatchMate"};
inline constexpr WindowKind<> KF_FrmInListKind{"KF_FrmInList"};
inline constexpr WindowKind<> KF_FrmOutListKind{"KF_FrmOutList"};
// These names must be the window's name followed by Query, because listSummaryDesign composes the
// dialog's kind that way.
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmMateBatchQueryKind{"KF_FrmMateBatchQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmBatchMateQueryKind{"KF_FrmBatchMateQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmInListQueryKind{"KF_FrmInListQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmOutListQueryKind{"KF_FrmOutListQuery"};

const QStringList kListKeys{QStringLiteral("ymsz"), QStringLiteral("dy"), QStringLiteral("yl"), QStringLiteral("cx"),
                            QStringLiteral("sx"), QStringLiteral("bz"), QStringLiteral("fh")};

// The list summaries' window: its report, dialog and help, one label
// strip, refreshed through its dialog.
SummaryReportDesign listSummaryDesign(const QString &name, const QString &caption, const QString &reportCode,
                                      int helpContext, const QString &labelCaption)
{
    SummaryReportDesign d;
    d.name = name;
    d.caption = caption;
    d.title = caption;
    d.reportCode = reportCode;
    // Derived, not passed in: KF_FrmInList leads to KF_FrmInListQuery, which has to be registered
    // under exactly that name.
    d.queryKind = name + QStringLiteral("Query");
    d.helpContext = helpContext;
    d.keys = kListKeys;
    // setConditionLabels and printedHeading look the label up as Label1, and the window's
    // constructor takes the caption of this first entry as the fixed part of the range text.
    d.labels = {{QStringLiteral("Label1"), labelCaption}};
    d.refreshRunsDialog = true;
    return d;
}

// The period range as the title strip and the printout show it.
QString rangeText(const QString &caption, const SummaryConditions &c)
{
    return caption + c.fromText + QStringLiteral("----") + c.toText;
}

// Prints what the label shows at that moment, padded to a width of 30 after five spaces; a missing
// label gives blanks of the same width. The first line is a spacer.
QVector<ReportLine> rangeHeading(const QLabel *label)
{
    return {ReportLine{QStringLiteral(" "), 0},
            ReportLine{QStringLiteral("     ") + PadToWidth(label ? label->text().trimmed() : QString(), 30), 0}};
}

} // namespace

// --- the list summaries -------------------------------------------------------------------------

ListSummaryWindow::ListSummaryWindow(SummaryReportDesign design, std::unique_ptr<SummaryDefinition> definition)
    : SummaryReportWindow(design, std::move(definition)),
      rangeCaption_(design.labels.value(0).second + QStringLiteral("   "))
{
}

// Writes the whole text anew from the stored caption, so that repeated runs do not add one range
// to another. The summary key is not used, since the range is the same for every block.
void ListSummaryWindow::setConditionLabels(const SummaryConditions &c, const SummaryKey *)
{
    if (QLabel *l = label(QStringLiteral("Label1")))
        l->setText(rangeText(rangeCaption_, c));
}

QVector<ReportLine> ListSummaryWindow::printedHeading() const
{
    // The range gets into the printout only through the label, so setConditionLabels has to run
    // first.
    return rangeHeading(label(QStringLiteral("Label1")));
}

// --- the batch summaries' dialog --------------------------------------------------------------

SummaryQueryDesign BatchSummaryQuery::queryDesign(Variant variant)
{
    // Both variants share one field group and the same four fields; only name and caption depend
    // on the variant.
    SummaryQueryDesign d;
    QueryDialogDesign &q = d.query;
    const bool byBatch = variant == BatchByMaterial;
    q.name = byBatch ? QStringLiteral("KF_FrmBatchMateQuery") : QStringLiteral("KF_FrmMateBatchQuery");
    q.fieldGroup = QStringLiteral("KF_Batchtab_Find");
    q.caption = byBatch ? QStringLiteral("批次物料汇总表查询条件") : QStringLiteral("物料批次汇总表查询条件");
    q.enterLimit = 30;
    q.fields = {summaryCodedField(Warehouse, QStringLiteral("仓库:")),
                summaryCodedField(MaterialClass, QStringLiteral("物料分类:")),
                {.index = Material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true,
                 .source = QueryValueSource::Code},
                {.index = Batch, .label = QStringLiteral("批号:")}};
    d.warehouseField = Warehouse;
    d.classField = MaterialClass;
    d.materialField = -1; // its text is the code; the tag keeps the name
    // Material and batch are left out, so the common check of coded fields is not asked to cover
    // them.
    d.codedFields = {Warehouse, MaterialClass};
    return d;
}

BatchSummaryQuery::BatchSummaryQuery(Variant variant, QWidget *parent)
    : SummaryQueryDialog(queryDesign(variant), parent)
{
    // Must come before the connections below, which use the label both as target and as context
    // object.
    Label2 = addMaterialNameRow(*this);
    // Only the operator's warehouses count (checkRanges): the lookup lists those.
    narrowWarehouseLookups(*this, Warehouse, -1);
    EntryField *material = LrText.at(Material);
    // The field's text is the material code and its tag the name, so the label takes the tag.
    const auto showName = [this, material] { Label2->setText(material->tag().trimmed()); };
    connect(material, &EntryField::lookupChosen, Label2, showName);
    // Covers a typed code as well; lookupChosen alone would leave the old name standing after
    // typing.
    connect(material, &EntryField::contentAccepted, Label2, showName);
}

// Runs the common checks first and adds the operator's right to the warehouse. A refusal shows a
// message, returns the focus to the warehouse field and gives false.
bool BatchSummaryQuery::checkRanges()
{
    if (!SummaryQueryDialog::checkRanges())
        return false;
    // The field's own check may find any warehouse; only the operator's count.
    const QString wh = text(Warehouse).isEmpty() ? QString() : tag(Warehouse);
    // No warehouse entered is a valid condition and needs no check of rights.
    if (wh.isEmpty())
        return true;
    Session &s = Session::current();
    if (operatorMayUseWarehouses(s.DataConnect(), s.ctx.Str_OperatorCode, {wh}))
        return true;
    // The message set up for the field in the layout comes first; the fixed text serves when the
    // layout has no such field or its message is blank.
    const FieldLayout *row = fieldLayout().field(Warehouse);
    const QString message = row && !row->errorMessage.trimmed().isEmpty() ? row->errorMessage.trimmed()
                                                                           : QStringLiteral("此仓库不存在!");
    ShowMsg(message, MsgOk, IconStop);
    field(Warehouse)->setFocus(Qt::OtherFocusReason);
    return false;
}

void BatchSummaryQuery::clearConditions()
{
    SummaryQueryDialog::clearConditions();
    // The name label is not an entry field, so it is emptied here; otherwise the name of the
    // cleared material would stay visible.
    Label2->clear();
}

SummaryConditions BatchSummaryQuery::conditions()
{
    SummaryConditions c = SummaryQueryDialog::conditions();
    // Set here because the design gives no material field to the base class.
    c.mnumber = text(Material);
    // An entry is made only for a filled batch field, so a missing entry means that no batch was
    // asked for.
    if (!text(Batch).isEmpty())
        c.own.insert(kBatchConditionName, text(Batch));
    return c;
}

// --- the batch summaries -------------------------------------------------------------------------

SummaryReportDesign BatchSummaryWindow::design(bool byBatch)
{
    return byBatch ? listSummaryDesign(QStringLiteral("KF_FrmBatchMate"), QStringLiteral("批次物料汇总表"),
                                       QStringLiteral("KF_batchmate"), 1219005, QStringLiteral("日期范围:"))
                   : listSummaryDesign(QStringLiteral("KF_FrmMateBatch"), QStringLiteral("物料批次汇总表"),
                                       QStringLiteral("KF_matebatch"), 1219004, QStringLiteral("日期范围:"));
}

// The design and the flag arrive separately; both must stand for the same variant, or the window
// would carry one summary's title over the other's blocks.
BatchSummaryWindow::BatchSummaryWindow(SummaryReportDesign design, bool byBatch)
    : ListSummaryWindow(std::move(design),
                        std::make_unique<BatchSummary>(byBatch ? BatchSummary::Blocks::ByBatch
                                                               : BatchSummary::Blocks::ByMaterial))
{
}

// --- the receipt and issue summaries' dialog ------------------------------------------------------

SummaryQueryDesign InOutListQuery::queryDesign(bool receipts)
{
    SummaryQueryDesign d;
    QueryDialogDesign &q = d.query;
    q.name = receipts ? QStringLiteral("KF_FrmInListQuery") : QStringLiteral("KF_FrmOutListQuery");
    q.fieldGroup = receipts ? QStringLiteral("Kf_InListQuery") : QStringLiteral("Kf_OutListQuery");
    q.caption = receipts ? QStringLiteral("入库汇总表查询条件") : QStringLiteral("出库汇总表查询条件");
    q.enterLimit = 30;
    // Partner is one field with two meanings: the supplier for receipts, the customer for issues.
    q.fields = {summaryCodedField(MaterialClass, QStringLiteral("物料分类:")),
                {.index = MaterialFrom, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true},
                {.index = MaterialTo, .label = QStringLiteral("--"), .besidePrevious = true},
                summaryCodedField(Partner, receipts ? QStringLiteral("供应商:") : QStringLiteral("客户:")),
                summaryCodedField(Department, QStringLiteral("部门:")),
                {.index = DateFrom, .label = QStringLiteral("日期:"), .lookupButtonInDesign = true,
                 .kind = QueryValueKind::Date},
                {.index = DateTo, .label = QStringLiteral("--"), .lookupButtonInDesign = true, .besidePrevious = true,
                 .kind = QueryValueKind::Date}};
    // The order of the items matters: conditions passes on the chosen position, 0 for material, 1
    // for partner and material, 2 for department and material. Clearing the dialog keeps the
    // choice.
    q.combos = {{.label = QStringLiteral("汇总方式:"),
                 .items = {QStringLiteral("按物料"),
                           receipts ? QStringLiteral("按供应商+物料") : QStringLiteral("按客户+物料"),
                           QStringLiteral("按部门+物料")},
                 .keepOnClear = true,
                 .indexAtLoad = 0}};
    // Warehouses are ticked in a list, so there is no single warehouse field to name.
    d.warehouseList = true;
    d.warehouseField = -1;
    d.classField = MaterialClass;
    // The material is a range of two fields, which conditions passes on itself.
    d.materialField = -1;
    d.codedFields = {MaterialClass, Partner, Department};
    return d;
}

InOutListQuery::InOutListQuery(bool receipts, QWidget *parent) : SummaryQueryDialog(queryDesign(receipts), parent)
{
    Lrcomb.value(0)->setObjectName(QStringLiteral("Combo1"));
    // 全选 stands beside 全清 and ticks what 全清 unticks.
    Command1 = new QPushButton(QStringLiteral("全选(&A)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // The row is found by the clear button it contains, so this does not depend on how the base
    // class nests its layouts. The loop stops after the first match, as the button may be placed
    // only once.
    for (QBoxLayout *row : findChildren<QBoxLayout *>())
        if (const int at = row->indexOf(Cmd_Clear); at >= 0) {
            row->insertWidget(at + 1, Command1);
            break;
        }
    // Keeps the keyboard order in step with the place of the button on screen.
    QWidget::setTabOrder(Cmd_Clear, Command1);
    connect(Command1, &QPushButton::clicked, this, [this] {
        // Loading comes first, so that the ticks go to a filled list and are not lost to a later
        // load.
        ensureLoaded();
        warehouses->tickAll(true);
    });
}

// Calls the check of QueryDialog directly and then the single steps, which fixes the order in
// which problems are reported. The first failure ends the check, so the user sees one message at a
// time.
bool InOutListQuery::checkRanges()
{
    // The fields first (their codes), then the warehouses, the periods and the dates.
    if (!QueryDialog::checkRanges() || !checkCodedFields())
        return false;
    if (!warehouses->check())
        return false;
    if (periodRangeRefusal(periods->Combo_Kjqj1->currentText(), periods->Combo_Kjqj2->currentText())) {
        ShowMsg(QStringLiteral("会计期间范围应由小到大!"), MsgOk, IconInformation);
        periods->Combo_Kjqj1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The date fields hold yyyy-mm-dd once checked: text order is date order.
    if (!text(DateTo).isEmpty() && text(DateFrom) > text(DateTo)) {
        // Reached only with an end date present. An empty start date sorts before any date text
        // and so passes, and equal days pass too; 2024-03-10 to 2024-03-09 is refused.
        ShowMsg(QStringLiteral("查询日期范围应由小到大!"), MsgOk, IconInformation);
        field(DateFrom)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

SummaryConditions InOutListQuery::conditions()
{
    SummaryConditions c = SummaryQueryDialog::conditions();
    // A combo without a selection reports a negative position, which becomes 0, the grouping by
    // material.
    c.own.insert(InOutListSummary::kGrouping, std::max(comboPosition(0), 0));
    // Both material bounds are stored even when empty, unlike the entries below, which are left
    // out when their field is blank.
    c.own.insert(InOutListSummary::kMaterialFrom, text(MaterialFrom));
    c.own.insert(InOutListSummary::kMaterialTo, text(MaterialTo));
    // The text only tells whether the field is filled; the value passed on is the tag.
    if (!text(Partner).isEmpty())
        c.own.insert(InOutListSummary::kPartner, tag(Partner));
    if (!text(Department).isEmpty())
        c.own.insert(InOutListSummary::kDepartment, tag(Department));
    for (const auto &[f, name] : {std::pair{DateFrom, InOutListSummary::kDateFrom},
                                  std::pair{DateTo, InOutListSummary::kDateTo}}) {
        // An empty or unreadable text becomes an invalid date and adds no entry. Valid days are
        // passed on as dates, not as text.
        const QDate day = readTypedDate(text(f)).value_or(QDate());
        if (day.isValid())
            c.own.insert(name, day);
    }
    return c;
}

// --- the receipt and issue summaries ---------------------------------------------------------------

SummaryReportDesign InOutListWindow::design(bool receipts)
{
    // The strip is captioned as accounting periods here, where the batch summaries call theirs a
    // date range; both show the same from and to texts of the conditions.
    return receipts ? listSummaryDesign(QStringLiteral("KF_FrmInList"), QStringLiteral("入库汇总表"),
                                        QStringLiteral("KF_InList"), 1219006, QStringLiteral("会计期间:"))
                    : listSummaryDesign(QStringLiteral("KF_FrmOutList"), QStringLiteral("出库汇总表"),
                                        QStringLiteral("KF_OutList"), 1219007, QStringLiteral("会计期间:"));
}

// One flag selects both design and direction, so title and figures cannot disagree.
InOutListWindow::InOutListWindow(bool receipts)
    : ListSummaryWindow(design(receipts),
                        std::make_unique<InOutListSummary>(receipts ? InOutListSummary::Direction::Receipts
                                                                    : InOutListSummary::Direction::Issues))
{
}

// Window and dialog are registered separately and meet only through the dialog name in the design,
// so a new summary needs both entries.
void registerStockListSummaryWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmMateBatchKind, [] { return new KF_FrmMateBatch; });
    registry.registerKind(KF_FrmBatchMateKind, [] { return new KF_FrmBatchMate; });
    registry.registerKind(KF_FrmInListKind, [] { return new KF_FrmInList; });
    registry.registerKind(KF_FrmOutListKind, [] { return new KF_FrmOutList; });
    registry.registerKind(KF_FrmMateBatchQueryKind, [] { return new KF_FrmMateBatchQuery; });
    registry.registerKind(KF_FrmBatchMateQueryKind, [] { return new KF_FrmBatchMateQuery; });
    registry.registerKind(KF_FrmInListQueryKind, [] { return new KF_FrmInListQuery; });
    registry.registerKind(KF_FrmOutListQueryKind, [] { return new KF_FrmOutListQuery; });
}

} // namespace ly
