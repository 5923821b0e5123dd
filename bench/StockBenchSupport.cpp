/*
 * Prepares the warehouse benchmarks' account set and operator, runs their prepared statements, and
 * counts how many updates of the materials' rows stayed on their page. Both counting functions
 * write to one process-wide map keyed by label, as total updates and those that stayed; printing
 * empties it.
 */
#include "StockBenchSupport.h"

#include "app/AdminSteps.h"
#include "core/AccountOptions.h"

#include <QSqlError>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace ly::bench {

// Pads to at least four digits: 7 gives M0007, while 12345 keeps all its digits as M12345.
QString stockMaterial(int n) { return QStringLiteral("M%1").arg(n, 4, 10, QLatin1Char('0')); }

void startStockAccountSet(Connection &c, const QString &warehouseName)
{
    c.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
              {QStringLiteral("001"), QStringLiteral("张仓管"), QString(2000, u'1')});
    ensureAccountingCalendar(c, 2026);
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' AND ItemCode = 'KF_Batch'"));
    c.insertRow(QStringLiteral("gy_warehouse"),
                {{QStringLiteral("WhCode"), QStringLiteral("01")}, {QStringLiteral("WhName"), warehouseName}});
    // Comes after the insert above, because the range takes in only warehouses that already exist.
    grantOperatorRange(c);
}

WarehouseContext stockOperator()
{
    WarehouseContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    // Must agree with the KF_Batch item startStockAccountSet sets to '1'; this context is filled
    // without reading the database.
    ctx.stockOptions[KF_Batch] = 1;
    return ctx;
}

Prepared::Prepared(const QSqlDatabase &db, const QString &sql) : q_(bareQuery(db))
{
    if (!q_.prepare(sql))
        throw std::runtime_error(q_.lastError().text().toStdString());
}

// Binds by position from 0. The result is the member query itself, so the next run replaces the
// rows a caller is still reading.
QSqlQuery &Prepared::run(const QVariantList &args)
{
    for (int i = 0; i < args.size(); ++i)
        q_.bindValue(i, args.at(i));
    if (!q_.exec())
        throw std::runtime_error((q_.lastError().text() + QStringLiteral(": ") + q_.lastQuery().left(200)).toStdString());
    return q_;
}

namespace {

std::map<std::string, std::pair<long long, long long>> &pageUpdates()
{
    static std::map<std::string, std::pair<long long, long long>> counts;
    return counts;
}

} // namespace

// Runs `post` only for a label not yet counted, and only on PostgreSQL.
void measureMaterialPageUpdates(Connection &c, const std::string &what, const std::function<void()> &post)
{
    if (!c.dialect().isPostgres() || pageUpdates().count(what))
        return;
    // The counts of this connection's earlier transactions wait to be handed
    // to the server and would be read as this one's: handed over first.
    c.query(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    // Never committed, so `post`'s rows are rolled back on leaving; the counters below cover the
    // current transaction and must be read before that.
    Transaction t(c);
    post();
    const RecordSet rs = c.query(QStringLiteral("SELECT pg_stat_get_xact_tuples_updated('gy_material'::regclass) AS u, "
                                                "pg_stat_get_xact_tuples_hot_updated('gy_material'::regclass) AS h"));
    pageUpdates()[what] = {rs.at(0, u"u").toLongLong(), rs.at(0, u"h").toLongLong()};
}

namespace {

// The materials' row updates committed so far and how many stayed on their
// page, as the server counts them once this connection has handed it its own.
std::pair<long long, long long> committedMaterialUpdates(Connection &c)
{
    c.query(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    const RecordSet rs = c.query(QStringLiteral("SELECT pg_stat_get_tuples_updated('gy_material'::regclass) AS u, "
                                                "pg_stat_get_tuples_hot_updated('gy_material'::regclass) AS h"));
    return {rs.at(0, u"u").toLongLong(), rs.at(0, u"h").toLongLong()};
}

} // namespace

// `run` must commit its own work to be counted. With counters at 1000 and 900 before and 1600 and
// 1450 after, the label gains 600 and 550.
void countMaterialPageUpdates(Connection &c, const std::string &what, const std::function<void()> &run)
{
    // `run` is the caller's measured work, so it is carried out even where nothing is counted.
    if (!c.dialect().isPostgres()) {
        run();
        return;
    }
    const auto before = committedMaterialUpdates(c);
    run();
    const auto after = committedMaterialUpdates(c);
    auto &n = pageUpdates()[what];
    n.first += after.first - before.first;
    n.second += after.second - before.second;
}

void printMaterialPageUpdates()
{
    for (const auto &[what, n] : pageUpdates())
        std::printf("pages %s: %lld of %lld updates of the materials' rows stayed on their page (no index entry written)\n",
                    what.c_str(), n.second, n.first);
    // Both benchmarks print at their end; each line once.
    pageUpdates().clear();
}

} // namespace ly::bench
