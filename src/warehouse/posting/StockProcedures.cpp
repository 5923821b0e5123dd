#include "warehouse/posting/StockProcedures.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/closing/OpeningProcedures.h"
#include "warehouse/stock/StockAlerts.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseLookups.h"

#include <map>
#include <optional>
#include <tuple>

namespace ly {

namespace {

struct StockTotal {
    QString warehouse, area, material, batch; // as first met
    Decimal quantity;
};

// Codes compare without regard to case in the database; so do the keys here.
using TotalKey = std::tuple<QString, QString, QString, QString>;

void addTotals(std::map<TotalKey, StockTotal> &totals, const RecordSet &rs)
{
    for (int i = 0; i < rs.recordCount(); ++i) {
        StockTotal t{RecordSet::variantText(rs.at(i, u"WhCode")).trimmed(),
                     RecordSet::variantText(rs.at(i, u"MArea")).trimmed(),
                     RecordSet::variantText(rs.at(i, u"MNumber")).trimmed(),
                     RecordSet::variantText(rs.at(i, u"BatchNum")).trimmed(),
                     RecordSet::variantDecimal(rs.at(i, u"Quan"))};
        const TotalKey key{t.warehouse.toLower(), t.area.toLower(), t.material.toLower(), t.batch.toLower()};
        auto it = totals.find(key);
        if (it == totals.end())
            totals.emplace(key, t);
        else
            it->second.quantity += t.quantity;
    }
}

} // namespace

RecordSet KF_SP_ModiNowQuan(Connection &conn, const QVariantList &args)
{
    if (!args.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("KF_SP_ModiNowQuan takes no arguments"));

    const QStringList &in = stockReceiptBillCodes();
    const QStringList &out = stockIssueBillCodes();
    QVariantList docArgs;
    for (const QString &c : in)
        docArgs << c;
    for (const QString &c : in + out)
        docArgs << c;

    // A caller without a transaction gets one: the recount is never half
    // written. No posting moves stock while it is recounted: one that began
    // earlier is waited for (and then counted), one that begins later waits
    // for the rebuild. SQLite holds the write lock from BEGIN IMMEDIATE.
    std::optional<Transaction> own;
    if (!conn.inTransaction())
        own.emplace(conn);
    if (conn.dialect().isPostgres())
        conn.execute(QStringLiteral("LOCK TABLE Kf_NowQuan IN EXCLUSIVE MODE"));

    std::map<TotalKey, StockTotal> totals;
    addTotals(totals,
              conn.query(QStringLiteral("SELECT m.WhCode, COALESCE(s.MArea, '') AS MArea, s.MNumber, s.BatchNum, "
                                        "%1 AS Quan "
                                        "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                        "WHERE m.BillCode IN %2 AND m.WhCode IS NOT NULL "
                                        "GROUP BY m.WhCode, COALESCE(s.MArea, ''), s.MNumber, s.BatchNum")
                             .arg(conn.dialect().sum(QStringLiteral("CASE WHEN m.BillCode IN ") +
                                                         Dialect::inList(int(in.size())) +
                                                         QStringLiteral(" THEN s.FactReceiptQuan ELSE -s.FactIssueQuan END"),
                                                     Dialect::kQuantityScale),
                                  Dialect::inList(int(in.size() + out.size()))),
                         docArgs));
    // Opening stock is in stock only from the initialisation's completion on.
    if (stockInitialisationDone(conn)) {
        addTotals(totals,
                  conn.query(QStringLiteral("SELECT m.WhCode, COALESCE(s.MArea, '') AS MArea, s.MNumber, s.BatchNum, "
                                            "%1 AS Quan "
                                            "FROM Kf_StartSub s JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId "
                                            "WHERE m.WhCode IS NOT NULL "
                                            "GROUP BY m.WhCode, COALESCE(s.MArea, ''), s.MNumber, s.BatchNum")
                                 .arg(conn.dialect().sum(QStringLiteral("s.Quan"), Dialect::kQuantityScale))));
    }

    // Rows stay (they carry the warehouse's limits); those no document
    // reaches end at 0.
    conn.execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = 0"));
    const QString upsert = conn.dialect().upsert(
        QStringLiteral("Kf_NowQuan"),
        {QStringLiteral("WhCode"), QStringLiteral("MArea"), QStringLiteral("MNumber"), QStringLiteral("BatchNum"),
         QStringLiteral("EndQuan")},
        {QStringLiteral("WhCode"), QStringLiteral("MNumber"), QStringLiteral("MArea"), QStringLiteral("BatchNum")});
    // The column rules store a missing key part as '' and round the quantity.
    for (const auto &[key, t] : totals)
        conn.execute(upsert, {t.warehouse, t.area, t.material, t.batch, QVariant::fromValue(t.quantity)});

    // Stored as the decimal the places add up to, as every posting leaves it.
    conn.execute(QStringLiteral("UPDATE gy_material SET NowStorage = ") +
                 conn.dialect().round(QStringLiteral("COALESCE((SELECT ") +
                                          conn.dialect().sum(QStringLiteral("q.EndQuan"), Dialect::kQuantityScale) +
                                          QStringLiteral(" FROM Kf_NowQuan q WHERE q.MNumber = gy_material.MNumber), 0)"),
                                      Dialect::kQuantityScale));
    if (own)
        own->commit();
    return RecordSet();
}

void registerWarehouseProcedures()
{
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_ModiNowQuan"), &KF_SP_ModiNowQuan);
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_DZJY_Judge"), &KF_SP_DZJY_Judge);
    registerStockPostingProcedures();
    registerMonthEndCloseProcedures();
    registerOpeningProcedures();
    registerWarehouseLookupContexts();
}

} // namespace ly
