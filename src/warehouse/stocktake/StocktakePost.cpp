// A stocktake's posting: the gain and loss documents written and posted.
#include "warehouse/stocktake/Stocktake.h"

#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "core/OperatorRange.h"
#include "core/PeriodGuard.h"
#include "core/Rights.h"
#include "basedata/BaseRecords.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/stocktake/StocktakeGuards.h"
#include "warehouse/stocktake/StocktakeParts.h"

#include <optional>
#include <utility>
#include <vector>

namespace ly {

using namespace stocktake;

namespace {

// From this many places on, a count reads the warehouse's stock rows at once.
constexpr int kWholeWarehousePlaces = 300;

// The lines as the posting moves them: a gain line into stock, a loss line
// out of it as a negative receipt line (which draws on its batch's source
// lines as an issue does). Gain lines are numbered as in the gain document,
// loss lines by the negated number of theirs, lines without difference 0.
struct PostedLines {
    QVector<StockLine> all;     // every line, for the locks and the book check
    QVector<StockLine> changed; // the gain and loss lines
    int gains = 0, losses = 0;
};

// The gain (or loss) document's lines copied from the stocktake's stored
// lines by one insert-select, whatever the count's length: each line whose
// difference has that sign, numbered in line order as the posting numbers
// them, its quantity the difference and the loss document's amounts what was
// lost (positive); no area and no batch are NULL there, as the column rules
// make an empty code of a one-row insert.
void writePostedLines(Connection &conn, long long documentId, long long stocktakeId, bool gain)
{
    const Dialect &d = conn.dialect();
    const QString difference = d.round(QStringLiteral("QuanInve - AccQuan"), kQuantityScale);
    const QString lost = d.round(QStringLiteral("AccQuan - QuanInve"), kQuantityScale);
    const QString quantities = gain ? QStringLiteral("%1, %1, 0, 0").arg(difference)
                                    : QStringLiteral("0, 0, %1, %1").arg(lost);
    const QString money = gain ? QStringLiteral("EMoney, 0") : QStringLiteral("0, ABS(EMoney)");
    conn.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, MArea, BatchNum, "
                                "QuanReceipt, FactReceiptQuan, QuanIssue, FactIssueQuan, Price, EMoney, IssueMoney, "
                                "PlanPrice, PlanMoney) "
                                "SELECT ?, ROW_NUMBER() OVER (ORDER BY InventorySubId), MNumber, NULLIF(MArea, ''), "
                                "NULLIF(BatchNum, ''), "
                                "%1, Price, %2, PlanPrice, ABS(PlanMoney) FROM Kf_InventorySub "
                                "WHERE InventoryMainId = ? AND %3 %4 0")
                     .arg(quantities, money, difference, gain ? QStringLiteral(">") : QStringLiteral("<")),
                 {documentId, stocktakeId});
}

// The period posted into: the first stock period of the accounting year the
// warehouse has not closed, when it holds the business date.
std::optional<std::pair<int, int>> postingPeriod(Connection &conn, int accountingYear, const QDate &date)
{
    const RecordSet open = conn.query(QStringLiteral("SELECT KjYear, Period, qsrq, zzrq FROM gy_kjrlb WHERE KjYear = ? "
                                                     "AND kfjzbz = 0 ORDER BY Period"),
                                      {accountingYear});
    if (open.eof() || !(open.date(u"qsrq") <= date && date <= open.date(u"zzrq")))
        return std::nullopt;
    return std::pair{open.toInt(u"KjYear"), open.toInt(u"Period")};
}

// The guard first: activated, not posted, decided by the update; when it
// takes no row, the stored header tells why.
BillOutcome claimForPosting(Connection &conn, long long id, const DocumentBooking &first)
{
    if (conn.execute(QStringLiteral("UPDATE Kf_InventoryMain SET RowVer = RowVer + 1 WHERE InventoryMainId = ? "
                                    "AND actstate = 1 AND ChalkitupMan = ''"),
                     {id}) == 1)
        return BillOutcome::done();
    const RecordSet rs = conn.query(QStringLiteral("SELECT ChalkitupMan FROM Kf_InventoryMain "
                                                   "WHERE InventoryMainId = ?"),
                                    {id});
    if (rs.eof())
        return BillOutcome::told(kStocktakeVanished);
    if (!first.inOperatorRange)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(kStocktakeAlreadyPosted);
    return BillOutcome::told(kStocktakeNotActivated);
}

struct CountedLine {
    StockLine stock;
    Decimal book, difference;
};

struct CountedLines {
    std::vector<CountedLine> lines;
    PostedLines posted;
};

CountedLines readCountedLines(Connection &conn, long long id)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT InventorySubId, MNumber, MArea, BatchNum, AccQuan, QuanInve "
                                             "FROM Kf_InventorySub WHERE InventoryMainId = ? "
                                             "ORDER BY InventorySubId"),
                              {id});
    CountedLines counted;
    counted.lines.reserve(rs.recordCount());
    PostedLines &posted = counted.posted;
    for (int r = 0; r < rs.recordCount(); ++r) {
        // InventorySubId, MNumber, MArea, BatchNum, AccQuan, QuanInve
        CountedLine l;
        l.book = rs.dec(r, 4);
        l.difference = (rs.dec(r, 5) - l.book).rounded(kQuantityScale);
        const int no = l.difference.sign() > 0 ? ++posted.gains : (l.difference.sign() < 0 ? -++posted.losses : 0);
        l.stock = StockLine{no, rs.text(r, 1).trimmed(), rs.text(r, 2).trimmed(), rs.text(r, 3).trimmed(),
                            l.difference, 0};
        posted.all.append(l.stock);
        if (no != 0)
            posted.changed.append(l.stock);
        counted.lines.push_back(l);
    }
    return counted;
}

// Every place counted locked in key order, then the materials and the batch
// sources the losses draw on; the book quantities checked against what the
// places hold now.
BillOutcome lockCountedPlaces(StockPosting &posting, const QString &wh, const CountedLines &counted)
{
    // A count of many places reads the warehouse's stock rows at once.
    if (counted.posted.all.size() >= kWholeWarehousePlaces)
        posting.lockWarehousePlaces(wh);
    posting.lockPlaces(wh, counted.posted.all);
    posting.lockMaterials(counted.posted.changed);
    posting.lockBatchSources(wh, counted.posted.changed);
    for (const CountedLine &l : counted.lines)
        if (posting.onHand(wh, l.stock).value_or(Decimal()) != l.book)
            return BillOutcome::refused(stocktakeBookChangedMessage(l.stock.material));
    return BillOutcome::done();
}

struct PostedDocuments {
    long long gainId = 0, lossId = 0;
};

// The gain document, then the loss document, each only when the count has
// lines of its sign; `common` is the header both share. Both are numbered
// together before either is written.
PostedDocuments writePostedDocuments(Connection &conn, long long stocktakeId, const QString &wh,
                                     const RecordSet &h, const QVariantMap &common, const PostedLines &posted)
{
    QVector<BillToNumber> documents;
    if (posted.gains != 0)
        documents.append({kOtherInBillCode, wh});
    if (posted.losses != 0)
        documents.append({kOtherOutBillCode, wh});
    const QVector<NewBill> taken = takeNewBills(conn, documents);
    PostedDocuments docs;
    qsizetype next = 0;
    for (int gain = 1; gain >= 0; --gain) {
        if ((gain ? posted.gains : posted.losses) == 0)
            continue;
        QVariantMap header = common;
        header.insert(QStringLiteral("OperType"), gain ? kStocktakeGainOperType : kStocktakeLossOperType);
        header.insert(QStringLiteral("InOutFlag"), gain);
        header.insert(QStringLiteral("InOutClassCode"),
                      trimmedOrNull(h.trimmed(gain ? QStringView(u"InClass") : QStringView(u"OutClass"))));
        const NewBill &bill = taken[next++];
        insertWarehouseDocument(conn, gain ? kOtherInBillCode : kOtherOutBillCode, bill, header);
        (gain ? docs.gainId : docs.lossId) = bill.id;
        writePostedLines(conn, bill.id, stocktakeId, bool(gain));
    }
    return docs;
}

} // namespace

BillOutcome StocktakeStore::post(long long id)
{
    if (BillOutcome r = rightBeforeAction(kStocktakeRightPost, ctx_.operatorCode, conn_); !r)
        return r;
    const QDate date = businessDate();
    const auto into = postingPeriod(conn_, accountingYear(), date);
    if (!into)
        return BillOutcome::refused(kStocktakeNoOpenPeriod);
    const auto [year, period] = *into;

    try {
        return againWhenMovedMeanwhile(conn_, [&]() -> BillOutcome {
            Transaction t(conn_);
            // The count's own period and the period posted into, whose close
            // may have committed since the check above, before the count's
            // header is claimed.
            const DocumentBooking first = readDocumentBooking(conn_, kStocktakeBooking, id, ctx_.operatorCode);
            BillOutcome guarded = BillOutcome::done();
            if (first.found && !first.warehouse.isEmpty())
                guarded = guardPeriods(conn_, withOwnPeriod(conn_, first, {{year, period}}), first.warehouse);
            if (BillOutcome o = claimForPosting(conn_, id, first); !o)
                return o;
            const RecordSet h = conn_.query(QStringLiteral("SELECT WhCode, BillNum, InClass, OutClass, DeptCode, PersonCode, "
                                                           "Remark, kjyear, period, BillDate FROM Kf_InventoryMain "
                                                           "WHERE InventoryMainId = ?"),
                                            {id});
            // Refused, the claim rolls back with the transaction.
            if (BillOutcome o = lockedRangeVerdict(first, bookingOfRow(h, kStocktakeBooking)); !o)
                return o;
            const QString wh = h.trimmed(u"WhCode");
            if (wh.isEmpty())
                return BillOutcome::refused(kStocktakeNoWarehouse);
            if (!guarded)
                return guarded;
            // Under KF_Forbid the activation holds only while the freeze does.
            if (!lockWarehouse(conn_, wh) && ctx_.stockOptions[KF_Forbid] == 1)
                return BillOutcome::told(kStocktakeNotActivated);

            const CountedLines counted = readCountedLines(conn_, id);
            StockPosting posting(conn_, PostingRule{StockFlow::Receipt, {}});
            if (BillOutcome o = lockCountedPlaces(posting, wh, counted); !o)
                return o;

            const QVariantMap common{
                {QStringLiteral("BillDate"), dateOrNull(date)},
                {QStringLiteral("kjYear"), year},
                {QStringLiteral("Period"), period},
                {QStringLiteral("WhCode"), wh},
                {QStringLiteral("OperbillNum"), h.trimmed(u"BillNum")},
                {QStringLiteral("DeptCode"), trimmedOrNull(h.trimmed(u"DeptCode"))},
                {QStringLiteral("PersonCode"), trimmedOrNull(h.trimmed(u"PersonCode"))},
                {QStringLiteral("Remark"), h.trimmed(u"Remark")},
                {QStringLiteral("Maker"), ctx_.operatorName},
                {QStringLiteral("KFChecker"), QString()},
            };
            const PostedDocuments docs = writePostedDocuments(conn_, id, wh, h, common, counted.posted);
            // The gains registered as sources of their batches under the gain
            // document; the losses drawn from their batches' sources.
            posting.post(docs.gainId, wh, 0, counted.posted.changed);

            conn_.execute(QStringLiteral("UPDATE Kf_InventoryMain SET InMainId = ?, OutMainId = ?, ChalkitupMan = ? "
                                         "WHERE InventoryMainId = ?"),
                          {docs.gainId != 0 ? QVariant(docs.gainId) : QVariant(),
                           docs.lossId != 0 ? QVariant(docs.lossId) : QVariant(), poster(), id});
            liftFreeze(conn_, wh, id);
            t.commit();
            return BillOutcome::done(kStocktakePostDone);
        });
    } catch (const StockShortage &e) {
        return BillOutcome::refused(e.message());
    } catch (const std::exception &e) {
        return BillOutcome::refused(framedFailureMessage(e, QStringLiteral("记帐中出现{%1}错误,程序自动恢复记帐前状态!"),
                                                         QStringLiteral("stocktake post")));
    }
}

} // namespace ly
