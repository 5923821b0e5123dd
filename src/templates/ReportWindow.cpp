#include "templates/ReportWindow.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "core/Session.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <QHash>
#include <QSet>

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
    // The condition labels stand on the title strip in a row of their own
    // under the title (the centred title would hide whatever stood beside
    // it), each value label at least wide enough for a date and growing with
    // a longer value so that it never runs into the next caption.
    if (!report_.conditionCaptions.isEmpty()) {
        int y = 0;
        if (QLayout *strip = Pic_Title->layout()) {
            QMargins m = strip->contentsMargins();
            y = m.top() + Lab_Title->sizeHint().height() + 2;
            m.setBottom(m.bottom() + QLabel().sizeHint().height() + 4);
            strip->setContentsMargins(m);
        }
        conditionRow_ = new QWidget(Pic_Title);
        conditionRow_->setObjectName(QStringLiteral("ConditionRow"));
        conditionRow_->move(twipsToPixels(120), y);
        auto *row = new QHBoxLayout(conditionRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (int i = 0; i < report_.conditionCaptions.size(); ++i) {
            auto *caption = new QLabel(report_.conditionCaptions.at(i), conditionRow_);
            caption->setObjectName(QStringLiteral("Lbl_Tslabel_%1").arg(i));
            auto *value = new QLabel(conditionRow_);
            value->setObjectName(QStringLiteral("Lbl_Xslabel_%1").arg(i));
            value->setMinimumWidth(twipsToPixels(1200));
            row->addWidget(caption);
            row->addWidget(value);
            row->addSpacing(twipsToPixels(100));
            Lbl_Tslabel.append(caption);
            Lbl_Xslabel.append(value);
        }
        conditionRow_->adjustSize();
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
    if (conditionRow_)
        conditionRow_->adjustSize();
    return c;
}

QStringList ReportWindow::totalsCaptionKeys() const
{
    const QStringList keys = QStringList{report_.totalsKey} + report_.moreTotalsKeys;
    if (!report_.totalsInFirstShown)
        return keys;
    for (const QString &key : keys)
        if (const int c = gridLayout().ColOf(key); c > 0 && !CxbbGrid->ColHidden(c))
            return {key};
    return {};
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
        // The first page stays; of the others those nearest the one asked for.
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

// The totals row of a result read by pages: "合计" in its caption columns
// and the sums, read on the session's connection when the row is first read.
class PagedTotalsRow : public GridRowSource {
public:
    PagedTotalsRow(std::optional<QueryCondition> query, QHash<int, QString> sumFields, QSet<int> zeroEmpty,
                   QSet<int> captions)
        : query_(std::move(query)), sumFields_(std::move(sumFields)), zeroEmpty_(std::move(zeroEmpty)),
          captions_(std::move(captions))
    {
    }
    // The grid column is the field.
    QString text(int, int col) const override
    {
        if (captions_.contains(col))
            return QStringLiteral("合计");
        const auto f = sumFields_.constFind(col);
        if (f == sumFields_.constEnd())
            return QString();
        Decimal sum;
        try {
            if (query_ && !totals_)
                totals_ = Session::current().DataConnect().query(query_->sql, query_->args);
            if (totals_ && totals_->recordCount() > 0)
                if (const int i = totals_->fieldIndex(*f); i >= 0)
                    sum = totals_->dec(0, i);
        } catch (const std::exception &) {
            return QString(); // asked again at the next paint
        }
        return sum.isZero() && zeroEmpty_.contains(col) ? QString() : sum.toString();
    }

private:
    std::optional<QueryCondition> query_;
    QHash<int, QString> sumFields_;
    QSet<int> zeroEmpty_;
    QSet<int> captions_;
    mutable std::optional<RecordSet> totals_;
};

} // namespace

struct ReportWindow::Paged {
    std::shared_ptr<PagedReportRows> rows;
    int count = 0;
    std::optional<QueryCondition> totals;
};

RecordSet ReportWindow::queryRows(Connection &conn, const QueryCondition &condition)
{
    std::optional<ReportStatement> chosen = chosenStatement(conn, condition);
    if (!chosen) {
        RecordSet rs = ListWindow::queryRows(conn, condition);
        paged_.reset();
        chosenColumns_.reset();
        return rs;
    }
    // Everything that can fail comes first: a refused statement leaves the
    // layout, the columns and the rows as they were.
    RecordSet rs;
    std::shared_ptr<Paged> paged;
    if (!chosen->count) {
        rs = conn.query(chosen->query.sql, chosen->query.args);
    } else {
        // The first page now, and the count when the rows go on beyond it;
        // the rows after it as they are shown.
        paged = std::make_shared<Paged>();
        RecordSet first =
            conn.query(chosen->query.sql + QStringLiteral(" LIMIT %1 OFFSET 0").arg(pageRows_), chosen->query.args);
        paged->count = first.recordCount();
        if (paged->count >= pageRows_) {
            const RecordSet count = conn.query(chosen->count->sql, chosen->count->args);
            paged->count = count.recordCount() > 0 && count.fieldCount() > 0 ? int(count.toInt64(0, 0)) : 0;
        }
        paged->rows = std::make_shared<PagedReportRows>(chosen->query, pageRows_, std::move(first));
        paged->totals = std::move(chosen->totals);
    }

    if (!chosen->gridCode.isEmpty() && chosen->gridCode != design().gridCode)
        relayoutGrid(chosen->gridCode);
    Grid &g = *CxbbGrid;
    for (const QString &key : chosen->hiddenKeys)
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, true);
    for (const QString &key : chosen->shownKeys)
        if (const int c = gridLayout().ColOf(key); c > 0)
            g.setColHidden(c, false);
    chosenColumns_ = std::move(chosen->columns);
    // A result read by pages: the grid takes its rows from the pages
    // (gridFilled), not from a record set.
    paged_ = std::move(paged);
    return rs;
}

void ReportWindow::appendPagedRows()
{
    if (!paged_ || paged_->count <= 0)
        return;
    const RecordSet &first = paged_->rows->firstPage();
    GridFieldMap map;
    // Column 0 holds each row's record id, as a list filled at once does:
    // the drill-down reads it.
    if (const int id = design().idField.isEmpty() ? -1 : first.fieldIndex(design().idField); id >= 0)
        map.bind(0, id);
    for (const ListColumn &c : gridColumns()) {
        const int gridCol = c.position > 0 ? c.position : gridLayout().ColOf(c.code);
        const int field = first.fieldIndex(c.field);
        if (gridCol > 0 && field >= 0)
            map.bind(gridCol, field);
    }
    const int height = gridLayout().Settings.DataRowHeight;
    CxbbGrid->AppendRowSource(paged_->rows, paged_->count, map, height > 0 ? height : -1);
}

void ReportWindow::appendPagedTotalsRow()
{
    Grid &g = *CxbbGrid;
    QHash<int, QString> sumFields;
    QSet<int> zeroEmpty, captions;
    GridFieldMap map;
    for (const QString &key : totalsCaptionKeys())
        if (const int c = gridLayout().ColOf(key); c > 0) {
            captions.insert(c);
            map.bind(c, c);
        }
    for (const ListColumn &lc : gridColumns()) {
        const int c = gridLayout().ColOf(lc.code);
        if (c < std::max(gridLayout().Settings.BeginCol, 0) || !gridLayout().col(c).Flags.ColSum_Flag ||
            captions.contains(c))
            continue;
        sumFields.insert(c, lc.field);
        if (gridLayout().col(c).Flags.Zero_Empty_Flag)
            zeroEmpty.insert(c);
        map.bind(c, c);
    }
    const int height = gridLayout().Settings.DataRowHeight;
    g.AppendRowSource(std::make_shared<PagedTotalsRow>(paged_->totals, std::move(sumFields), std::move(zeroEmpty),
                                                       std::move(captions)),
                      1, map, height > 0 ? height : -1);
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
    if (paged_) {
        appendPagedTotalsRow();
        return;
    }
    Grid &g = *CxbbGrid;
    const int row = g.AddItem();
    const int height = gridLayout().Settings.DataRowHeight;
    if (height > 0)
        g.setRowHeight(row, height);
    // A key the layout lacks is skipped: it never writes over column 0, the row id.
    for (const QString &key : totalsCaptionKeys())
        if (const int c = gridLayout().ColOf(key); c > 0)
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
    // Rows read by pages: their totals row holds the sums of their statement.
    if (paged_)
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
