/*
 * Builds demo return notices through the same stores the windows use, so the rows pass the
 * ordinary save and audit checks. The first function returns goods against an audited receipt
 * notice and against that notice's order; the second takes an audited return notice out of stock.
 * The second looks for its notice in the database, so it has to run after the first, and both end
 * quietly when something they need is not there.
 */
#include "purchasing/notices/ReturnNoticeDemo.h"

#include "core/AccountOptions.h"
#include "core/FieldChecks.h"
#include "db/Connection.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "warehouse/stock-in/StockInStore.h"

#include <algorithm>
#include <cmath>

namespace ly {

void addReturnNoticeDemoData(Connection &conn, const QDate &today)
{
    // Comes before the early return, so the procedures are registered even when the return notices
    // already exist.
    registerReceiptNoticeProcedures();
    // One return notice of whatever origin ends the run, so nothing is added twice.
    if (demoRowExists(conn, QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain WHERE BillCode = '1105'")))
        return;
    // Takes the audited receipt notice with the lowest id that names an order, because the second
    // return is made from that order.
    RecordSet receipt = conn.query(QStringLiteral("SELECT PurReciptMainID, PurReciptNum, OrderFormMainID, OrderFormNum "
                                                  "FROM Cg_PurReciptMain WHERE BillCode = '1104' AND Checker <> '' "
                                                  "AND OrderFormMainID IS NOT NULL ORDER BY PurReciptMainID") +
                                   Dialect::limit(1));
    const std::optional<ReceiptNoticeContext> ctx = demoNoticeContext(conn, today);
    if (receipt.eof() || !ctx)
        return;
    const QString managerName = ctx->operatorName;
    ReturnNoticeStore store(conn, *ctx);
    const struct {
        int field;
        long long id;
        QString number;
    } sources[] = {
        {RtFieldReceipt, receipt.toInt64(u"PurReciptMainID"), receipt.trimmed(u"PurReciptNum")},
        {RtFieldOrder, receipt.toInt64(u"OrderFormMainID"), receipt.trimmed(u"OrderFormNum")},
    };
    // The receipt notice's return is saved and audited before the order's pass begins, so the
    // second save is judged against arrival totals the first has already lowered.
    for (const auto &source : sources) {
        const std::optional<ReturnSourceFill> fill = readReturnSource(conn, source.field, source.id);
        if (!fill)
            return;
        ReceiptNoticeDraft d;
        d.header.set(RtFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        // The fill does not write the field it was read from, so number and id are set here. The
        // id in the tag is what the save goes by: with an empty tag neither would be stored.
        d.header.set(source.field, source.number, QString::number(source.id));
        d.header.set(RtFieldMaker, managerName);
        applyReturnSource(d, *fill);
        d.header.set(RtFieldReason, source.field == RtFieldReceipt ? QStringLiteral("来料不良") : QStringLiteral("型号错发"));
        // The fill replaces the lines, so the cut to the first one has to follow it.
        d.lines.resize(1);
        ReceiptNoticeLine &l = d.lines[0];
        // A tenth of what the source line brought (or ordered), at least one.
        const Decimal brought = Decimal::fromVariant(
            source.field == RtFieldReceipt
                ? conn.scalar(QStringLiteral("SELECT Quantity FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                             "AND PurReciptSubID = ?"),
                              {source.id, l.receiptSubId})
                : conn.scalar(QStringLiteral("SELECT Quantity FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                             "AND OrderFormSubID = ?"),
                              {source.id, l.orderSubId}));
        // Rounded down to whole units: 250 brought gives 25, while 7 gives 0 and is raised to 1.
        const double qty = std::max(1.0, std::floor(brought.toDouble() / 10));
        // Both notices take the price of the receipt notice's first line, also the one made from
        // the order.
        const double price = Decimal::fromVariant(conn.scalar(QStringLiteral("SELECT Price FROM Cg_PurReciptSub "
                                                                             "WHERE PurReciptMainID = ? "
                                                                             "ORDER BY PurReciptSubID"),
                                                              {receipt.toInt64(u"PurReciptMainID")}))
                                 .toDouble();
        // Figures are entered positive and the store negates quantity and amount when it writes
        // them. 25 at 3.5 is entered as "25", "3.5000" and "87.50".
        l.setCell(u"006", QString::number(qty, 'f', 0));
        l.setCell(u"007", QString::number(price, 'f', 4));
        l.setCell(u"008", QString::number(qty * price, 'f', 2));
        // The save refuses a batch managed material without a batch number.
        if (l.batchFlag == u"True")
            l.setCell(u"005", QStringLiteral("DEMO") + today.toString(QStringLiteral("yyMMdd")));
        // A refused save ends the run, so the order's return is not tried after a failed first
        // one.
        if (!store.save(d, SaveMode::New, {}))
            return;
        if (source.field == RtFieldReceipt && !store.audit(d.id))
            return;
    }
}

void addReturnNoticeStockDemoData(Connection &conn, const QDate &today)
{
    // The audited return notice with the lowest id; the one made from the order is left unaudited
    // and does not qualify.
    const QVariant notice = conn.scalar(QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain WHERE BillCode = '1105' "
                                                       "AND Checker <> '' ORDER BY PurReciptMainID") +
                                        Dialect::limit(1));
    // A stock document already naming the notice ends the run, so the goods do not leave twice.
    if (!notice.isValid() ||
        conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE ReceiptID = ?"), {notice}).isValid())
        return;
    // The options must be loaded before the store is built, as its context is made from them.
    AccountSetParams params;
    LoadStockOptions(conn, params);
    StockInStore store(conn, StockInContext{QStringLiteral("004"), QStringLiteral("刘总"), params.StockOptions});
    StockInDraft d;
    d.red = true;
    d.date = today;
    if (!store.fillFromNotice(notice.toLongLong(), d) || d.lines.isEmpty())
        return;
    // Each line needs one place that holds its whole quantity: for 25, two places with 15 each do
    // not count.
    for (StockInLine &l : d.lines) {
        // Return notices store negative quantities. Left at -25, the stock search below would
        // accept places holding far too little.
        if (l.quantity.sign() < 0)
            l.quantity = -l.quantity;
        // The goods leave from where the purchase receipt put them.
        RecordSet place = conn.query(QStringLiteral("SELECT WhCode, MArea, BatchNum FROM Kf_NowQuan WHERE MNumber = ? "
                                                    "AND EndQuan >= ? ORDER BY WhCode, MArea, BatchNum") +
                                         Dialect::limit(1),
                                     {l.material, l.quantity.toVariant()});
        // The document has one warehouse for all its lines. With several lines, one found
        // elsewhere ends the run before anything is saved; a single line may replace the warehouse
        // the notice proposed.
        if (place.eof() || (!d.warehouse.isEmpty() && d.warehouse != place.trimmed(u"WhCode") && d.lines.size() > 1))
            return;
        d.warehouse = place.trimmed(u"WhCode");
        l.area = place.trimmed(u"MArea");
        l.batch = place.trimmed(u"BatchNum");
        l.price = *Decimal::parse(QStringLiteral("0.35"));
        // At the fixed demo price a quantity of 25 gives 8.75.
        l.money = l.price * l.quantity;
    }
    d.remark = QStringLiteral("按退货通知单退货");
    // Audited only once the save has succeeded.
    if (store.save(d))
        store.audit(d.id);
}

} // namespace ly
