/*
 * Asks for a period range, a supplier and a material, and shows the goods-in-transit balance for
 * them as a report. The dialog fills its two period lists in applyPresets and refuses a reversed
 * range in checkRanges. The report window then reads the conditions back from that dialog, runs
 * queryInTransitBalance and turns each row into text cells. A period travels between the two as
 * list text, written by periodEntry and read by periodKey, so those two must agree on its form.
 */
#include "purchasing/closing/InTransitBalanceWindows.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/closing/InTransitBalance.h"
#include "purchasing/reports/PurchaseAnalysisWindows.h"
#include "widgets/Help.h"
#include "widgets/ActionGuard.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>

namespace ly {

namespace {

const QString kPeriodOrder = QStringLiteral("会计期(起)不能大于会计期(止)!");

// Pads to a fixed width, which periodKey relies on when it cuts the text by position: 2024 and 3
// give "2024.03".
QString periodEntry(int year, int period)
{
    return QStringLiteral("%1.%2").arg(year, 4, 10, QLatin1Char('0')).arg(period, 2, 10, QLatin1Char('0'));
}

QueryDialogDesign onRoadQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_OnRoadListQuery");
    d.fieldGroup = QStringLiteral("Cg_OnroadListQuery");
    d.caption = QStringLiteral("在途货物余额表查询条件");
    // The supplier's value is its tag, the code kept behind the shown text; the material has no
    // such source, as its text is itself the code.
    d.fields = {{.index = Cg_OnRoadListQuery::Supplier, .label = QStringLiteral("供应商:"), .lookupButtonInDesign = true,
                 .source = QueryValueSource::Tag},
                {.index = Cg_OnRoadListQuery::Material, .label = QStringLiteral("物料编码:"),
                 .lookupButtonInDesign = true}};
    // The period lists keep their choice when the fields are cleared.
    d.combos = {{.label = QStringLiteral("会计期间:"), .keepOnClear = true},
                {.label = QStringLiteral("—"), .keepOnClear = true}};
    return d;
}

} // namespace

Cg_OnRoadListQuery::Cg_OnRoadListQuery(QWidget *parent) : AnalysisQueryDialog(onRoadQueryDesign(), parent)
{
    // The positions follow the design's combos: 0 starts the range and 1 ends it, as in the
    // comboText calls below.
    Cmb_Kjqj1 = Lrcomb.value(0);
    Cmb_Kjqj2 = Lrcomb.value(1);
    if (Cmb_Kjqj1)
        Cmb_Kjqj1->setObjectName(QStringLiteral("Cmb_Kjqj1"));
    if (Cmb_Kjqj2)
        Cmb_Kjqj2->setObjectName(QStringLiteral("Cmb_Kjqj2"));
    setHelpContext(this, 1108003);
}

// Turns "2024.03" into 202403, the year × 100 + period key that the balance works with. Text that
// cannot be read gives 0.
int Cg_OnRoadListQuery::periodKey(const QString &entry)
{
    const QString t = entry.trimmed();
    // Six characters keep the four of the year and the two of the period from overlapping.
    // "2024.3" is long enough, but its last two, ".3", are no number, so it gives 0 too.
    if (t.size() < 6)
        return 0;
    bool yearOk = false, periodOk = false;
    const int year = t.left(4).toInt(&yearOk);
    const int period = t.right(2).toInt(&periodOk);
    return yearOk && periodOk ? year * 100 + period : 0;
}

void Cg_OnRoadListQuery::applyPresets()
{
    AnalysisQueryDialog::applyPresets();
    const LoginContext &ctx = Session::current().ctx;
    // Part of the dialog's set-up: periods that could not be read are none
    // to offer, never the first one.
    QStringList from;
    RecordSet rs = Session::current().DataConnect().query(
        QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE cgjzbz = 1 AND KjYear >= ? ORDER BY KjYear, Period"),
        {ctx.Int_AccYear});
    for (; !rs.eof(); rs.moveNext())
        from << periodEntry(rs.toInt(u"KjYear"), rs.toInt(u"Period"));
    // Without a matching period the list still offers the first one of the login year, so a start
    // can be chosen.
    if (from.isEmpty())
        from << periodEntry(ctx.Int_AccYear, 1);
    if (Cmb_Kjqj1) {
        Cmb_Kjqj1->clear();
        Cmb_Kjqj1->addItems(from);
        Cmb_Kjqj1->setCurrentIndex(0);
    }
    if (Cmb_Kjqj2) {
        Cmb_Kjqj2->clear();
        for (int p = 1; p <= 12; ++p)
            Cmb_Kjqj2->addItem(periodEntry(ctx.Int_AccYear, p));
        // Index 0 is period 1, so login period 3 selects index 2; the clamp keeps a period outside
        // 1 to 12 on an existing entry.
        Cmb_Kjqj2->setCurrentIndex(std::clamp(ctx.Int_AccPeriod, 1, 12) - 1);
    }
}

bool Cg_OnRoadListQuery::checkRanges()
{
    if (!AnalysisQueryDialog::checkRanges())
        return false;
    // Compared as keys, so a range may cross a year (202412 is below 202501), and equal ends pass
    // as a single period.
    if (periodKey(comboText(1)) < periodKey(comboText(0))) {
        ShowMsg(kPeriodOrder, MsgOk, IconInformation);
        return false;
    }
    return true;
}

Cg_OnRoadList::Cg_OnRoadList(QWidget *parent)
    : AnalysisReportWindow({.name = QStringLiteral("Cg_OnRoadList"),
                            .caption = QStringLiteral("在途货物余额表"),
                            .reportCode = QStringLiteral("Cg_OnroadList"),
                            .gridCode = QStringLiteral("Cg_OnroadList"),
                            .queryKind = QStringLiteral("Cg_OnRoadListQuery"),
                            .conditionCaptions = {QStringLiteral("会计期(起):"), QStringLiteral("会计期(止):"),
                                                  QStringLiteral("供应商:"), QStringLiteral("物料编码:")},
                            .printedLines = {{{0, 10}, {1, 20}, {2, 20}, {3, 20}}}},
                           parent)
{
}

QStringList Cg_OnRoadList::conditionLabelValues()
{
    auto *q = qobject_cast<Cg_OnRoadListQuery *>(queryDialog());
    if (!q)
        return {};
    // In the order of the constructor's conditionCaptions; a change to one needs the same change
    // in the other.
    return {q->comboText(0), q->comboText(1), q->text(Cg_OnRoadListQuery::Supplier),
            q->text(Cg_OnRoadListQuery::Material)};
}

AnalysisResult Cg_OnRoadList::runAnalysis(Connection &conn)
{
    auto *q = qobject_cast<Cg_OnRoadListQuery *>(queryDialog());
    if (!q)
        return {};
    const int from = Cg_OnRoadListQuery::periodKey(q->comboText(0));
    const int to = Cg_OnRoadListQuery::periodKey(q->comboText(1));
    // Splits each key again: 202403 gives year 2024 and period 3.
    InTransitConditions c{from / 100, from % 100, to / 100, to % 100, {}, {}};
    // A condition applies only while its field shows a text.
    if (!q->text(Cg_OnRoadListQuery::Supplier).isEmpty())
        c.supplierCode = q->tag(Cg_OnRoadListQuery::Supplier);
    // An empty text leaves the material unrestricted.
    c.materialCode = q->text(Cg_OnRoadListQuery::Material);

    // A blank cell means the row had no lines in that set, while a zero that was really summed is
    // still shown.
    const auto figure = [](bool shown, const Decimal &d) { return shown ? analysisFigure(d) : QString(); };
    // The opening also blanks a zero: a row kept for its money alone shows no opening quantity.
    const auto nonZero = [&](bool has, const Decimal &d) { return figure(has && d != Decimal(), d); };
    AnalysisResult result;
    for (const InTransitBalanceRow &r : queryInTransitBalance(conn, c)) {
        const QStringList texts{r.supplierName,
                                r.materialCode,
                                r.materialName,
                                r.model,
                                r.unit,
                                nonZero(r.hasOpening, r.openingQuantity),
                                nonZero(r.hasOpening, r.openingMoney),
                                figure(r.hasInvoiced, r.invoicedQuantity),
                                figure(r.hasInvoiced, r.invoicedMoney),
                                figure(r.hasSettled, r.settledQuantity),
                                figure(r.hasSettled, r.settledMoney),
                                figure(r.hasSettled, r.settledCharge),
                                figure(r.hasSettled, r.settledWastageQuantity),
                                figure(r.hasSettled, r.settledWastageMoney),
                                analysisFigure(r.closingQuantity()),
                                analysisFigure(r.closingMoney())};
        QVector<AnalysisCell> cells;
        cells.reserve(texts.size());
        // The position in the texts decides the column, from "001" for the supplier name to "016"
        // for the closing money, so inserting a text shifts all that follow.
        for (int i = 0; i < texts.size(); ++i)
            cells.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), texts.at(i)});
        result.rows.append(cells);
    }
    return result;
}

void registerInTransitBalanceWindows(WindowRegistry &registry)
{
    registry.registerKind(WindowKind<ListWindowParams>{"Cg_OnRoadList"}, [] { return new Cg_OnRoadList; },
                          Placement::Workspace);
    // The same name as the report window's queryKind, so the two must change together.
    registry.registerKind(WindowKind<NoParams, QueryDialogResult>{"Cg_OnRoadListQuery"},
                          [] { return new Cg_OnRoadListQuery; });
}

} // namespace ly
