/*
 * Creates demo sales issues through SellOutStore, with a stock receipt booked beforehand. The
 * first issue is filled from an audited delivery and audited, the second is entered by hand and
 * left unaudited, and a red one follows if an audited return exists. The warehouse settled for the
 * first issue is used for the receipt and the second issue, and is the red one's fallback. Nothing
 * is done when a sales issue already exists.
 */
#include "warehouse/sell-out/SellOutDemo.h"

#include "core/AccountOptions.h"
#include "core/Numbering.h"
#include "core/PeriodGuard.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/posting/StockPosting.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("sales issue demo", o); }

const QString kReceiptBillCode = QStringLiteral("1201");

// Writes the receipt's header, its lines and the stock posting in one transaction, committed as
// the last step, so that rows and stock change together. The number and the id are drawn inside it
// too.
void demoReceipt(Connection &conn, const QString &warehouse, const QDate &today)
{
    Transaction t(conn);
    const QString number = NextBillNumber(conn, kReceiptBillCode, NumberTake::Take, warehouse).number;
    const long long id = NextBillId(conn, kReceiptBillCode);
    // Booked in its date's stock period, as a saved receipt is: the closes
    // and the period guard go by it.
    const LockedPeriod period = lockPeriodOfDate(conn, CloseModule::Stock, today);
    conn.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                    {QStringLiteral("BillCode"), kReceiptBillCode},
                                                    {QStringLiteral("BillNum"), number},
                                                    {QStringLiteral("BillDate"), today},
                                                    {QStringLiteral("kjYear"), period.year},
                                                    {QStringLiteral("Period"), period.period},
                                                    {QStringLiteral("OperType"), QStringLiteral("采购入库")},
                                                    {QStringLiteral("InOutFlag"), 1},
                                                    {QStringLiteral("WhCode"), warehouse},
                                                    {QStringLiteral("Maker"), QStringLiteral("刘总")}});
    QVector<StockLine> lines;
    // The line number is the count of lines so far plus one, here 1 and 2. The table row and the
    // stock line must carry the same number, as both describe one receipt line.
    for (const auto &[material, quantity] : {std::pair{"IC0007", 1000}, std::pair{"IC0001", 500}}) {
        const int n = int(lines.size()) + 1;
        conn.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                       {QStringLiteral("InOutSubID"), n},
                                                       {QStringLiteral("MNumber"), QString::fromLatin1(material)},
                                                       {QStringLiteral("QuanReceipt"), quantity},
                                                       {QStringLiteral("FactReceiptQuan"), quantity}});
        lines.append(StockLine{n, QString::fromLatin1(material), QString(), QString(), Decimal(quantity), 0});
    }
    // Posts the same quantities that were written to the rows, under the same id and warehouse.
    StockPosting(conn, PostingRule{StockFlow::Receipt, {}}).post(id, warehouse, 0, lines);
    t.commit();
}

} // namespace

void addSellOutDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ?"), {kSellOutBillCode})
            .isValid())
        return;
    // Takes the audited delivery with the lowest id that has a line of IC0007. The join can give
    // the same id several times, once per matching line, and the limit keeps one.
    const QVariant delivery = conn.scalar(QStringLiteral("SELECT m.ConsignBillMainID FROM Xs_ConsignBillMain m "
                                                         "JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = "
                                                         "m.ConsignBillMainID WHERE m.Checker <> '' AND m.BillType = 0 "
                                                         "AND s.wareCode = 'IC0007' ORDER BY m.ConsignBillMainID") +
                                          Dialect::limit(1));
    const QString fallback =
        conn.scalar(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode") + Dialect::limit(1)).toString();
    // Checked before anything is written, so without a delivery or a warehouse no receipt is left
    // behind on its own.
    if (!delivery.isValid() || fallback.isEmpty())
        return;

    SellOutStore store(conn, accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总")));

    SellOutDraft fromDelivery;
    fromDelivery.date = today;
    require(store.fillFromSource(delivery.toLongLong(), fromDelivery));
    // The delivery's own warehouse goes first. It has to be settled before the receipt, which
    // books its stock into the same warehouse.
    if (fromDelivery.warehouse.isEmpty())
        fromDelivery.warehouse = fallback;
    // Brings in 1000 of IC0007 and 500 of IC0001 before the issues below take 200 and 50 of them.
    demoReceipt(conn, fromDelivery.warehouse, today);
    QVector<SellOutLine> kept;
    // Each line is a copy, so the filled draft stays intact until the kept lines replace its own.
    // Lines of other materials are dropped, and a kept one becomes 200 * 0.42 = 84.
    for (SellOutLine l : fromDelivery.lines) {
        if (l.material != u"IC0007")
            continue;
        l.quantity = Decimal(200);
        l.price = *Decimal::parse(QStringLiteral("0.42"));
        l.money = l.quantity * l.price;
        kept.append(l);
    }
    fromDelivery.lines = kept;
    fromDelivery.remark = QStringLiteral("按发货单出库");
    require(store.save(fromDelivery));
    // The audit goes by the draft's id, so it has to come after the save.
    require(store.audit(fromDelivery.id));

    SellOutDraft byHand;
    byHand.date = today;
    byHand.warehouse = fromDelivery.warehouse;
    byHand.customer = fromDelivery.customer;
    SellOutLine l;
    l.material = QStringLiteral("IC0001");
    l.quantity = Decimal(50);
    // No source fills this line, so the quantity due is set by hand to the full 50. The money is
    // 50 * 0.05 = 2.5.
    l.quantityDue = l.quantity;
    l.price = *Decimal::parse(QStringLiteral("0.05"));
    l.money = l.quantity * l.price;
    byHand.lines = {l};
    byHand.remark = QStringLiteral("样品出库");
    require(store.save(byHand));

    // Half of the audited return of IC0007 taken back into stock by a red issue.
    const QVariant returned = conn.scalar(QStringLiteral("SELECT m.ConsignBillMainID FROM Xs_ConsignBillMain m "
                                                         "JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = "
                                                         "m.ConsignBillMainID WHERE m.Checker <> '' AND m.BillType = 1 "
                                                         "AND s.wareCode = 'IC0007' ORDER BY m.ConsignBillMainID") +
                                          Dialect::limit(1));
    // Without an audited return the demo ends here, with the two issues above already stored.
    if (!returned.isValid())
        return;
    SellOutDraft red;
    // Set before fillFromSource, so the store already sees a red draft when it reads the return.
    red.red = true;
    red.date = today;
    require(store.fillFromSource(returned.toLongLong(), red));
    if (red.warehouse.isEmpty())
        red.warehouse = fromDelivery.warehouse;
    // Every line taken from the return is set to 10, giving 10 * 0.42 = 4.2. The quantity stays
    // positive, and the draft's red flag marks the direction.
    for (SellOutLine &r : red.lines) {
        r.quantity = Decimal(10);
        r.price = *Decimal::parse(QStringLiteral("0.42"));
        r.money = r.quantity * r.price;
    }
    red.remark = QStringLiteral("退货入库");
    require(store.save(red));
    require(store.audit(red.id));
}

} // namespace ly
