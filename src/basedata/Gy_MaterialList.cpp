// The material file's list: what it selects and counts, read whole or by
// pages, its rows and its print.
#include "basedata/Gy_Material.h"

#include "templates/CodeTableParts.h"
#include "templates/QueryDialog.h"
#include "widgets/Grid.h"
#include "widgets/PagedGridRows.h"
#include "core/CodeLookup.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QApplication>

namespace ly {

namespace {

// The list shows these columns of Gy_V_material; prices of 0 as empty cells.
const QString kListColumns = QStringLiteral(
    "MNumber, MName, model, primaryunitname, purunitname, saleunitname, caizhi, pursortname, invsortname, "
    "whname, NULLIF(planprice, 0) AS planprice, NULLIF(consultcost, 0) AS consultcost, "
    "NULLIF(consultprice, 0) AS consultprice, NULLIF(lowprice, 0) AS lowprice, abcsort, stopflag");

struct ListColumn {
    const char *key;
    const char16_t *column;
    bool emptyZero;
};
const ListColumn kList[] = {
    {"001", u"MNumber", false},       {"002", u"MName", false},         {"003", u"model", false},
    {"004", u"primaryunitname", false}, {"005", u"purunitname", false}, {"006", u"saleunitname", false},
    {"007", u"caizhi", false},        {"008", u"pursortname", false},   {"009", u"invsortname", false},
    {"010", u"whname", false},        {"011", u"planprice", true},      {"012", u"consultcost", true},
    {"013", u"consultprice", true},   {"014", u"lowprice", true},       {"015", u"abcsort", false},
    {"016", u"stopflag", false},
};

} // namespace

// --- the list -----------------------------------------------------------------------------

void Gy_Material::LoadRecords(const QueryCondition &condition)
{
    showList(condition, false);
}

void Gy_Material::showList(const QueryCondition &condition, bool classList)
{
    ListCondition = condition;
    Grid &g = *CzxsGrid;
    GridRedrawOff redraw(g);
    delete pagedRows_;
    pagedRows_ = nullptr;
    g.setRows(g.FixedRows());
    Connection &conn = Session::current().DataConnect();
    const QString select = QStringLiteral("SELECT ") + kListColumns + QStringLiteral(" FROM Gy_V_material");
    const QString order = QStringLiteral(" ORDER BY MNumber");
    // The fields of the list, asked once a window.
    if (listShape_.fieldCount() == 0)
        listShape_ = conn.query(select + Dialect::limit(0));
    QVector<LookupColumn> columns;
    for (int f = 0; f < listShape_.fieldCount(); ++f)
        columns << LookupColumn{.key = listShape_.fieldName(f), .field = listShape_.fieldName(f)};
    // The view keeps one row per material and every condition of this window
    // is on the material's own columns, so the table alone counts the list:
    // the whole table, or a class's range on its (invsortcode, MNumber) index.
    int count = -1;
    QueryCondition listCondition = condition;
    if (classList && condition.args.size() == 2 && !conn.dialect().isPostgres()) {
        // A class by its code range (lowest, past the highest), on SQLite.
        // Its pages would take the class's range on its index and sort the
        // whole class for every page: a long class is read in code order
        // instead, between its first and last code, with the class term kept
        // off that index (a unary plus keeps the column's collation), so that
        // a page walks the code order until it holds enough rows of the
        // class. (PostgreSQL's planner walks so by itself.) The ends come
        // with the count, from the first and last code of each class code
        // within the range, one index probe each (the class codes met by
        // stepping from one to the next on the index): ends taken over the
        // whole range would compare every code of it.
        const QVariant lo = condition.args.at(0), hi = condition.args.at(1);
        const RecordSet n = conn.query(
            QStringLiteral("WITH RECURSIVE c(v) AS ("
                           "SELECT MIN(invsortcode) FROM gy_material WHERE invsortcode >= ? AND invsortcode < ? "
                           "UNION ALL SELECT (SELECT MIN(invsortcode) FROM gy_material WHERE invsortcode > c.v AND invsortcode < ?) "
                           "FROM c WHERE c.v IS NOT NULL) "
                           "SELECT (SELECT COUNT(*) FROM gy_material WHERE invsortcode >= ? AND invsortcode < ?), "
                           "MIN(e.lo_code), MAX(e.hi_code) FROM ("
                           "SELECT (SELECT MIN(MNumber) FROM gy_material WHERE invsortcode = c.v) AS lo_code, "
                           "(SELECT MAX(MNumber) FROM gy_material WHERE invsortcode = c.v) AS hi_code "
                           "FROM c WHERE c.v IS NOT NULL) e"),
            {lo, hi, hi, lo, hi});
        count = int(n.toInt64(0, 0));
        if (count > pagedListFrom) {
            QueryCondition walk = condition;
            walk.sql.replace(QStringLiteral("invsortcode"), QStringLiteral("+invsortcode"));
            listCondition = andConditions(walk, {QStringLiteral("MNumber >= ? AND MNumber <= ?"), {n.at(0, 1), n.at(0, 2)}});
        }
    } else if (condition.isEmpty() || classList) {
        count = int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_material") + whereClause(condition), condition.args)
                        .toLongLong());
    }
    const QString sql = select + whereClause(listCondition) + order;
    // A condition of the query dialog mostly keeps a few rows that no index
    // finds: they are read up to one row past the limit, the whole list when
    // there are no more, rather than counted and then read.
    if (count < 0) {
        const RecordSet head = conn.query(sql + Dialect::limit(pagedListFrom + 1), listCondition.args);
        if (head.recordCount() <= pagedListFrom) {
            if (head.recordCount() > 0)
                g.AppendRecordSet(head, gridLayout_.fieldMap(head), gridLayout_.Settings.DataRowHeight);
            return;
        }
    }
    // A long list fills the first screen at once and the rest as it scrolls:
    // its rows come by pages, in the same order and with the same texts.
    auto list = std::make_shared<LookupList>();
    list->setPageLoadHooks([] { QApplication::setOverrideCursor(Qt::WaitCursor); },
                           [] { QApplication::restoreOverrideCursor(); });
    if (list->openPaged(conn, BoundQuery{sql, listCondition.args}, columns, QStringLiteral("MNumber"),
                        QStringLiteral("MName"), pagedListFrom, listPageRows, true, count)) {
        pagedRows_ = new PagedGridRows(g, list, gridLayout_.fieldMap(listShape_), gridLayout_.Settings.DataRowHeight);
        pagedRows_->show();
        return;
    }
    const RecordSet rs = conn.query(sql, listCondition.args);
    if (rs.recordCount() > 0)
        g.AppendRecordSet(rs, gridLayout_.fieldMap(rs), gridLayout_.Settings.DataRowHeight);
}

QString Gy_Material::listColumns()
{
    return kListColumns;
}

void Gy_Material::FillGridRows(const RecordSet &rs, int row)
{
    for (const ListColumn &c : kList) {
        const int col = gridLayout_.ColOf(QString::fromLatin1(c.key));
        if (col < 0 || !rs.hasField(c.column))
            continue;
        QString text = rs.trimmed(c.column);
        if (c.emptyZero) {
            const Decimal d = rs.dec(c.column);
            text = d.isZero() ? QString() : d.toString();
        }
        CzxsGrid->setTextMatrix(row, col, text);
    }
}

bool Gy_Material::isDataRow() const
{
    return isListDataRow(*CzxsGrid);
}

QString Gy_Material::currentCode() const
{
    return listRowCode(*CzxsGrid, gridLayout_);
}

void Gy_Material::PrintList(bool preview)
{
    printRecordList(*CzxsGrid, pageSetup_, ReportTitle, preview, this);
}

} // namespace ly
