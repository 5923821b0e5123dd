#include "templates/ReportWindow.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "core/Session.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QLabel>

#include <cstdlib>
#include <map>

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

QueryCondition ReportWindow::queryTerms() { return ListWindow::dialogCondition(); }

bool ReportWindow::redesignReport(ReportWindowDesign design)
{
    if (!redesign(readOnly(design.list)))
        return false;
    design.conditionCaptions = report_.conditionCaptions;
    report_ = std::move(design);
    return true;
}

QueryCondition ReportWindow::dialogCondition()
{
    const QueryCondition c = queryTerms();
    const QStringList values = conditionLabelValues();
    for (int i = 0; i < Lbl_Xslabel.size(); ++i)
        Lbl_Xslabel.at(i)->setText(i < values.size() ? values.at(i).trimmed() : QString());
    return c;
}

std::optional<ReportStatement> ReportWindow::chosenStatement(Connection &, const QueryCondition &)
{
    return std::nullopt;
}

namespace {

// The rows of a result read by pages as the grid shows them; a page is read
// on the session's connection of the moment it is first shown.
class PagedReportRows : public GridRowSource {
public:
    PagedReportRows(QueryCondition query, int pageRows, RecordSet firstPage)
        : query_(std::move(query)), pageRows_(pageRows)
    {
        pages_.emplace(0, std::move(firstPage));
    }
    QString text(int row, int field) const override
    {
        try {
            const int page = row / pageRows_;
            const RecordSet &rs = pageOf(page);
            const int r = row - page * pageRows_;
            return r < rs.recordCount() ? rs.text(r, field) : QString();
        } catch (const std::exception &) {
            return QString(); // a page the database refused shows empty; the next paint asks again
        }
    }
    const RecordSet &firstPage() const { return pages_.at(0); }

private:
    const RecordSet &pageOf(int page) const
    {
        if (const auto it = pages_.find(page); it != pages_.end())
            return it->second;
        // The first page stays; of the others only the latest are kept.
        constexpr std::size_t kKeptPages = 32;
        if (pages_.size() > kKeptPages) {
            auto farthest = std::next(pages_.begin());
            for (auto it = farthest; it != pages_.end(); ++it)
                if (std::abs(it->first - page) > std::abs(farthest->first - page))
                    farthest = it;
            pages_.erase(farthest);
        }
        RecordSet rs = Session::current().DataConnect().query(
            query_.sql + QStringLiteral(" LIMIT %1 OFFSET %2").arg(pageRows_).arg(qint64(page) * pageRows_),
            query_.args);
        return pages_.emplace(page, std::move(rs)).first->second;
    }

    QueryCondition query_;
    int pageRows_;
    mutable std::map<int, RecordSet> pages_;
};

} // namespace

struct ReportWindow::Paged {
    std::shared_ptr<PagedReportRows> rows;
    int count = 0;
    RecordSet totals;
};

RecordSet ReportWindow::queryRows(Connection &conn, const QueryCondition &condition)
{
    paged_.reset();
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
    chosenColumns_ = std::move(chosen->columns);
    if (!chosen->totals)
        return conn.query(chosen->query.sql, chosen->query.args);

    // The totals and the first page now; the rows after it as they are shown.
    auto paged = std::make_shared<Paged>();
    paged->totals = conn.query(chosen->totals->sql, chosen->totals->args);
    const int count = paged->totals.fieldIndex(u"RowCount");
    paged->count = paged->totals.recordCount() > 0 && count >= 0 ? int(paged->totals.toInt64(0, count)) : 0;
    RecordSet first;
    if (paged->count > 0)
        first = conn.query(chosen->query.sql + QStringLiteral(" LIMIT %1 OFFSET 0").arg(pageRows_), chosen->query.args);
    paged->rows = std::make_shared<PagedReportRows>(chosen->query, pageRows_, std::move(first));
    paged_ = std::move(paged);
    // The grid takes the rows from the pages (gridFilled), not from a record set.
    return RecordSet();
}

void ReportWindow::appendPagedRows()
{
    if (!paged_ || paged_->count <= 0)
        return;
    const RecordSet &first = paged_->rows->firstPage();
    GridFieldMap map;
    for (const ListColumn &c : gridColumns()) {
        const int gridCol = gridLayout().ColOf(c.code);
        const int field = first.fieldIndex(c.field);
        if (gridCol > 0 && field >= 0)
            map.bind(gridCol, field);
    }
    const int height = gridLayout().Settings.DataRowHeight;
    CxbbGrid->AppendRowSource(paged_->rows, paged_->count, map, height > 0 ? height : -1);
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
    appendPagedRows();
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
    Grid &g = *CxbbGrid;
    Decimal sum;
    if (paged_) {
        // Rows read by pages are summed by their statement, not cell by cell.
        const RecordSet &t = paged_->totals;
        for (const ListColumn &c : gridColumns())
            if (gridLayout().ColOf(c.code) == col) {
                if (const int f = t.fieldIndex(c.field); f >= 0 && t.recordCount() > 0)
                    sum = t.dec(0, f);
                break;
            }
    } else {
        // Summed in decimal: a column of amounts adds up to the cent however
        // many rows it has.
        for (int r = g.FixedRows(); r < total; ++r)
            if (const QString t = g.TextMatrix(r, col).trimmed(); !t.isEmpty())
                sum = sum + leadingDecimal(t);
    }
    g.setTextMatrix(total, col, sum.isZero() && column.Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

} // namespace ly
