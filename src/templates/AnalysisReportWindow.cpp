/*
 * Shows the result of an analysis in a report grid and reads its conditions from a dialog.
 * queryRows runs the analysis and parks the answer in result_, handing the base an empty record
 * set; gridFilled then writes the parked rows, headings and column visibility into the grid. The
 * dialog part turns typed text into dates and refuses empty required fields before the base range
 * check.
 */
#include "templates/AnalysisReportWindow.h"

#include "core/MessageSeam.h"
#include "db/RecordSet.h"
#include "print/TextWidth.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QLabel>

#include <algorithm>

namespace ly {

namespace {

ReportWindowDesign reportDesignOf(const AnalysisWindowDesign &a)
{
    ReportWindowDesign r;
    r.totalsRow = false;
    r.conditionCaptions = a.conditionCaptions;
    ListWindowDesign &d = r.list;
    d.name = a.name;
    d.caption = a.caption;
    d.printTitle = a.caption;
    d.gridCode = a.gridCode;
    d.reportCode = a.reportCode;
    d.queryKind = a.queryKind;
    d.waitWindow = a.waitWindow;
    d.formatButtons = a.formatButtons;
    d.canOpen = d.canAdd = d.canDelete = false;
    // The key tb exists just for designs with a chart code; ownAction answers to it.
    if (!a.chartCode.isEmpty())
        d.ownKeys = {{QStringLiteral("tb"), QStringLiteral("图表")}};
    return r;
}

} // namespace

AnalysisReportWindow::AnalysisReportWindow(const AnalysisWindowDesign &design, QWidget *parent)
    : ReportWindow(reportDesignOf(design), parent), analysis_(design)
{
}

void AnalysisReportWindow::ShowGridChart(const QString &) { ++chartCalls_; }

QueryCondition AnalysisReportWindow::queryTerms()
{
    // The analysis reads the dialog itself, with typed values.
    return {QStringLiteral(" WHERE 1=1"), {}};
}

RecordSet AnalysisReportWindow::queryRows(Connection &conn, const QueryCondition &)
{
    // Everything that can fail comes first: the rows and the layout stay as
    // they are until the analysis has answered.
    AnalysisResult result = runAnalysis(conn);
    // The new layout has to stand before gridFilled looks up columns by key.
    if (!result.gridCode.isEmpty())
        relayoutGrid(result.gridCode);
    result_ = std::move(result);
    return RecordSet();
}

void AnalysisReportWindow::gridFilled()
{
    // The base goes first; the analysis rows are then appended below what it left.
    ReportWindow::gridFilled();
    Grid &g = *CxbbGrid;
    const int height = gridLayout().Settings.DataRowHeight;
    // Each key is looked up once per fill; a column of 0 or less counts as absent and its cell is
    // dropped.
    QHash<QString, int> cols;
    for (const QVector<AnalysisCell> &cells : std::as_const(result_.rows)) {
        const int row = g.AddItem();
        if (height > 0)
            g.setRowHeight(row, height);
        for (const AnalysisCell &c : cells) {
            auto it = cols.find(c.key);
            if (it == cols.end())
                it = cols.insert(c.key, gridLayout().ColOf(c.key));
            if (*it > 0)
                g.setTextMatrix(row, *it, c.text);
        }
    }
    if (g.FixedRows() > 0)
        for (const AnalysisCell &c : std::as_const(result_.headings))
            if (const int col = gridLayout().ColOf(c.key); col > 0)
                g.setTextMatrix(0, col, c.text);
    // Hiding comes before showing, so a key in both lists ends up visible.
    for (const QString &key : std::as_const(result_.hiddenKeys))
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, true);
    for (const QString &key : std::as_const(result_.shownKeys))
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, false);
    // With the rows gone, a further gridFilled without a new run adds none twice; headings and
    // column lists stay and are applied again.
    result_.rows.clear();
}

QVector<ReportLine> AnalysisReportWindow::printedHeading() const
{
    QVector<ReportLine> lines;
    if (analysis_.printedEmptyFirstLine)
        lines.append({QString(), 0});
    for (const QVector<QPair<int, int>> &pieces : analysis_.printedLines) {
        QString line(std::max(analysis_.printedIndent, 0), u' ');
        // A label index outside the strip is skipped and takes up no width.
        for (const auto &[label, width] : pieces)
            if (label >= 0 && label < Lbl_Tslabel.size())
                line += PadWholeToWidth(Lbl_Tslabel.at(label)->text() + Lbl_Xslabel.at(label)->text(), width);
        lines.append({line, 0});
    }
    return lines;
}

void AnalysisReportWindow::ownAction(const QString &key)
{
    if (key != u"tb")
        return;
    const Grid &g = *CxbbGrid;
    // Equal counts mean that the grid holds headings but no data.
    if (g.Rows() != g.FixedRows())
        ShowGridChart(analysis_.chartCode);
}

// ---------------------------------------------------------------- the dialog

AnalysisQueryDialog::AnalysisQueryDialog(QueryDialogDesign design, QWidget *parent)
    : QueryDialog(std::move(design), parent)
{
}

QDate AnalysisQueryDialog::date(int index)
{
    const QString t = text(index);
    if (t.isEmpty())
        return QDate();
    // A text the field checks let through that is no date is refused here,
    // never read as no bound.
    if (const std::optional<QDate> d = readTypedDate(t))
        return *d;
    throw std::invalid_argument("not a date");
}

bool AnalysisQueryDialog::checkRanges()
{
    const TextInputLayout &layout = fieldLayout();
    for (const FieldLayout &f : layout.fields()) {
        EntryField *e = field(f.index);
        // Text of blanks alone counts as empty; the first such field in layout order stops the
        // check.
        if (!e || f.required != Required::NotEmpty || !e->text().trimmed().isEmpty())
            continue;
        ShowMsg(f.caption + QStringLiteral("不能为空!"), MsgOk, IconStop);
        e->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Ranges are compared only once the required fields are filled.
    return QueryDialog::checkRanges();
}

} // namespace ly
