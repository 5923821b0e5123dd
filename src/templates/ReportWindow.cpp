#include "templates/ReportWindow.h"

#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "core/Session.h"
#include "widgets/Grid.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <QHash>
#include <QSet>

#include <algorithm>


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
    : ListWindow(readOnly(design.list), parent), report_(std::move(design)), reading_(new ResultReading(this))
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

int ReportWindow::firstSliceRows() const
{
    // The rows a screen of the grid holds, counted on the window (the screen
    // before it is shown) at the row height a grid layout has unless it says
    // otherwise: a run's layout is chosen only once its first rows are in,
    // and a first slice larger than what shows would only delay them.
    constexpr int kLayoutRowTwips = 300;
    int height = isVisible() ? this->height() : 0;
    if (height <= 0)
        if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
            height = screen->availableGeometry().height();
    const int row = std::max(1, twipsToPixels(kLayoutRowTwips, this));
    return std::clamp(height / row + 1, 1, sliceRows_);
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

RecordSet ReportWindow::queryRows(Connection &conn, const QueryCondition &condition)
{
    if (!opening_)
        return ListWindow::queryRows(conn, condition);
    std::optional<ReportStatement> chosen = chosenStatement(conn, condition);
    // Everything that can fail comes first: a refused statement leaves the
    // layout, the columns and the rows as they were.
    if (!chosen) {
        const ListWindowDesign &d = design();
        opening_->open(listSelect() + condition.sql +
                           (d.order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + d.order),
                       condition.args);
    } else if (!chosen->pieces.isEmpty()) {
        QVector<ReadPiece> pieces;
        for (const QueryCondition &p : std::as_const(chosen->pieces))
            pieces.append({p.sql, p.args});
        opening_->open(std::move(pieces), chosen->totalOrder);
    } else {
        opening_->open(chosen->query.sql, chosen->query.args, chosen->totalOrder);
    }
    RecordSet first = opening_->next(firstSliceRows());
    streamed_ = true;
    if (!chosen) {
        chosenColumns_.reset();
        return first;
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
    return first;
}

void ReportWindow::showQuery(Connection &, const QueryCondition &condition)
{
    // A run that fails at once leaves the last one, if that was whole.
    const bool partial = reading_->reading();
    // Its connection serves the next snapshot.
    reading_->stop();
    try {
        reading_->start(
            std::make_unique<SnapshotRead>(Session::current().env),
            [this, condition, first = true](SnapshotRead &read) mutable {
                if (!first)
                    return showNextSlice(read);
                first = false;
                return showFirstSlice(read, condition);
            },
            [this] { dropRun(); });
    } catch (...) {
        if (partial)
            dropRun();
        throw;
    }
}

bool ReportWindow::showFirstSlice(SnapshotRead &read, const QueryCondition &condition)
{
    // queryRows opens its statement on this snapshot.
    opening_ = &read;
    struct Opened {
        SnapshotRead *&opening;
        ~Opened() { opening = nullptr; }
    } opened{opening_};
    streamed_ = false;
    const RecordSet rs = [&] {
        const ReadsWithinRange ranged(read.connection(), readRange());
        return queryRows(read.connection(), condition);
    }();
    opening_ = nullptr;

    Grid &g = *CxbbGrid;
    g.setRows(g.FixedRows());
    sums_.clear();
    currencies_.clear();
    complete_ = false;
    appendSlice(rs);
    if (streamed_ && !read.atEnd())
        return false;
    complete_ = true;
    gridFilled();
    return true;
}

bool ReportWindow::showNextSlice(SnapshotRead &read)
{
    const RecordSet rs = read.next(sliceRows_);
    appendSlice(rs);
    if (!read.atEnd())
        return false;
    complete_ = true;
    gridFilled();
    return true;
}

void ReportWindow::appendSlice(const RecordSet &rs)
{
    if (rs.recordCount() <= 0)
        return;
    fillGrid(rs);
    if (!report_.totalsRow)
        return;
    // The totals row sums the cells as they show: a number kept as a number,
    // the leading number of a text, nothing for a blank cell.
    const int begin = std::max(gridLayout().Settings.BeginCol, 0);
    for (const ListColumn &c : gridColumns()) {
        const int col = c.position > 0 ? c.position : gridLayout().ColOf(c.code);
        const int field = rs.fieldIndex(c.field);
        if (col < begin || field < 0 || !gridLayout().col(col).Flags.ColSum_Flag)
            continue;
        Decimal &sum = sums_[col];
        const int currencyField = c.currencyField.isEmpty() ? -1 : rs.fieldIndex(c.currencyField);
        for (int r = 0; r < rs.recordCount(); ++r) {
            const QVariant &v = rs.at(r, field);
            if (!v.isValid() || v.isNull())
                continue;
            if (!c.currencyField.isEmpty())
                addedInCurrency(col, currencyField < 0 ? std::nullopt
                                                       : std::optional<QString>(rs.text(r, currencyField).trimmed()));
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                sum += Decimal::fromVariant(v);
                break;
            case QMetaType::QString:
                // A number as its text (PostgreSQL's numerics) is the number
                // the cell shows; any other text counts its leading number.
                if (const std::optional<Decimal> d = Decimal::parse(*static_cast<const QString *>(v.constData())))
                    sum += *d;
                else
                    sum += leadingDecimal(rs.text(r, field).trimmed());
                break;
            default:
                if (const QString t = rs.text(r, field).trimmed(); !t.isEmpty())
                    sum += leadingDecimal(t);
            }
        }
    }
}

void ReportWindow::addedInCurrency(int col, const std::optional<QString> &currency)
{
    const std::optional<QString> folded = currency ? std::optional<QString>(currency->toCaseFolded()) : std::nullopt;
    const auto seen = currencies_.constFind(col);
    if (seen == currencies_.constEnd())
        currencies_.insert(col, folded);
    else if (*seen != folded)
        currencies_[col] = std::nullopt;
}

bool ReportWindow::totalOfOneCurrency(int col) const
{
    const auto seen = currencies_.constFind(col);
    return seen == currencies_.constEnd() || seen->has_value();
}

void ReportWindow::dropRun()
{
    // Never part of a result shown as the whole of it.
    Grid &g = *CxbbGrid;
    g.setRows(g.FixedRows());
    sums_.clear();
    currencies_.clear();
    complete_ = true;
}

bool ReportWindow::readingResult() const { return reading_->reading(); }

void ReportWindow::waitForResult()
{
    GridRedrawOff off(*CxbbGrid);
    reading_->drain();
}

void ReportWindow::PrintList(bool preview)
{
    waitForResult();
    ListWindow::PrintList(preview);
}

void ReportWindow::closeEvent(QCloseEvent *event)
{
    reading_->stop();
    ListWindow::closeEvent(event);
}

const QVector<ListColumn> &ReportWindow::gridColumns() const
{
    return chosenColumns_ ? *chosenColumns_ : ListWindow::gridColumns();
}

int ReportWindow::totalsRow() const
{
    const Grid &g = *CxbbGrid;
    return report_.totalsRow && complete_ && g.Rows() > g.FixedRows() ? g.Rows() - 1 : -1;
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
    // A key the layout lacks is skipped: it never writes over column 0, the row id.
    QSet<int> captions;
    for (const QString &key : totalsCaptionKeys())
        if (const int c = gridLayout().ColOf(key); c > 0) {
            g.setTextMatrix(row, c, QStringLiteral("合计"));
            captions.insert(c);
        }
    for (int c = std::max(gridLayout().Settings.BeginCol, 0); c < g.Cols(); ++c) {
        const GridColumn &column = gridLayout().col(c);
        if (!column.Flags.ColSum_Flag || captions.contains(c))
            continue;
        const Decimal sum = sums_.value(c);
        const bool blank = !totalOfOneCurrency(c) || (sum.isZero() && column.Flags.Zero_Empty_Flag);
        g.setTextMatrix(row, c, blank ? QString() : sum.toString());
    }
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
    if (!totalOfOneCurrency(col)) {
        g.setTextMatrix(total, col, QString());
        return;
    }
    Decimal sum;
    for (int r = g.FixedRows(); r < total; ++r)
        if (const QString t = g.TextMatrix(r, col).trimmed(); !t.isEmpty())
            sum = sum + leadingDecimal(t);
    g.setTextMatrix(total, col, sum.isZero() && column.Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

} // namespace ly
