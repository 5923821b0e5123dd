/*
 * Runs the material receipt store against a real database and checks both the outcome each call
 * returns and the rows it leaves behind. The usual path copies an invoice into a draft, saves the
 * draft, then reads the invoice, receipt header and receipt line tables back. The invoice's three
 * stamp columns tie the tests together: a save fills them, a delete blanks them, and audit and
 * unaudit leave them alone. A successful save also writes into the draft it is given, so a test
 * that needs a new receipt resets or copies the draft first. The race tests run the same calls
 * from two threads.
 */
#include "warehouse/material-receipt/MaterialReceipt.h"

#include "db/Connection.h"
#include "settlement/SettlementFixture.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::MaterialReceiptCopy;
using ly::MaterialReceiptDraft;
using ly::MaterialReceiptLine;
using ly::MaterialReceiptStore;

// Material receipts carry the cost of audited purchase invoices; the
// settlement fixture gives the invoices, the warehouses and the calendar.
class DbMaterialReceipt : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        // The value is a text of 900 characters '1', not the number 900, and it goes in through
        // owner() rather than conn().
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
    }
    ly::WarehouseContext wctx() const
    {
        ly::WarehouseContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        return c;
    }
    // Every call builds a new store, so two calls in a row have in common only the database and
    // the draft handed to them. A null pointer means the fixture's own connection.
    MaterialReceiptStore store(ly::Connection *c = nullptr) { return MaterialReceiptStore(c ? *c : conn(), wctx()); }

    // A new receipt filled from invoice `id` as the window's copy fills it.
    MaterialReceiptDraft copied(long long id)
    {
        MaterialReceiptCopy copy;
        const BillOutcome o = store().copyFromInvoice(id, QStringLiteral("FP%1").arg(id), copy);
        // An EXPECT, because ASSERT needs a function returning void. After a failed copy the draft
        // is therefore still returned, filled from whatever the copy holds.
        EXPECT_TRUE(o) << o.message.toStdString();
        MaterialReceiptDraft d;
        d.invoiceId = copy.invoiceId;
        d.invoiceNum = copy.invoiceNum;
        d.supplier = copy.supplierCode;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        for (const auto &l : copy.lines) {
            MaterialReceiptLine r;
            r.material = l.material;
            r.quantity = l.quantity.toString();
            r.money = l.money.toString();
            // Unit cost is amount over quantity at four places: 5 pieces for 10 cost 2 each, 3
            // pieces for 0 cost 0. A zero quantity leaves the price blank instead of dividing by
            // it.
            r.price = l.quantity.isZero() ? QString() : (l.money / l.quantity).toString(4);
            d.lines.append(r);
        }
        return d;
    }
    // Joins the three stamp columns with single spaces. A stamped invoice reads "2024-04-15 2024
    // 4"; an unstamped one leaves just the two separators, so comparing with two spaces checks
    // that all three columns are empty at once.
    QString stamp(long long invoice)
    {
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT BanlanceDate, BanlanKjYear, BanlanPeriod FROM "
                                                             "Cg_InvoiceMain WHERE InvoiceMainID = ?"),
                                              {invoice});
        return rs.text(u"BanlanceDate") + u' ' + rs.text(u"BanlanKjYear") + u' ' + rs.text(u"BanlanPeriod");
    }
    QString lines(long long id)
    {
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT InOutSubID, MNumber, FactReceiptQuan, Price, EMoney, "
                                                             "PlanPrice, PlanMoney FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                             "ORDER BY InOutSubID"),
                                              {id});
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << rs.text(i, c);
            out << cells.join(u' ');
        }
        return out.join(u'\n');
    }
    // Ties the invoice to a settlement by a relation row only: both receipt ids are 0 and the
    // invoice's own stamp columns stay untouched. A refusal of such an invoice can then come from
    // the relation alone.
    void relate(long long invoiceId)
    {
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, Maker, Checker, "
                                      "BillDate, KjYear, Period) VALUES (900, 'JS900', '1220', '张经理', '', ?, 2024, 4)"),
                       {QDate(2024, 4, 15)});
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                      "InOutSubId) VALUES (900, ?, 0, 0)"),
                       {invoiceId});
    }
};

// One draft goes through the whole life of a receipt, and each step needs the one before it: the
// edit relies on the id the first save wrote into d, and the last copy succeeds only because the
// delete has freed the invoice.
TEST_F(DbMaterialReceipt, CopySaveEditDeleteStampsAndClearsTheInvoiceExactly)
{
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}, {QStringLiteral("P002"), "3", "0"}});
    const long long other = invoice({{QStringLiteral("P001"), "1", "1"}});
    MaterialReceiptDraft d = copied(inv);
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.supplier, QStringLiteral("S001"));
    // Taken before anything is saved, so the comparison after the edit shows that naming this
    // invoice in the draft never stamped it.
    const QString before = stamp(other);

    const BillOutcome o = store().save(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-15 2024 4"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1212' AND "
                                   "InvoiceID = ? AND InvoiceNum = ? AND Maker = '张经理' AND SupplierCode = 'S001'"),
                    {d.id, inv, QStringLiteral("FP%1").arg(inv)}),
              1);
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P001 5 2 10 0 0\n2 P002 3 0 0 0 0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")), 0);

    // A second receipt of the same invoice is refused, copied or saved.
    MaterialReceiptCopy again;
    EXPECT_EQ(store().copyFromInvoice(inv, QStringLiteral("FP%1").arg(inv), again).message,
              QStringLiteral("此发票已生成材料入库单,不能重复入库!"));
    MaterialReceiptDraft twin = d;
    // Id 0 makes the draft a new receipt. With d's id kept, the save would count as an edit of the
    // stored receipt and would not be refused for its invoice.
    twin.id = 0;
    twin.number.clear();
    EXPECT_EQ(store().save(twin).message, QStringLiteral("此发票已生成材料入库单,不能重复入库!"));
    EXPECT_EQ(twin.id, 0);

    // An edit keeps its number and its invoice whatever the screen holds, and
    // renumbers its lines; the date moves the stamp with it.
    const QString number = d.number;
    d.number = QStringLiteral("X-1");
    d.invoiceId = other;
    d.invoiceNum = QStringLiteral("FP%1").arg(other);
    d.date = QDate(2024, 4, 20);
    d.lines.removeFirst();
    ASSERT_TRUE(store().save(d));
    EXPECT_EQ(d.number, number);
    EXPECT_EQ(d.invoiceId, inv);
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P002 3 0 0 0 0"));
    EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-20 2024 4"));
    EXPECT_EQ(stamp(other), before);

    // The delete clears the stamp of the invoice its stored header names.
    ASSERT_TRUE(store().remove(d.id));
    EXPECT_EQ(stamp(inv), QStringLiteral("  "));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ?"), {d.id}), 0);
    // The second delete finds no header any more, and the outcome says so instead of reporting
    // success for nothing.
    EXPECT_EQ(store().remove(d.id).message, QStringLiteral("此材料入库单已被其他用户删除!"));
    // The invoice is free again.
    MaterialReceiptDraft fresh = copied(inv);
    EXPECT_TRUE(store().save(fresh));
}

// Only an audited invoice with no settlement stamp and no settlement relation
// gives a receipt.
TEST_F(DbMaterialReceipt, TheCopyTakesOnlyAnOpenAuditedInvoice)
{
    const long long unaudited = invoice({{QStringLiteral("P001"), "1", "1"}}, QStringLiteral("S001"), false);
    const long long stamped = invoice({{QStringLiteral("P001"), "1", "1"}});
    // Only the date is set, neither year nor period, and that alone must make the invoice count as
    // settled.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = ? WHERE InvoiceMainID = ?"),
                   {QDate(2024, 4, 1), stamped});
    const long long related = invoice({{QStringLiteral("P001"), "1", "1"}});
    relate(related);
    const long long empty = invoice({});
    const long long open = invoice({{QStringLiteral("P001"), "1", "1"}});
    // The first three invoices each break one condition for being open and share one message. The
    // last two are audited and unsettled but give no lines: one has none, the other is asked for
    // under the number of a different invoice, so id and number have to match together.
    const struct {
        long long id;
        QString number;
        QString message;
    } cases[] = {
        {unaudited, QStringLiteral("FP%1").arg(unaudited), ly::kMaterialReceiptInvoiceNotOpen},
        {stamped, QStringLiteral("FP%1").arg(stamped), ly::kMaterialReceiptInvoiceNotOpen},
        {related, QStringLiteral("FP%1").arg(related), ly::kMaterialReceiptInvoiceNotOpen},
        {empty, QStringLiteral("FP%1").arg(empty), QStringLiteral("此材料不属于本仓库!")},
        {open, QStringLiteral("FP%1").arg(unaudited), QStringLiteral("此材料不属于本仓库!")}, // id and number disagree
    };
    for (const auto &c : cases) {
        MaterialReceiptCopy copy;
        const BillOutcome o = store().copyFromInvoice(c.id, c.number, copy);
        EXPECT_FALSE(o) << c.id;
        EXPECT_EQ(o.message, c.message) << c.id;
        EXPECT_TRUE(copy.lines.isEmpty());
        // The save refuses the same under the invoice's lock.
        MaterialReceiptDraft d;
        d.invoiceId = c.id;
        d.invoiceNum = c.number;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        d.lines = {{QStringLiteral("P001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}};
        // An open invoice without lines is no copy, but a receipt typed for it may carry it.
        if (c.id != empty) {
            EXPECT_EQ(store().save(d).message, c.message) << c.id;
        }
    }
    // The zero holds because the invoice without lines was left out of the saves above; it covers
    // the four saves that had to be refused.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
}

// Each guard is tried in the state that triggers it, so the order counts: audited, then posted,
// posting cleared, unaudited, then marked as a settlement's. A refused call must change nothing,
// or the next step would start from the wrong state.
TEST_F(DbMaterialReceipt, AuditUnauditAndTheGuardsOfEditAndDelete)
{
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}});
    MaterialReceiptDraft d = copied(inv);
    ASSERT_TRUE(store().save(d));

    ASSERT_TRUE(store().audit(d.id));
    EXPECT_EQ(store().audit(d.id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(store().checkEditable(d.id).message, QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    EXPECT_EQ(store().save(d).message, QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    EXPECT_EQ(store().remove(d.id).message, QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    // The posting mark is written by SQL while the audit still stands, so the refusal below is
    // about the posting and not about a missing audit.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '王会计' WHERE InOutMainID = ?"), {d.id});
    EXPECT_EQ(store().unaudit(d.id).message, QStringLiteral("该单据已记帐,不能弃审!"));
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '' WHERE InOutMainID = ?"), {d.id});
    ASSERT_TRUE(store().unaudit(d.id));
    EXPECT_EQ(store().unaudit(d.id).message, QStringLiteral("该单据尚未审核,不能弃审!"));
    EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-15 2024 4"));

    // A receipt a settlement wrote is shown, but not this window's to change,
    // audit or unaudit.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET BanlanceId = 77 WHERE InOutMainID = ?"), {d.id});
    // The receipt is neither audited nor posted by now, so the settlement mark alone has to
    // explain all five refusals. The calls in the braces run from left to right, and the load
    // afterwards shows that the delete among them removed nothing.
    for (const BillOutcome &o : {store().checkEditable(d.id), store().save(d), store().remove(d.id), store().audit(d.id),
                                 store().unaudit(d.id)})
        EXPECT_EQ(o.message, QStringLiteral("该单据由结算单生成,不能修改或删除!"));
    const std::optional<MaterialReceiptDraft> shown = store().load(d.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->number, d.number);
    EXPECT_EQ(shown->lines.size(), 1);
    EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-15 2024 4"));
}

// A number preview reserves nothing; a refused save takes nothing either.
// The number takes its year and month from the clock, as the preview does,
// whatever the receipt's date.
TEST_F(DbMaterialReceipt, APreviewAndARefusedSaveLeaveTheCountersAlone)
{
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}});
    // Kept until the end: the only save that succeeds must get exactly this number, which shows
    // that the previews and the refused saves in between used none up.
    const QString preview = store().previewNumber();
    EXPECT_EQ(store().previewNumber(), preview);
    // The two differ as long as the clock itself is not in April 2024. The receipt saved below is
    // dated in that month and must still get the clock's number.
    EXPECT_NE(store().previewNumber(QDate(2024, 4, 15)), preview);
    MaterialReceiptDraft bad = copied(inv);
    // The exponent form draws the "must be a number" message, while the seventeen plain digits
    // further down draw the range message, so the two refusals stay distinct.
    bad.lines[0].quantity = QStringLiteral("1e15");
    EXPECT_EQ(store().save(bad).message, QStringLiteral("(第 1 条单据分录)-数量必须为数字!"));
    MaterialReceiptDraft big = copied(inv);
    big.lines[0].money = QStringLiteral("12345678901234567");
    EXPECT_EQ(store().save(big).message, QStringLiteral("单据中第  1 条分录录入数据超出允许范围!"));
    MaterialReceiptDraft longRemark = copied(inv);
    longRemark.remark = QString(300, u'备');
    const auto idNow = [this] {
        return conn().scalar(QStringLiteral("SELECT IDNow FROM Gy_BillNumber WHERE BillCode = '1212'")).toLongLong();
    };
    // Read right before the save with the long remark, so the comparison after it covers that one
    // save.
    const long long nextId = idNow();
    const BillOutcome header = store().save(longRemark);
    EXPECT_EQ(header.message, QStringLiteral("单据表头录入数据超出允许范围!"));
    EXPECT_EQ(header.line, 0);
    EXPECT_EQ(idNow(), nextId) << "refused before its id was taken";
    EXPECT_EQ(stamp(inv), QStringLiteral("  "));
    MaterialReceiptDraft d = copied(inv);
    ASSERT_TRUE(store().save(d));
    EXPECT_EQ(d.number, preview);
    const std::optional<MaterialReceiptDraft> loaded = store().load(d.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->invoiceId, inv);
    EXPECT_EQ(loaded->lines.size(), 1);
    // The price loads as text without trailing zeros, so 10 / 5 reads "2".
    EXPECT_EQ(loaded->lines[0].price, QStringLiteral("2"));
}

// Typed numbers are stored as typed within the digits the account set's
// settings give their cells (the quantity its quantity digits, the prices
// the price digits, the money cells the amount digits); one beyond them is
// refused at its cell in the words for it, never rounded.
TEST_F(DbMaterialReceipt, TypedNumbersAreStoredAsTypedOrRefusedAtTheirCell)
{
    MaterialReceiptDraft d;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    // Without this flag the plan price and plan money would not be stored; the last check expects
    // both back.
    d.planColumnsShown = true;
    MaterialReceiptLine l;
    l.material = QStringLiteral("P001");
    l.quantity = QStringLiteral("1.2346");
    l.price = QStringLiteral("3.3333");
    // Deliberately not quantity times price, since 1.2346 x 3.3333 is about 4.12. Getting 10.13
    // back shows that the save keeps the typed amount and does not work it out again.
    l.money = QStringLiteral("10.13");
    l.planPrice = QStringLiteral("2.0001");
    l.planMoney = QStringLiteral("2.47");
    d.lines = {l};
    const ly::MaterialReceiptDigits digits{4, 4, 2, 16, 12, 16};
    for (const auto &[code, beyond] : {std::pair{u"005", "1.23456"}, std::pair{u"007", "12345678.1"},
                                      std::pair{u"009", "10.126"}}) {
        // Each pass spoils one cell of a fresh copy: five decimals in the quantity, eight whole
        // digits in the price, three decimals in the money. The draft d keeps its good values and
        // its id of 0 for the accepted save after the loop.
        MaterialReceiptDraft refused = d;
        MaterialReceiptLine &r = refused.lines[0];
        (code == std::u16string_view(u"005") ? r.quantity : code == std::u16string_view(u"007") ? r.price : r.money) =
            QString::fromLatin1(beyond);
        const BillOutcome o = MaterialReceiptStore(conn(), wctx(), digits).save(refused);
        EXPECT_EQ(o.message, QStringLiteral("单据中第  1 条分录录入数据超出允许范围!")) << beyond;
        EXPECT_EQ(o.column, QString::fromUtf16(code));
        EXPECT_EQ(refused.id, 0);
    }
    const BillOutcome o = MaterialReceiptStore(conn(), wctx(), digits).save(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P001 1.2346 3.3333 10.13 2.0001 2.47"));
}

// Two workstations, each a thread with its own connection.
class DbMaterialReceiptRace : public DbMaterialReceipt {
protected:
    // Runs a and b at the same time and returns their outcomes in argument order. Each thread
    // connects first and then waits at the latch, so the time taken to connect gives neither a
    // head start. Which one gets through first stays open, and callers have to accept both orders.
    template <class A, class B>
    std::pair<BillOutcome, BillOutcome> race(A a, B b)
    {
        const ly::ConnectionParams p = params();
        std::latch start(2);
        const auto on = [&](auto fn) {
            // fn is captured by value because it is a parameter of `on`, which may return before
            // the thread has called it. The other captures live in race() itself.
            return std::async(std::launch::async, [&, fn] {
                ly::Connection c;
                c.open(p);
                start.arrive_and_wait();
                return fn(c);
            });
        };
        auto x = on(a);
        auto y = on(b);
        // Both results are fetched before returning, so the threads are finished with p and start,
        // which they use by reference, when these go out of scope.
        return {x.get(), y.get()};
    }
};

TEST_F(DbMaterialReceiptRace, TwoReceiptsOfOneInvoiceLeaveOneAndItsStamp)
{
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}});
    const MaterialReceiptDraft d = copied(inv);
    const auto saving = [this, d](ly::Connection &c) {
        // A save writes into its draft, so each thread works on a copy of its own.
        MaterialReceiptDraft mine = d;
        return MaterialReceiptStore(c, wctx()).save(mine);
    };
    const auto [a, b] = race(saving, saving);
    // Exactly one save may succeed; two successes and two failures are both wrong.
    ASSERT_NE(bool(a), bool(b)) << a.message.toStdString() << " / " << b.message.toStdString();
    const QString lost = (a ? b : a).message;
    // The loser either saw the winner's receipt or was told that the document is busy; the timing
    // decides which.
    EXPECT_TRUE(lost == ly::kMaterialReceiptInvoiceTaken || lost == ly::kDocumentBusyMessage) << lost.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND InvoiceID = ?"), {inv}),
              1);
    EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-15 2024 4"));
}

// Either call may win, so the checks branch on the delete's outcome. What they rule out is a
// mixture, such as a deleted receipt whose invoice is still stamped, or an audited one whose stamp
// is gone.
TEST_F(DbMaterialReceiptRace, ADeleteRacingAnAuditLeavesAConsistentReceipt)
{
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}});
    MaterialReceiptDraft d = copied(inv);
    ASSERT_TRUE(store().save(d));
    const long long id = d.id;
    const auto [del, aud] = race([this, id](ly::Connection &c) { return MaterialReceiptStore(c, wctx()).remove(id); },
                                 [this, id](ly::Connection &c) { return MaterialReceiptStore(c, wctx()).audit(id); });
    const long long left = count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
    if (del) {
        EXPECT_EQ(left, 0);
        EXPECT_FALSE(aud);
        EXPECT_EQ(stamp(inv), QStringLiteral("  "));
    } else {
        // The audit came first: the receipt stays audited with its stamp.
        EXPECT_TRUE(aud) << aud.message.toStdString();
        EXPECT_EQ(left, 1);
        EXPECT_TRUE(del.message == ly::kMaterialReceiptAuditedOrPosted || del.message == ly::kDocumentBusyMessage)
            << del.message.toStdString();
        EXPECT_EQ(stamp(inv), QStringLiteral("2024-04-15 2024 4"));
    }
}
