// A save that rewrites a stored document's lines is judged on what the whole
// save leaves each stock place (its reversal and its new lines netted), for
// every document that brings goods in, and for the issues at negative stock;
// a batch receipt whose batch gave out goods is still corrected, within what
// its batch gave out.
#include "warehouse/no-source/NoSourceFixture.h"

#include "db/Connection.h"
#include "warehouse/posting/BatchReceiptEdit.h"
#include "warehouse/stock-in/StockInStore.h"

#include <functional>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

const QString kShortage = QStringLiteral("您要出库的数量大于现存量,现存量为:");

// What an edit of a stored document's first line changes.
struct Edit {
    const char *name;
    const char *remark;
    const char *price;
    const char *quantity;
};

// Loads document `id` through `store`, applies `e` and saves it.
template <class Store>
BillOutcome resaved(Store store, long long id, const Edit &e)
{
    auto d = store.load(id);
    if (!d)
        return BillOutcome::refused(QStringLiteral("not loaded"));
    d->remark = QString::fromUtf8(e.remark);
    WarehouseLine &l = d->lines[0];
    l.price = dec(e.price);
    l.quantity = dec(e.quantity);
    l.quantityDue = l.quantity;
    l.money = l.quantity * l.price;
    return store.save(*d);
}

} // namespace

// The issue fixture with the purchase receipt's store beside the documents
// without a source; each case works on a material of its own (issale and
// ispurchase set), in warehouse 01, area A1.
class DbResaveJudged : public NoSourceDbTest {
protected:
    StockInStore inStore() { return StockInStore(conn(), context()); }

    QString material(const char *prefix, int n, bool batch = false)
    {
        const QString code = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n);
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code},
                                                         {QStringLiteral("MName"), code},
                                                         {QStringLiteral("ispcgl"), batch ? 1 : 0},
                                                         {QStringLiteral("issale"), 1},
                                                         {QStringLiteral("ispurchase"), 1},
                                                         {QStringLiteral("SaleInvCon1"), 1},
                                                         {QStringLiteral("SaleInvCon2"), 1}});
        return code;
    }
    QString stockOf(const QString &material, const char *batch = "")
    {
        return stock(material.toLatin1().constData(), "A1", batch);
    }
    // A stored line's column: a number in its shortest form, else its text.
    QString storedLine(long long id, const char *column, int line = 1)
    {
        const QVariant v = conn().scalar(QStringLiteral("SELECT %1 FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                        "AND InOutSubID = ?")
                                             .arg(QLatin1String(column)),
                                         {id, line});
        const QString text = RecordSet::variantText(v).trimmed();
        const std::optional<Decimal> number = Decimal::parse(text);
        return number ? number->toString() : text;
    }
    static WarehouseLine plainLine(const QString &material, const char *quantity, const char *price = "0.35",
                                   const char *batch = "")
    {
        WarehouseLine l;
        l.material = material;
        l.area = QStringLiteral("A1");
        l.batch = QString::fromLatin1(batch);
        l.quantity = dec(quantity);
        l.quantityDue = l.quantity;
        l.price = dec(price);
        l.money = l.quantity * l.price;
        return l;
    }
    // A document without a source of `kind`, one line.
    long long noSource(const NoSourceDocumentKind &kind, const WarehouseLine &line)
    {
        NoSourceDraft d = nsDraft();
        NoSourceLine l;
        static_cast<WarehouseLine &>(l) = line;
        d.lines = {l};
        return nsSaved(kind, d);
    }
    long long purchaseReceipt(const QVector<WarehouseLine> &lines)
    {
        StockInDraft d;
        d.warehouse = QStringLiteral("01");
        d.date = QDate(2024, 4, 15);
        for (const WarehouseLine &w : lines) {
            StockInLine l;
            static_cast<WarehouseLine &>(l) = w;
            d.lines.append(l);
        }
        const BillOutcome o = inStore().save(d);
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    long long salesIssue(const WarehouseLine &line, bool red)
    {
        SellOutDraft d = draft(red);
        SellOutLine l;
        static_cast<WarehouseLine &>(l) = line;
        d.lines = {l};
        return saved(d);
    }

    // A kind of document that brings goods in: its first save of one line,
    // its re-save with an edit, and its quantity cell.
    struct Kind {
        const char *name;
        const char *quantityCell;
        std::function<long long(const WarehouseLine &)> receive;
        std::function<BillOutcome(long long, const Edit &)> resave;
    };
    QVector<Kind> receiptKinds()
    {
        return {
            {"other receipt", "007", [this](const WarehouseLine &l) { return noSource(otherInKind(), l); },
             [this](long long id, const Edit &e) { return resaved(nsStore(otherInKind()), id, e); }},
            {"finished-goods receipt", "007", [this](const WarehouseLine &l) { return noSource(productInKind(), l); },
             [this](long long id, const Edit &e) { return resaved(nsStore(productInKind()), id, e); }},
            {"purchase receipt", "011", [this](const WarehouseLine &l) { return purchaseReceipt({l}); },
             [this](long long id, const Edit &e) { return resaved(inStore(), id, e); }},
            {"red sales issue", "011", [this](const WarehouseLine &l) { return salesIssue(l, true); },
             [this](long long id, const Edit &e) { return resaved(store(), id, e); }},
        };
    }
};

// 20 received at 0.35, issues leave 5: the receipt saves a remark, a price,
// a raise and a lowering the 5 still cover; a lowering to 14 takes 6 of the
// 5 and is refused at its quantity cell with the 5 on hand before the save.
TEST_F(DbResaveJudged, AReceiptWhoseGoodsWereIssuedSavesEveryEditItsStockCovers)
{
    struct Case {
        Edit edit;
        const char *stockAfter;
        bool refused;
    };
    const Case cases[] = {
        {{"remark", "改了备注", "0.35", "20"}, "5", false},
        {{"price", "", "0.40", "20"}, "5", false},
        {{"raise", "", "0.35", "25"}, "10", false},
        {{"lowering covered", "", "0.35", "17"}, "2", false},
        {{"lowering to nothing left", "", "0.35", "15"}, "0", false},
        {{"lowering beyond", "", "0.35", "14"}, "5", true},
    };
    int n = 0;
    for (const Kind &k : receiptKinds())
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.edit.name);
            const QString m = material("T", ++n);
            const long long id = k.receive(plainLine(m, "20"));
            noSource(otherOutKind(), plainLine(m, "15"));
            ASSERT_EQ(stockOf(m), QStringLiteral("5"));
            const BillOutcome o = k.resave(id, c.edit);
            EXPECT_EQ(stockOf(m), QString::fromLatin1(c.stockAfter));
            EXPECT_EQ(nowStorage(m.toLatin1().constData()), QString::fromLatin1(c.stockAfter));
            if (!c.refused) {
                EXPECT_TRUE(o) << o.message.toStdString();
                EXPECT_EQ(storedLine(id, "Price"), dec(c.edit.price).toString());
                EXPECT_EQ(storedText(id, "Remark"), QString::fromUtf8(c.edit.remark));
                continue;
            }
            EXPECT_EQ(o.message, kShortage + QStringLiteral("5"));
            EXPECT_EQ(o.focus, BillOutcome::LineCell);
            EXPECT_EQ(o.line, 1);
            EXPECT_EQ(o.column, QString::fromLatin1(k.quantityCell));
            EXPECT_EQ(storedLine(id, "Price"), QStringLiteral("0.35"));
        }
    expectDocumentsAddUp("after every edit");
}

// A lowering told at the line that makes it: on a receipt of two lines of
// one place, the second lowered beyond the stock is named, not the first;
// a line removed whose goods are gone names no line.
TEST_F(DbResaveJudged, ALoweringIsToldAtTheLineThatMakesIt)
{
    const QString m = material("L", 1);
    const long long id = noSource(otherInKind(), plainLine(m, "10"));
    NoSourceDraft d = *nsStore(otherInKind()).load(id);
    NoSourceLine second = d.lines[0];
    second.storedSubId = 0;
    second.quantity = dec("8");
    second.money = second.quantity * second.price;
    d.lines.append(second);
    ASSERT_TRUE(nsStore(otherInKind()).save(d));
    noSource(otherOutKind(), plainLine(m, "15"));
    ASSERT_EQ(stockOf(m), QStringLiteral("3"));

    NoSourceDraft e = *nsStore(otherInKind()).load(id);
    e.lines[0].price = dec("1");
    e.lines[1].quantity = dec("4");
    BillOutcome o = nsStore(otherInKind()).save(e);
    EXPECT_EQ(o.message, kShortage + QStringLiteral("3"));
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(o.column, QStringLiteral("007"));

    e.lines.removeLast();
    o = nsStore(otherInKind()).save(e);
    EXPECT_EQ(o.message, kShortage + QStringLiteral("3"));
    EXPECT_EQ(o.focus, BillOutcome::NoFocus);
    EXPECT_EQ(stockOf(m), QStringLiteral("3"));
}

// An issue of 4, then (negative stock allowed) another of 3 leaves -3; with
// negative stock no longer allowed, the first issue saves a remark and a
// lowering, and a raise is refused with the -3 on hand.
TEST_F(DbResaveJudged, AnUnchangedIssueAtNegativeStockIsNotJudgedAgain)
{
    struct IssueKind {
        const char *name;
        const char *quantityCell;
        std::function<long long(const WarehouseLine &)> issue;
        std::function<BillOutcome(long long, const Edit &)> resave;
    };
    const IssueKind kinds[] = {
        {"sales issue", "011", [this](const WarehouseLine &l) { return salesIssue(l, false); },
         [this](long long id, const Edit &e) { return resaved(store(), id, e); }},
        {"other issue", "007", [this](const WarehouseLine &l) { return noSource(otherOutKind(), l); },
         [this](long long id, const Edit &e) { return resaved(nsStore(otherOutKind()), id, e); }},
    };
    int n = 0;
    for (const IssueKind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString m = material("N", ++n);
        noSource(otherInKind(), plainLine(m, "4"));
        setOption("KF_Allow", 1);
        const long long id = k.issue(plainLine(m, "4"));
        k.issue(plainLine(m, "3"));
        setOption("KF_Allow", 0);
        ASSERT_EQ(stockOf(m), QStringLiteral("-3"));

        BillOutcome o = k.resave(id, {"remark", "只改备注", "0.35", "4"});
        EXPECT_TRUE(o) << o.message.toStdString();
        o = k.resave(id, {"raise", "", "0.35", "5"});
        EXPECT_EQ(o.message, kShortage + QStringLiteral("-3"));
        EXPECT_EQ(o.line, 1);
        EXPECT_EQ(o.column, QString::fromLatin1(k.quantityCell));
        EXPECT_EQ(stockOf(m), QStringLiteral("-3"));
        o = k.resave(id, {"lowering", "", "0.35", "2"});
        EXPECT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(stockOf(m), QStringLiteral("-1"));
    }
}

// A batch receipt of 20 whose batch gave out 15: an edit that moves no stock
// and a quantity down to 15 save, and the line keeps what it gave out; a
// change of warehouse, material, area or batch on that line, a quantity
// below 15 and the line's removal are refused in their own words; a line
// added before it leaves it what it gave out, under its new number; the
// delete is refused as before.
TEST_F(DbResaveJudged, ABatchReceiptWhoseBatchGaveOutIsCorrectedWithinWhatItGaveOut)
{
    struct ReceiptKind {
        const char *name;
        const char *quantityCell;
        QString quantityCaption;
        int warehouseField;
        QString batchIssued;
        std::function<long long(const WarehouseLine &)> receive;
        std::function<BillOutcome(long long)> remove;
        // Loads the receipt, lets `edit` change its header's warehouse and
        // its lines (each with the stored line it shows), saves it.
        std::function<BillOutcome(long long, const std::function<void(QString &, QVector<WarehouseLine *> &, QVector<long long *> &)> &)>
            resave;
    };
    const auto editing = [](auto store, long long id, const auto &edit) {
        auto d = *store.load(id);
        QVector<WarehouseLine *> lines;
        QVector<long long *> stored;
        for (auto &l : d.lines) {
            lines.append(&l);
            stored.append(&l.storedSubId);
        }
        edit(d.warehouse, lines, stored);
        return store.save(d);
    };
    const ReceiptKind kinds[] = {
        {"other receipt", "007", QStringLiteral("数量"), otherInKind().fields.warehouse, kNoSourceBatchIssuedMessage,
         [this](const WarehouseLine &l) { return noSource(otherInKind(), l); },
         [this](long long id) { return nsStore(otherInKind()).remove(id); },
         [&, this](long long id, const auto &edit) { return editing(nsStore(otherInKind()), id, edit); }},
        {"purchase receipt", "011", QStringLiteral("实收数量"), 3, kStockInBatchIssuedMessage,
         [this](const WarehouseLine &l) { return purchaseReceipt({l}); },
         [this](long long id) { return inStore().remove(id); },
         [&, this](long long id, const auto &edit) { return editing(inStore(), id, edit); }},
    };
    int n = 0;
    for (const ReceiptKind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString m = material("B", ++n, true);
        const QByteArray mb = m.toLatin1();
        const long long id = k.receive(plainLine(m, "20", "0.35", "B1"));
        noSource(otherOutKind(), plainLine(m, "15", "0.35", "B1"));
        ASSERT_EQ(stockOf(m, "B1"), QStringLiteral("5"));
        ASSERT_EQ(storedLine(id, "AddupIssueQuan"), QStringLiteral("15"));
        const std::map<QString, QString> before = stockTotals();

        // Refused, nothing changed.
        struct Refusal {
            const char *name;
            std::function<void(QString &, QVector<WarehouseLine *> &, QVector<long long *> &)> edit;
            QString message;
            BillOutcome::Focus focus;
            QString column; // the header field's index for a field
        };
        const Refusal refusals[] = {
            {"warehouse",
             [](QString &wh, auto &l, auto &) {
                 wh = QStringLiteral("02"); // a warehouse without areas
                 l[0]->area.clear();
             },
             kBatchIssuedWarehouseChanged,
             BillOutcome::HeaderField, QString::number(k.warehouseField)},
            {"material", [](QString &, auto &l, auto &) { l[0]->material = QStringLiteral("M2"); },
             QStringLiteral("(第 1 行分录)-") + kBatchIssuedLineChanged, BillOutcome::LineCell, QStringLiteral("001")},
            {"area", [](QString &, auto &l, auto &) { l[0]->area = QStringLiteral("A2"); },
             QStringLiteral("(第 1 行分录)-") + kBatchIssuedLineChanged, BillOutcome::LineCell, QStringLiteral("005")},
            {"batch", [](QString &, auto &l, auto &) { l[0]->batch = QStringLiteral("B2"); },
             QStringLiteral("(第 1 行分录)-") + kBatchIssuedLineChanged, BillOutcome::LineCell, QStringLiteral("006")},
            {"below what it gave out", [](QString &, auto &l, auto &) { l[0]->quantity = dec("14.5"); },
             QStringLiteral("(第 1 行分录)-") + k.quantityCaption + kBatchIssuedBelowIssued + QStringLiteral("15"),
             BillOutcome::LineCell, QString::fromLatin1(k.quantityCell)},
            {"shown as a line entered", [](QString &, auto &, auto &s) { *s[0] = 0; }, batchIssuedLineRemoved(1),
             BillOutcome::NoFocus, QString()},
        };
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(r.name);
            const BillOutcome o = k.resave(id, r.edit);
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message, r.message);
            EXPECT_EQ(o.focus, r.focus);
            if (r.focus == BillOutcome::HeaderField) {
                EXPECT_EQ(QString::number(o.field), r.column);
            }
            if (r.focus == BillOutcome::LineCell) {
                EXPECT_EQ(o.line, 1);
                EXPECT_EQ(o.column, r.column);
            }
            EXPECT_EQ(stockTotals(), before);
            EXPECT_EQ(storedLine(id, "AddupIssueQuan"), QStringLiteral("15"));
        }
        EXPECT_EQ(k.remove(id).message, k.batchIssued);

        // A price, then the quantity down to what was given out.
        ASSERT_TRUE(k.resave(id, [](QString &, auto &l, auto &) { l[0]->price = dec("0.4"); }));
        EXPECT_EQ(storedLine(id, "Price"), QStringLiteral("0.4"));
        EXPECT_EQ(stockTotals(), before);
        ASSERT_TRUE(k.resave(id, [](QString &, auto &l, auto &) { l[0]->quantity = dec("15"); }));
        EXPECT_EQ(stockOf(m, "B1"), QStringLiteral("0"));
        EXPECT_EQ(storedLine(id, "AddupIssueQuan"), QStringLiteral("15"));

        // A plain line put before it: the batch line, now the second, keeps
        // what it gave out and its batch register row.
        const BillOutcome o = [&] {
            auto put = [&](auto store) {
                auto d = *store.load(id);
                auto first = d.lines[0];
                static_cast<WarehouseLine &>(first) = plainLine(QStringLiteral("M1"), "3");
                first.storedSubId = 0;
                d.lines.prepend(first);
                return store.save(d);
            };
            return n == 1 ? put(nsStore(otherInKind())) : put(inStore());
        }();
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(storedLine(id, "AddupIssueQuan", 1), QStringLiteral("0"));
        EXPECT_EQ(storedLine(id, "AddupIssueQuan", 2), QStringLiteral("15"));
        EXPECT_EQ(storedLine(id, "BatchNum", 2), QStringLiteral("B1"));
        EXPECT_EQ(k.remove(id).message, k.batchIssued);
    }
    expectDocumentsAddUp("after the batch receipts' edits");
}

// The line a refusal names is found by the stored line each line shows, not
// by its number: on a receipt of X (5) and M (10) whose M went out but 3,
// with X's row deleted M's lowering is told at M's row, now the first;
// with M's own row deleted no row is named, not X's that took its number.
TEST_F(DbResaveJudged, ARefusalNamesTheLineThatLowersThePlaceWhateverRowsWereDeleted)
{
    int n = 0;
    for (const Kind &k : receiptKinds()) {
        SCOPED_TRACE(k.name);
        const QString x = material("X", ++n), m = material("D", n);
        const auto receive = [&](const QVector<WarehouseLine> &lines) {
            if (QByteArray(k.name) == "purchase receipt")
                return purchaseReceipt(lines);
            const long long id = k.receive(lines[0]);
            // The second line added by an edit, as the operator adds one.
            const auto add = [&](auto store) {
                auto d = *store.load(id);
                auto l = d.lines[0];
                static_cast<WarehouseLine &>(l) = lines[1];
                l.storedSubId = 0;
                d.lines.append(l);
                const BillOutcome o = store.save(d);
                EXPECT_TRUE(o) << o.message.toStdString();
            };
            if (QByteArray(k.name) == "other receipt")
                add(nsStore(otherInKind()));
            else if (QByteArray(k.name) == "finished-goods receipt")
                add(nsStore(productInKind()));
            else
                add(store());
            return id;
        };
        const long long id = receive({plainLine(x, "5"), plainLine(m, "10")});
        noSource(otherOutKind(), plainLine(m, "7"));
        ASSERT_EQ(stockOf(m), QStringLiteral("3"));
        const std::map<QString, QString> before = stockTotals();
        const auto resaved = [&](bool deleteX, const char *quantity) {
            const auto edit = [&](auto store) {
                auto d = *store.load(id);
                d.lines.removeAt(deleteX ? 0 : 1);
                if (deleteX) {
                    d.lines[0].quantity = dec(quantity);
                    d.lines[0].quantityDue = d.lines[0].quantity;
                    d.lines[0].money = d.lines[0].quantity * d.lines[0].price;
                }
                return store.save(d);
            };
            if (QByteArray(k.name) == "purchase receipt")
                return edit(inStore());
            if (QByteArray(k.name) == "other receipt")
                return edit(nsStore(otherInKind()));
            if (QByteArray(k.name) == "finished-goods receipt")
                return edit(nsStore(productInKind()));
            return edit(store());
        };
        BillOutcome o = resaved(true, "6");
        EXPECT_EQ(o.message, kShortage + QStringLiteral("3"));
        EXPECT_EQ(o.focus, BillOutcome::LineCell);
        EXPECT_EQ(o.line, 1);
        EXPECT_EQ(o.column, QString::fromLatin1(k.quantityCell));
        o = resaved(false, nullptr);
        EXPECT_EQ(o.message, kShortage + QStringLiteral("3"));
        EXPECT_EQ(o.focus, BillOutcome::NoFocus);
        EXPECT_EQ(stockTotals(), before);
        // Within what is left, X's row deleted saves.
        ASSERT_TRUE(resaved(true, "7"));
        EXPECT_EQ(stockOf(m), QStringLiteral("0"));
        EXPECT_EQ(stockOf(x), QStringLiteral("0"));
    }
    expectDocumentsAddUp("after the rows deleted");
}

// A delete is judged as a save is, on what the whole document leaves each
// place: two lines of 5 received, 3 issued since, the delete takes 10 of the
// 7 and is refused with the 7 on hand before it, nothing moved.
TEST_F(DbResaveJudged, ADeleteIsToldWhatThePlaceHeldBeforeIt)
{
    struct Kind {
        const char *name;
        std::function<long long(const QVector<WarehouseLine> &)> receive;
        std::function<BillOutcome(long long)> remove;
    };
    const Kind kinds[] = {
        {"other receipt",
         [this](const QVector<WarehouseLine> &lines) {
             NoSourceDraft d = nsDraft();
             for (const WarehouseLine &w : lines) {
                 NoSourceLine l;
                 static_cast<WarehouseLine &>(l) = w;
                 d.lines.append(l);
             }
             return nsSaved(otherInKind(), d);
         },
         [this](long long id) { return nsStore(otherInKind()).remove(id); }},
        {"purchase receipt", [this](const QVector<WarehouseLine> &lines) { return purchaseReceipt(lines); },
         [this](long long id) { return inStore().remove(id); }},
    };
    int n = 0;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        const QString m = material("D", ++n);
        const long long id = k.receive({plainLine(m, "5"), plainLine(m, "5")});
        noSource(otherOutKind(), plainLine(m, "3"));
        ASSERT_EQ(stockOf(m), QStringLiteral("7"));
        EXPECT_EQ(k.remove(id).message, kShortage + QStringLiteral("7"));
        EXPECT_EQ(stockOf(m), QStringLiteral("7"));
        EXPECT_EQ(storedLine(id, "FactReceiptQuan", 2), QStringLiteral("5"));
    }
}
