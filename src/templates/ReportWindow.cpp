#include "templates/ReportWindow.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QLabel>

namespace ly {

namespace {

ListWindowDesign readOnly(ListWindowDesign d)
{
    d.canAdd = false;
    d.canDelete = false;
    d.openMode = OpenMode::View;
    return d;
}

} // namespace

ReportWindow::ReportWindow(ReportWindowDesign design, QWidget *parent)
    : ListWindow(readOnly(design.list), parent), report_(std::move(design))
{
    // The condition labels stand on the title strip after a gap for the
    // title, each value label wide enough for a date.
    int x = twipsToPixels(3000);
    for (int i = 0; i < report_.conditionCaptions.size(); ++i) {
        auto *caption = new QLabel(report_.conditionCaptions.at(i), Pic_Title);
        caption->setObjectName(QStringLiteral("Lbl_Tslabel_%1").arg(i));
        caption->move(x, twipsToPixels(60));
        x += caption->sizeHint().width();
        auto *value = new QLabel(Pic_Title);
        value->setObjectName(QStringLiteral("Lbl_Xslabel_%1").arg(i));
        value->setMinimumWidth(twipsToPixels(1200));
        value->move(x, twipsToPixels(60));
        x += twipsToPixels(1300);
        Lbl_Tslabel.append(caption);
        Lbl_Xslabel.append(value);
    }
}

QStringList ReportWindow::conditionLabelValues() { return {}; }

QueryCondition ReportWindow::dialogCondition()
{
    const QueryCondition c = ListWindow::dialogCondition();
    const QStringList values = conditionLabelValues();
    for (int i = 0; i < Lbl_Xslabel.size(); ++i)
        Lbl_Xslabel.at(i)->setText(i < values.size() ? values.at(i).trimmed() : QString());
    return c;
}

std::optional<ReportStatement> ReportWindow::chosenStatement(Connection &, const QueryCondition &)
{
    return std::nullopt;
}

RecordSet ReportWindow::queryRows(Connection &conn, const QueryCondition &condition)
{
    std::optional<ReportStatement> chosen = chosenStatement(conn, condition);
    if (!chosen) {
        chosenColumns_.reset();
        return ListWindow::queryRows(conn, condition);
    }
    Grid &g = *CxbbGrid;
    for (const QString &key : chosen->hiddenKeys)
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, true);
    for (const QString &key : chosen->shownKeys)
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, false);
    RecordSet rs = conn.query(chosen->query.sql, chosen->query.args);
    chosenColumns_ = std::move(chosen->columns);
    return rs;
}

const QVector<ListColumn> &ReportWindow::gridColumns() const
{
    return chosenColumns_ ? *chosenColumns_ : ListWindow::gridColumns();
}

int ReportWindow::totalsRow() const
{
    const Grid &g = *CxbbGrid;
    return report_.totalsRow && g.Rows() > g.FixedRows() ? g.Rows() - 1 : -1;
}

void ReportWindow::gridFilled()
{
    if (!report_.totalsRow)
        return;
    Grid &g = *CxbbGrid;
    const int row = g.AddItem();
    const int height = gridLayout().Settings.DataRowHeight;
    if (height > 0)
        g.setRowHeight(row, height);
    if (const int c = gridLayout().ColOf(report_.totalsKey); c >= 0)
        g.setTextMatrix(row, c, QStringLiteral("合计"));
    for (int c = std::max(gridLayout().Settings.BeginCol, 0); c < g.Cols(); ++c)
        SumListColumn(c);
}

void ReportWindow::SumListColumn(int col)
{
    const GridColumn &column = gridLayout().col(col);
    const int total = totalsRow();
    if (!column.Flags.ColSum_Flag || total < 0)
        return;
    // Summed in decimal: a column of amounts adds up to the cent however
    // many rows it has.
    Grid &g = *CxbbGrid;
    Decimal sum;
    for (int r = g.FixedRows(); r < total; ++r)
        if (const QString t = g.TextMatrix(r, col).trimmed(); !t.isEmpty())
            sum = sum + leadingDecimal(t);
    g.setTextMatrix(total, col, sum.isZero() && column.Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

} // namespace ly
