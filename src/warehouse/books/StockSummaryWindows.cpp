/*
 * Sets up the stock summary windows and their query dialogs as design records handed to the shared
 * summary window and dialog classes. The three period summaries differ by a row of one table: a
 * variant picks the row, and the dialog's design, the window's design and the PeriodSummary
 * definition are built from it, so they agree. The daily report has its own dialog, which collects
 * a day, warehouse, class and material code and turns them into SummaryConditions;
 * DailyStockReport computes the section from them. The names in the designs repeat those of the
 * window kinds, which registerStockSummaryWindows binds to their factories.
 */
#include "warehouse/books/StockSummaryWindows.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/TextWidth.h"
#include "warehouse/books/StockSummaries.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>

namespace ly {

namespace {

// The report windows use the default parameters of WindowKind, while the query dialogs further
// down declare a QueryDialogResult. The texts recur in periodSummaryKind and in the daily report's
// designs, so a rename has to be made in both places.
inline constexpr WindowKind<> KF_SumInoutKind{"KF_SumInout"};
inline constexpr WindowKind<> KF_FrmInoutSumKind{"KF_FrmInoutSum"};
inline constexpr WindowKind<> KF_FrmOptypeSumKind{"KF_FrmOptypeSum"};
inline constexpr WindowKind<> KF_FrmDayReportKind{"KF_FrmDayReport"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_SumInoutQueryKind{"KF_SumInoutQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmInoutSumQueryKind{"KF_FrmInoutSumQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmOptypeSumQueryKind{"KF_FrmOptypeSumQuery"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmDayReportCxtjKind{"KF_FrmDayReportCxtj"};

// The three period summaries by their dialog's variant: the window, its
// report and its dialog, and how the summary pivots and shows the opening
// stock.
struct PeriodSummaryKind {
    const char *window;
    // Holds Chinese text, as rangeCaption does, and is therefore read with fromUtf8; the ASCII
    // names and codes go through fromLatin1.
    const char *title;
    const char *reportCode;
    int help;
    const char *rangeCaption;
    SummaryPivot pivot;
    PeriodSummary::Opening opening;
    // Serves twice: as the name of the dialog's own design and as the queryKind of the report
    // window that belongs to it.
    const char *query;
    const char *fieldGroup;
};

// The variant's value is used directly as the row number, without a bounds check, so the rows must
// stay in the order of the enumerators. The table is static, which keeps the returned reference
// valid after the call.
const PeriodSummaryKind &periodSummaryKind(KF_SumInoutQuery::Variant variant)
{
    using O = PeriodSummary::Opening;
    static const PeriodSummaryKind kinds[] = {
        {"KF_SumInout", "收发存汇总表", "kf_suminout", 1219001, "会计期间: ", SummaryPivot::ReceiveIssueClass, O::Shown,
         "KF_SumInoutQuery", "Kf_suminout"},
        {"KF_FrmInoutSum", "收发类别汇总表", "kf_inoutSum", 1219003, "日期范围: ", SummaryPivot::ReceiveIssueClass,
         O::None, "KF_FrmInoutSumQuery", "Kf_inoutSumQuery"},
        {"KF_FrmOptypeSum", "业务类型汇总表", "KF_OpTypeSum", 1219002, "日期范围: ", SummaryPivot::BusinessType,
         O::Hidden, "KF_FrmOptypeSumQuery", "KF_OpTypeSumQuery"},
    };
    return kinds[variant];
}

} // namespace

// A field whose condition is taken from its tag instead of the text it shows. Both dialogs use it
// for warehouse and material class.
QueryFieldDesign summaryCodedField(int index, const QString &label)
{
    return QueryFieldDesign{.index = index, .label = label, .lookupButtonInDesign = true,
                            .source = QueryValueSource::Tag};
}

// --- the period summaries' dialog ------------------------------------------------------------

SummaryQueryDesign KF_SumInoutQuery::queryDesign(Variant variant)
{
    SummaryQueryDesign d;
    QueryDialogDesign &q = d.query;
    const PeriodSummaryKind &kind = periodSummaryKind(variant);
    q.name = QString::fromLatin1(kind.query);
    q.fieldGroup = QString::fromLatin1(kind.fieldGroup);
    q.caption = QString::fromUtf8(kind.title) + QStringLiteral("查询条件");
    q.enterLimit = 30;
    q.fields = {summaryCodedField(0, QStringLiteral("仓库:")), summaryCodedField(1, QStringLiteral("物料分类:")),
                summaryCodedField(2, QStringLiteral("物料名称:"))};
    // Field 3 exists for two of the variants. A receive/issue category is a coded field, so it is
    // also appended to codedFields. A business type is matched by its text, so it gets neither the
    // tag source nor an entry there. The remaining variant keeps the three common fields and the
    // default classOrTypeField.
    if (variant == InOutClass) {
        q.fields << summaryCodedField(3, QStringLiteral("收发类别:"));
        d.classOrTypeField = 3;
        d.codedFields << 3;
    } else if (variant == BusinessType) {
        q.fields << QueryFieldDesign{.index = 3, .label = QStringLiteral("业务类型:"), .lookupButtonInDesign = true};
        d.classOrTypeField = 3;
    }
    return d;
}

KF_SumInoutQuery::KF_SumInoutQuery(Variant variant, QWidget *parent)
    : SummaryQueryDialog(queryDesign(variant), parent)
{
}

void KF_SumInoutQuery::applyPresets()
{
    SummaryQueryDialog::applyPresets();
    // Field 0 is the warehouse field of this design; the base presets are applied before it is
    // narrowed.
    narrowWarehouseQueryFields(*this, 0, -1, true);
}

// --- the period summaries ---------------------------------------------------------------------

SummaryReportDesign PeriodSummaryWindow::design(KF_SumInoutQuery::Variant variant)
{
    const PeriodSummaryKind &kind = periodSummaryKind(variant);
    const QString title = QString::fromUtf8(kind.title);
    const QString rangeCaption = QString::fromUtf8(kind.rangeCaption);
    SummaryReportDesign d;
    d.name = QString::fromLatin1(kind.window);
    d.caption = title;
    d.title = title;
    d.reportCode = QString::fromLatin1(kind.reportCode);
    d.queryKind = QString::fromLatin1(kind.query);
    d.helpContext = kind.help;
    d.keys = allSummaryKeys();
    // The label shows the caption without its trailing blank, \"会计期间:\", while d.rangeCaption
    // keeps \"会计期间: \" with it.
    d.labels = {{QStringLiteral("Label3"), QStringLiteral("仓库编码:")},
                {QStringLiteral("Label1"), QStringLiteral("仓库名称:")},
                {QStringLiteral("Label2"), rangeCaption.trimmed()}};
    d.rangeCaption = rangeCaption;
    return d;
}

// Design and definition are looked up with the same variant. BusinessType, for example, gives the
// window KF_FrmOptypeSum a summary pivoted by business type whose opening columns are laid out but
// hidden.
PeriodSummaryWindow::PeriodSummaryWindow(KF_SumInoutQuery::Variant variant)
    : SummaryReportWindow(design(variant), std::make_unique<PeriodSummary>(periodSummaryKind(variant).pivot,
                                                                           periodSummaryKind(variant).opening))
{
}

// --- the daily report's dialog ---------------------------------------------------------------------

SummaryQueryDesign KF_FrmDayReportCxtj::queryDesign()
{
    SummaryQueryDesign d;
    QueryDialogDesign &q = d.query;
    q.name = QStringLiteral("KF_FrmDayReportCxtj");
    q.fieldGroup = QStringLiteral("KF_dayreportCxtj");
    q.caption = QStringLiteral("统计分析_库存日报查询条件");
    q.enterLimit = 30;
    q.fields = {
        {.index = Date, .label = QStringLiteral("日期:"), .lookupButtonInDesign = true, .kind = QueryValueKind::Date,
         .preset = QueryPreset::BusinessDate},
        summaryCodedField(Warehouse, QStringLiteral("仓库:")),
        summaryCodedField(MaterialClass, QStringLiteral("物料分类:")),
        {.index = Material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = true,
         .source = QueryValueSource::Code},
    };
    // The report covers one day, so the dialog has no period range. The materialField of -1 leaves
    // the material out of the base dialog's handling; conditions() fills in its code itself.
    d.periodRange = false;
    d.warehouseField = Warehouse;
    d.classField = MaterialClass;
    d.materialField = -1;
    d.codedFields = {Warehouse, MaterialClass};
    return d;
}

// Builds a caption and a framed label for the material's name and returns that label. The row
// belongs to the dialog and the label to the row, so the caller must not delete it.
QLabel *addMaterialNameRow(SummaryQueryDialog &dialog)
{
    auto *row = new QWidget(&dialog);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("物料名称:"), row);
    caption->setObjectName(QStringLiteral("Label3"));
    auto *name = new QLabel(row);
    name->setObjectName(QStringLiteral("Label2"));
    name->setFrameShape(QFrame::StyledPanel);
    h->addWidget(caption);
    h->addWidget(name, 1);
    // The row goes in at position 1, after the layout's first item. With a layout that is not a
    // QBoxLayout it would remain a child of the dialog without being placed.
    if (auto *box = qobject_cast<QBoxLayout *>(dialog.layout()))
        box->insertWidget(1, row);
    return name;
}

KF_FrmDayReportCxtj::KF_FrmDayReportCxtj(QWidget *parent) : SummaryQueryDialog(queryDesign(), parent)
{
    // Must be set before the connections below, which use the label as their context object and so
    // end when it is destroyed.
    Label2 = addMaterialNameRow(*this);
    // The material's name follows its code wherever a lookup or a check put it.
    EntryField *material = LrText.at(Material);
    // The field's own value is the material code; its tag supplies the name shown here. A blank
    // tag leaves the label untouched.
    const auto showName = [this, material] {
        if (!material->tag().trimmed().isEmpty())
            Label2->setText(material->tag().trimmed());
    };
    connect(material, &EntryField::lookupChosen, Label2, showName);
    connect(material, &EntryField::contentAccepted, Label2, showName);
}

void KF_FrmDayReportCxtj::applyPresets()
{
    SummaryQueryDialog::applyPresets();
    narrowWarehouseQueryFields(*this, Warehouse, -1, true);
}

// Adds the checks on the day to those of the base dialog, whose refusal ends the check at once. A
// refused date gets a message and the focus back.
bool KF_FrmDayReportCxtj::checkRanges()
{
    if (!SummaryQueryDialog::checkRanges())
        return false;
    EntryField *date = field(Date);
    if (text(Date).isEmpty()) {
        ShowMsg(QStringLiteral("日期不能为空!"), MsgOk, IconStop);
        date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Text that cannot be read as a date becomes a null QDate, which the isValid test below
    // refuses whatever the count is.
    const QDate day = readTypedDate(text(Date)).value_or(QDate());
    // Counts the calendar periods that hold the day before the chosen one. For 2024-03-01 a period
    // must satisfy qsrq <= 2024-02-29 and zzrq >= 2024-02-29.
    const QVariant found = Session::current().DataConnect().scalar(
        QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ?"), {day.addDays(-1), day.addDays(-1)});
    if (!day.isValid() || found.toLongLong() == 0) {
        ShowMsg(QStringLiteral("所选年度不正确!"), MsgOk, IconStop);
        date->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void KF_FrmDayReportCxtj::clearConditions()
{
    SummaryQueryDialog::clearConditions();
    // The name label is no query field, and showName ignores blank tags, so it has to be emptied
    // here.
    Label2->clear();
}

// Completes the base dialog's conditions with the two values it is not told about: the day, null
// when unreadable, and the material code as it stands in the field.
SummaryConditions KF_FrmDayReportCxtj::conditions()
{
    SummaryConditions c = SummaryQueryDialog::conditions();
    c.date = readTypedDate(text(Date)).value_or(QDate());
    c.mnumber = text(Material);
    return c;
}

// --- the daily report -----------------------------------------------------------------------------

SummaryReportDesign KF_FrmDayReport::design()
{
    SummaryReportDesign d;
    d.name = QStringLiteral("KF_FrmDayReport");
    d.caption = QStringLiteral("统计分析_库存日报");
    d.title = QStringLiteral("库存日报");
    d.reportCode = QStringLiteral("KF_DayReport");
    d.queryKind = QStringLiteral("KF_FrmDayReportCxtj");
    d.helpContext = 1219008;
    d.keys = blockReportKeys();
    // Both labels start empty. setConditionLabels and printedHeading find them by these names.
    d.labels = {{QStringLiteral("Label1"), QString()}, {QStringLiteral("Label2"), QString()}};
    return d;
}

KF_FrmDayReport::KF_FrmDayReport() : SummaryReportWindow(design(), std::make_unique<DailyStockReport>()) {}

// Writes the day and the warehouse above the report, for example \"日期: 2024-03-05\". Without a
// chosen warehouse the second label stays empty instead of showing a bare caption. The key is not
// used, as the report is not paged by warehouse.
void KF_FrmDayReport::setConditionLabels(const SummaryConditions &c, const SummaryKey *)
{
    label(QStringLiteral("Label1"))->setText(QStringLiteral("日期: ") + c.date.toString(QStringLiteral("yyyy-MM-dd")));
    label(QStringLiteral("Label2"))->setText(c.whName.isEmpty() ? QString() : QStringLiteral("仓库: ") + c.whName);
}

// Takes the heading from the labels on the window, so setConditionLabels must have run for the
// printout to name the day and warehouse. Both texts are trimmed and padded to a width of 20
// behind five blanks.
QVector<ReportLine> KF_FrmDayReport::printedHeading() const
{
    return {ReportLine{QStringLiteral("     ") + PadToWidth(label(QStringLiteral("Label1"))->text().trimmed(), 20) +
                           PadToWidth(label(QStringLiteral("Label2"))->text().trimmed(), 20),
                       0}};
}

void registerStockSummaryWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_SumInoutKind, [] { return new KF_SumInout; });
    registry.registerKind(KF_FrmInoutSumKind, [] { return new KF_FrmInoutSum; });
    registry.registerKind(KF_FrmOptypeSumKind, [] { return new KF_FrmOptypeSum; });
    registry.registerKind(KF_FrmDayReportKind, [] { return new KF_FrmDayReport; });
    // The three summary dialogs are one class told apart by the variant, which must be the one
    // whose table row carries the kind's name: InOut for KF_SumInoutQuery, InOutClass for
    // KF_FrmInoutSumQuery, BusinessType for KF_FrmOptypeSumQuery.
    registry.registerKind(KF_SumInoutQueryKind, [] { return new KF_SumInoutQuery(KF_SumInoutQuery::InOut); });
    registry.registerKind(KF_FrmInoutSumQueryKind, [] { return new KF_SumInoutQuery(KF_SumInoutQuery::InOutClass); });
    registry.registerKind(KF_FrmOptypeSumQueryKind,
                          [] { return new KF_SumInoutQuery(KF_SumInoutQuery::BusinessType); });
    registry.registerKind(KF_FrmDayReportCxtjKind, [] { return new KF_FrmDayReportCxtj; });
}

} // namespace ly
