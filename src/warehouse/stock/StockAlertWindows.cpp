/*
 * Runs the six stock alert windows, from building their design to filling their grid. Each
 * queryRows() fetches its hidden condition dialog, gives no rows when that dialog is missing, and
 * otherwise turns the dialog's conditions into a statement whose rows a cell writer converts into
 * key and text pairs. cellRows() then lays those pairs out under the window's numbered column
 * keys. The slow-moving window differs: it calls a procedure and filters the judged rows on the
 * client before writing cells. Columns that depend on the conditions are shown or hidden during
 * the same run, so the grid follows the last query.
 */
#include "warehouse/stock/StockAlertWindows.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/stock/StockAlertDialogs.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// Fills the design shared by the alerts. The caption is read as UTF-8 because it holds Chinese
// text, while the names and codes are plain ASCII. The query kind must equal the name under which
// the dialog is registered.
ReportWindowDesign alertReportDesign(const char *name, const char *caption, const char *gridCode, const char *reportCode,
                                     const char *queryKind, const QStringList &keys, bool warehouseLabel)
{
    ReportWindowDesign d;
    d.list.name = QString::fromLatin1(name);
    d.list.caption = QString::fromUtf8(caption);
    d.list.printTitle = d.list.caption;
    d.list.gridCode = QString::fromLatin1(gridCode);
    d.list.reportCode = QString::fromLatin1(reportCode);
    d.list.queryKind = QString::fromLatin1(queryKind);
    d.list.canOpen = false; // a double click opens nothing
    for (const QString &k : keys)
        d.list.columns.append({k, k});
    d.totalsRow = false;
    // One caption here goes with the single value that conditionLabelValues() returns for a window
    // with a warehouse field; change both together.
    if (warehouseLabel)
        d.conditionCaptions = {QStringLiteral("仓库:")};
    return d;
}

// Makes the column keys "001" to n, padded to three digits: 7 gives "001" to "007". The cell
// writers use the same spelling, so a change of width here would leave their cells without a
// column.
QStringList keysUpTo(int n)
{
    QStringList keys;
    for (int i = 1; i <= n; ++i)
        keys << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return keys;
}

} // namespace

// The key list is built twice because the base class is constructed before keys_ exists, so the
// design can't be made from the member. A warehouseField of 0 is a real field; only a negative
// number means that the strip names no warehouse.
StockAlertWindow::StockAlertWindow(const char *name, const char *caption, const char *gridCode, const char *reportCode,
                                   const char *queryKind, int keys, qint64 helpNumber, int warehouseField,
                                   QWidget *parent)
    : ReportWindow(
          alertReportDesign(name, caption, gridCode, reportCode, queryKind, keysUpTo(keys), warehouseField >= 0),
          parent),
      keys_(keysUpTo(keys)), warehouseField_(warehouseField)
{
    setHelpContext(this, helpNumber);
}

// Flattens the cells into one run of values, row after row, keys_.size() values to each row. The
// width must stay the same even for rows with fewer cells, or all later values would shift into
// wrong columns.
RecordSet StockAlertWindow::cellRows(const QVector<AlertCells> &rows) const
{
    QVector<QVariant> values;
    values.reserve(qsizetype(rows.size()) * keys_.size());
    for (const AlertCells &cells : rows) {
        QVector<QVariant> line(keys_.size());
        // Cells are placed by key, not by position. A key the window doesn't have is dropped, and
        // a key without a cell stays a null value: an over-stock row without a warehouse has no
        // "008", so the eighth value is null.
        for (const auto &[key, text] : cells)
            if (const qsizetype i = keys_.indexOf(key); i >= 0)
                line[i] = text;
        values += line;
    }
    return RecordSet(keys_, values);
}

// `cells` is called only inside this loop, once a row and in the order of the result, so the
// callers' lambdas may capture their locals by reference.
RecordSet StockAlertWindow::statementRows(Connection &conn, const AlertStatement &statement,
                                          const std::function<AlertCells(const RecordSet &, int)> &cells) const
{
    const RecordSet rs = conn.query(statement.sql, statement.args);
    QVector<AlertCells> rows;
    rows.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r)
        rows << cells(rs, r);
    return cellRows(rows);
}

// Reads the text the field shows, not its code. Without a dialog it still returns one empty value,
// to match the one caption.
QStringList StockAlertWindow::conditionLabelValues()
{
    if (warehouseField_ < 0)
        return ReportWindow::conditionLabelValues();
    QueryDialog *d = queryDialog();
    return {d ? d->text(warehouseField_) : QString()};
}

// A key that the grid layout doesn't hold is passed over without effect.
void StockAlertWindow::setColumnShown(const char16_t *key, bool shown)
{
    if (const int c = gridLayout().ColOf(key); c >= 0)
        CxbbGrid->setColHidden(c, !shown);
}

// --- safety stock ------------------------------------------------------------------

KF_AlertSafe::KF_AlertSafe(QWidget *parent)
    : StockAlertWindow("KF_AlertSafe", "安全库存预警", "kf_alertsafe", "kf_alertsafe", "KF_AlertSafeQuery", 7, 1218001,
                       KF_AlertSafeQuery::Warehouse, parent)
{
}

// The condition argument goes unnamed because the typed dialog holds everything the statement
// needs; the cast gives null when there is no dialog or it is of another type.
RecordSet KF_AlertSafe::queryRows(Connection &conn, const QueryCondition &)
{
    auto *d = alertDialog<KF_AlertSafeQuery>();
    if (!d)
        return {};
    return statementRows(conn, safeAlertStatement(conn.dialect(), d->conditions()), safeAlertCells);
}

// --- over-stock and minimum stock ---------------------------------------------------------

KF_AlertLimit::KF_AlertLimit(LimitAlertKind kind, QWidget *parent)
    : StockAlertWindow(kind == LimitAlertKind::Over ? "KF_AlertExceed" : "KF_AlertMin",
                       kind == LimitAlertKind::Over ? "超储预警" : "低储预警",
                       kind == LimitAlertKind::Over ? "kf_alertexceed" : "kf_alertmin",
                       kind == LimitAlertKind::Over ? "kf_alertexceed" : "kf_alertmin",
                       kind == LimitAlertKind::Over ? "KF_AlertExceedQuery" : "KF_AlertMinQuery", 8,
                       kind == LimitAlertKind::Over ? 1218002 : 1218003, KF_AlertLimitQuery::Warehouse, parent),
      kind_(kind)
{
}

RecordSet KF_AlertLimit::queryRows(Connection &conn, const QueryCondition &)
{
    // The cast is to the common base dialog, so it serves both the over-stock and the minimum
    // stock window.
    auto *d = alertDialog<KF_AlertLimitQuery>();
    if (!d)
        return {};
    // The conditions are read once, so that the column, the statement and the cells of one run all
    // work from the same values.
    const LimitAlertConditions c = d->conditions();
    const bool byWarehouse = !c.whCode.isEmpty();
    // The storage area belongs to a warehouse's rows only.
    setColumnShown(u"008", byWarehouse);
    return statementRows(conn, limitAlertStatement(conn.dialect(), kind_, c), [&](const RecordSet &rs, int r) {
        return limitAlertCells(kind_, rs, r, byWarehouse);
    });
}

// --- shelf life ----------------------------------------------------------------------------------

KF_AlertTime::KF_AlertTime(QWidget *parent)
    : StockAlertWindow("KF_AlertTime", "保质期预警", "kf_alerttime", "kf_alerttime", "KF_AlertTimeQuery", 11, 1218005,
                       -1, parent)
{
}

RecordSet KF_AlertTime::queryRows(Connection &conn, const QueryCondition &)
{
    auto *d = alertDialog<KF_AlertTimeQuery>();
    if (!d)
        return {};
    // The remaining days count from the session's business date, not from the computer's clock,
    // and one date serves all rows of the run.
    const QDate business = Session::current().ctx.Dat_BusinessDate;
    return statementRows(conn, shelfLifeStatement(conn.dialect(), d->conditions()),
                         [&](const RecordSet &rs, int r) { return shelfLifeCells(rs, r, business); });
}

// --- slow-moving stock -------------------------------------------------------------------------------

KF_AlertDzjy::KF_AlertDzjy(QWidget *parent)
    : StockAlertWindow("KF_AlertDzjy", "呆滞积压分析", "KF_alertdzjy", "kf_alertdzjy", "KF_AlertDzjyQuery", 12, 1218004,
                       -1, parent)
{
}

RecordSet KF_AlertDzjy::queryRows(Connection &conn, const QueryCondition &)
{
    auto *d = alertDialog<KF_AlertDzjyQuery>();
    if (!d)
        return {};
    // The judgement comes back to this connection alone: no table is shared
    // with other workstations.
    const RecordSet judged = conn.callProc(QStringLiteral("KF_SP_DZJY_Judge"), d->procedureArguments());
    // `kept` holds row numbers of `judged`, not copies, so the cells below must be read from
    // `judged` with those numbers.
    const QVector<int> kept = slowMovingRows(judged, d->conditions());
    QVector<AlertCells> rows;
    rows.reserve(kept.size());
    for (int r : kept)
        rows << slowMovingCells(judged, r);
    // The upper limit ("005") and the safety stock ("006") take turns: only the one the overstock
    // was measured against is shown. An empty result leaves both columns as they were.
    if (!rows.isEmpty()) {
        setColumnShown(u"005", !d->safetyBasis());
        setColumnShown(u"006", d->safetyBasis());
    }
    return cellRows(rows);
}

// --- stock age ------------------------------------------------------------------------------------------

KF_AlertWareage::KF_AlertWareage(QWidget *parent)
    : StockAlertWindow("KF_AlertWareage", "库龄分析", "kf_alertwareage", "kf_alertwareage", "KF_AlertWareageQuery", 11,
                       1218006, -1, parent)
{
}

RecordSet KF_AlertWareage::queryRows(Connection &conn, const QueryCondition &)
{
    auto *d = alertDialog<KF_AlertWareageQuery>();
    if (!d)
        return {};
    // The analysis date is no condition of the statement; it only sets the age that
    // stockAgeCells() works out for each row.
    const QDate analysis = d->analysisDate();
    return statementRows(conn, stockAgeStatement(conn.dialect(), d->conditions()),
                         [&](const RecordSet &rs, int r) { return stockAgeCells(rs, r, analysis); });
}

// The dialogs are registered along with the windows because each window's design refers to its
// dialog by kind name. The factories create a window only when called.
void registerStockAlertWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_AlertSafeKind, [] { return new KF_AlertSafe; }, Placement::Workspace);
    registry.registerKind(KF_AlertExceedKind, [] { return new KF_AlertExceed; }, Placement::Workspace);
    registry.registerKind(KF_AlertMinKind, [] { return new KF_AlertMin; }, Placement::Workspace);
    registry.registerKind(KF_AlertTimeKind, [] { return new KF_AlertTime; }, Placement::Workspace);
    registry.registerKind(KF_AlertDzjyKind, [] { return new KF_AlertDzjy; }, Placement::Workspace);
    registry.registerKind(KF_AlertWareageKind, [] { return new KF_AlertWareage; }, Placement::Workspace);
    registerStockAlertDialogs(registry);
}

} // namespace ly
