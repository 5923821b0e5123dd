/*
 * Fills an empty request table with two quotation requests and the suppliers' quotes for their
 * priced lines. Each request goes through AskPriceStore::save first; its quotes follow in a
 * transaction of their own, because they refer to the id in the saved draft.
 */
#include "purchasing/rfq/AskPriceDemo.h"

#include "db/Connection.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/rfq/AskPriceStore.h"

namespace ly {

namespace {

// Numbers stay text from here to the cells and the insert, so 0.31 is never rounded through a
// double.
struct DemoLine {
    const char *material;
    const char *quantity;
    const char *price;
};

// The list only points at its elements, which live as long as the array initialised in place; a
// copy that outlives that array would dangle.
struct DemoRequest {
    const char *supplier;
    std::initializer_list<DemoLine> lines;
};

} // namespace

void addAskPriceDemoData(Connection &conn, const QDate &today)
{
    // One existing request is enough to stop, so a second run adds nothing.
    if (demoRowExists(conn, QStringLiteral("SELECT AskPriceMainID FROM Cg_AskPriceMain")))
        return;
    // Suppliers and material are checked before anything is written.
    for (const char *s : {"S001", "S002"})
        if (!demoRowExists(conn, QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode = ?"),
                    {QString::fromLatin1(s)}))
            return;
    if (!demoRowExists(conn, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = 'IC0003' AND ispurchase = 1")))
        return;
    const QString maker = conn.scalar(QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = '003'")).toString().trimmed();

    AskPriceContext ctx;
    ctx.operatorName = maker;
    ctx.businessDate = today;
    AskPriceStore store(conn, ctx);
    const DemoRequest requests[] = {
        {"S001", {{"IC0001", "3000", "0.31"}, {"IC0002", "2000", "0.26"}, {"IC0003", "5000", "0"}}},
        {"S002", {{"IC0001", "3000", "0.29"}, {"IC0003", "5000", "0.17"}}},
    };
    // Counts on across both requests: the first uses 1 and 2, the second 3 and 4.
    long long quoteId = 0;
    for (const DemoRequest &r : requests) {
        AskPriceDraft d;
        const QString supplier = QString::fromLatin1(r.supplier);
        d.header.setField(AFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        d.header.setField(AFieldSupplier,
                          conn.scalar(QStringLiteral("SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?"), {supplier})
                              .toString()
                              .trimmed(),
                          supplier);
        for (const DemoLine &dl : r.lines) {
            AskPriceLine l;
            l.setCell(u"001", QString::fromLatin1(dl.material));
            l.setCell(u"005", QString::fromLatin1(dl.quantity));
            l.setCell(u"007", QString::fromLatin1(dl.price));
            l.setCell(u"008", today.addDays(14).toString(QStringLiteral("yyyy-MM-dd")));
            d.lines.append(l);
        }
        // A failed save ends the run before any quote is written for that request.
        if (!store.save(d, AskPriceSaveMode::New, {}))
            return;
        // The supplier's answer: what it quoted on each priced line.
        Transaction t(conn);
        int sub = 0;
        for (const DemoLine &dl : r.lines) {
            // Counted before the skip, so it stays the line's position in the draft even if an
            // unpriced line stood in the middle.
            ++sub;
            // A price of "0" marks a line the supplier has not answered: IC0003 is asked of S001
            // but gets no quote.
            if (QString::fromLatin1(dl.price) == u"0")
                continue;
            conn.insertRow(QStringLiteral("Cg_BaojiaBill"), {{QStringLiteral("BaojiaID"), ++quoteId},
                                                             {QStringLiteral("AskPriceMainID"), d.id},
                                                             {QStringLiteral("AskPriceSubID"), sub},
                                                             {QStringLiteral("BaojiaDate"), today},
                                                             {QStringLiteral("SupplierCode"), supplier},
                                                             {QStringLiteral("MNumber"), QString::fromLatin1(dl.material)},
                                                             {QStringLiteral("Quantity"), QString::fromLatin1(dl.quantity)},
                                                             {QStringLiteral("Price"), QString::fromLatin1(dl.price)},
                                                             {QStringLiteral("Maker"), maker}});
        }
        t.commit();
    }
}

} // namespace ly
