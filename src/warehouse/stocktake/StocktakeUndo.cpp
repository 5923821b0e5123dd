// A posting undone: the gain and loss documents' postings reversed and the
// documents deleted.
#include "warehouse/stocktake/Stocktake.h"

#include "core/DocumentFailure.h"
#include "core/OperatorRange.h"
#include "db/Connection.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/stocktake/StocktakeGuards.h"

#include <set>

namespace ly {

using namespace stocktake;

BillOutcome StocktakeStore::undo(long long id)
{
    const auto failed = [](const std::exception &e) {
        if (const auto *shortage = dynamic_cast<const StockShortage *>(&e))
            return BillOutcome::refused(shortage->message());
        return BillOutcome::refused(framedFailureMessage(
            e, QStringLiteral("恢复记帐过程中出现{%1}错误,程序自动恢复到以前状态!"), QStringLiteral("stocktake undo")));
    };
    return warehouseStateAction(conn_, kStocktakeRightPost, ctx_.operatorCode, failed,
                                [&](Transaction &t) -> BillOutcome {
        // Its own period and those of the documents it posted, read and
        // guarded before the stocktake and those documents are locked (the
        // stocktake's lock then keeps them as they were read). A closed
        // period of the documents is told as their close.
        const StocktakeFirstRead first = readStocktakeFirst(conn_, id);
        QVariantList docs;
        for (long long d : std::set<long long>{first.gainId, first.lossId})
            if (d != 0)
                docs << d;
        StockPeriods postedIn;
        if (!docs.isEmpty()) {
            const RecordSet posted = conn_.query(QStringLiteral("SELECT kjYear, Period FROM Gy_InOutMain WHERE InOutMainID IN %1")
                                                     .arg(Dialect::inList(int(docs.size()))),
                                                 docs);
            for (int r = 0; r < posted.recordCount(); ++r)
                postedIn.insert({int(posted.toInt64(r, 0)), int(posted.toInt64(r, 1))});
        }
        std::pair<int, int> refusedIn;
        BillOutcome guarded = BillOutcome::done();
        if (first.booking.found)
            if (BillOutcome o = guardPeriods(conn_, withOwnPeriod(conn_, first.booking, postedIn),
                                             first.booking.warehouse, &refusedIn);
                !o)
                guarded = postedIn.count(refusedIn) ? BillOutcome::refused(kStocktakeUndoClosed) : o;
        const LockedStocktake s = lockStocktake(conn_, id, ctx_.operatorCode);
        if (!s.found)
            return BillOutcome::told(kStocktakeVanished);
        requireSameStocktake(first, s);
        if (BillOutcome o = rangeVerdict(s); !o)
            return o;
        if (!s.posted)
            return BillOutcome::told(kStocktakeNotPosted);
        if (!guarded)
            return guarded;
        // The generated documents locked in id order; a closed or costed
        // one keeps the posting. A storekeeper's audit of one does not: it
        // goes with the documents.
        StoredDocument stored;
        stored.found = true;
        stored.warehouse = s.warehouse;
        if (!docs.isEmpty()) {
            const RecordSet heads = conn_.query(QStringLiteral("SELECT InOutMainID, WhCode, CheckFlag, ChalkitupMan "
                                                               "FROM Gy_InOutMain WHERE InOutMainID IN %1 "
                                                               "ORDER BY InOutMainID")
                                                        .arg(Dialect::inList(int(docs.size()))) +
                                                    conn_.dialect().forUpdate(),
                                                docs);
            for (int r = 0; r < heads.recordCount(); ++r) {
                if (heads.toInt64(r, 2) != 0 || !heads.text(r, 3).trimmed().isEmpty())
                    return BillOutcome::refused(kStocktakeUndoClosed);
                stored.warehouse = heads.text(r, 1).trimmed();
            }

            // What the documents moved, from their stored lines: a gain
            // line back out of stock, a loss line back in (a negative
            // receipt line given back to its batch's sources).
            RecordSet rs = conn_.query(QStringLiteral("SELECT InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                                      "FactReceiptQuan, FactIssueQuan FROM Gy_InoutSub WHERE "
                                                      "InOutMainID IN %1 ORDER BY InOutMainID, InOutSubID")
                                           .arg(Dialect::inList(int(docs.size()))),
                                       docs);
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const bool gain = rs.toInt64(u"InOutMainID") == s.gainId;
                const int no = rs.toInt(u"InOutSubID");
                stored.lines.append(StockLine{gain ? no : -no, rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"),
                                              rs.trimmed(u"BatchNum"),
                                              gain ? rs.dec(u"FactReceiptQuan") : -rs.dec(u"FactIssueQuan"), 0});
            }
        }
        StockPosting posting(conn_, PostingRule{StockFlow::Receipt, {}});
        lockWarehouse(conn_, stored.warehouse);
        posting.lockPlaces(stored.warehouse, stored.lines);
        posting.lockMaterials(stored.lines);
        posting.lockBatchSources(stored.warehouse, stored.lines);
        // A gained batch issued onward keeps the posting: the gain lines
        // are locked after the batch sources, as an issue takes them.
        if (s.gainId != 0) {
            const RecordSet gained = conn_.query(QStringLiteral("SELECT InOutSubID, AddupIssueQuan FROM Gy_InoutSub "
                                                                "WHERE InOutMainID = ? ORDER BY InOutSubID") +
                                                     conn_.dialect().forUpdate(),
                                                 {s.gainId});
            for (int r = 0; r < gained.recordCount(); ++r)
                if (!gained.dec(r, 1).isZero())
                    return BillOutcome::refused(kStocktakeBatchIssued);
        }

        conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET InMainId = NULL, OutMainId = NULL, ChalkitupMan = '', "
                                     "actstate = 0, investate = 'N', RowVer = RowVer + 1 WHERE InventoryMainId = ?"),
                      {id});
        posting.reverse(s.gainId, stored, StockPosting::Write::Now);
        for (const QVariant &d : docs)
            deleteWarehouseDocument(conn_, d.toLongLong());
        liftFreeze(conn_, s.warehouse, id);
        t.commit();
        return BillOutcome::done(kStocktakeUndoDone);
    });
}

} // namespace ly
