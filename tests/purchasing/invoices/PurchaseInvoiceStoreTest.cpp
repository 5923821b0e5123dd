#include "basedata/MaterialStore.h"
#include "core/TextInputLayout.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceFixture.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include <future>
#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::PurchaseInvoiceActions;
using ly::PurchaseInvoiceDraft;
using ly::PurchaseInvoiceStore;
using ly::SaveMode;

namespace {

class DbPurchaseInvoice : public PurchaseInvoiceDbTest {
protected:
    PurchaseInvoiceStore store() { return PurchaseInvoiceStore(conn(), invoiceContext()); }
    PurchaseInvoiceActions actions(const QString &op = QStringLiteral("001"))
    {
        return PurchaseInvoiceActions(conn(), invoiceContext(op));
    }
    BillOutcome audit(long long id, const QString &op = QStringLiteral("001"))
    {
        return actions(op).audit(id, QStringLiteral("Cg_pfpinput_check"));
    }
    BillOutcome unaudit(long long id) { return actions().unaudit(id, QStringLiteral("Cg_pfpinput_check")); }
    QString row(long long id, const QString &columns)
    {
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT %1 FROM Cg_InvoiceSub WHERE InvoiceMainID = ? "
                                                       "ORDER BY InvoiceSubID").arg(columns),
                                        {id});
        QStringList out;
        rs.moveFirst();
        for (const QString &c : columns.split(QStringLiteral(", ")))
            out << (rs.isNull(c) ? QStringLiteral("null") : Decimal::fromVariant(rs.value(c)).toString());
        return out.join(u'|');
    }
    Decimal number(const QString &sql, const QVariantList &args = {})
    {
        return Decimal::fromVariant(value(sql, args));
    }
    // The invoiced totals the order lines must hold: the audited invoices' lines.
    Decimal auditedQuantity()
    {
        return number(QStringLiteral("SELECT COALESCE(SUM(s.Quantity), 0) FROM Cg_InvoiceSub s JOIN Cg_InvoiceMain m "
                                     "ON m.InvoiceMainID = s.InvoiceMainID WHERE m.Checker <> ''"));
    }
};

} // namespace

// A red VAT invoice typed positive is stored negative except price and rate,
// and loads back positive under its own kind; its number is of bill code 1109.
TEST_F(DbPurchaseInvoice, RedInvoicesStoreTheirSignAndLoadBackUnderTheirKind)
{
    PurchaseInvoiceDraft d = invoice(6);
    const long long id = saveInvoice(d);
    EXPECT_TRUE(d.header.t(ly::IvFieldNumber).startsWith(QStringLiteral("CHZ"))) << d.header.t(1).toStdString();
    EXPECT_EQ(row(id, QStringLiteral("Quantity, PriceYb, MoneyYb, TaxRate, TaxMoneyYb, TotalMoneyYb, TotalMoneyBb")),
              QStringLiteral("-4|10.5|-42|17|-7.14|-49.14|-49.14"));
    EXPECT_EQ(number(QStringLiteral("SELECT NowValueFor FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}),
              Decimal::fromString(u"-49.14"));

    PurchaseInvoiceDraft loaded;
    ASSERT_EQ(store().load(id, loaded), ly::InvoiceLoad::Loaded);
    EXPECT_EQ(loaded.InvoiceType, 6);
    EXPECT_EQ(loaded.lines[0].cells[5].toStdString(), "4");
    EXPECT_EQ(loaded.lines[0].cells[9].toStdString(), "49.14");
    EXPECT_EQ(loaded.header.t(ly::IvFieldRate).toStdString(), "1.0000");
    EXPECT_EQ(loaded.header.code(ly::IvFieldRate).toStdString(), "0");

    // A red ordinary invoice has no tax; an invoice whose flags match no kind is not loaded.
    PurchaseInvoiceDraft red = invoice(5);
    const long long redId = saveInvoice(red);
    EXPECT_EQ(row(redId, QStringLiteral("Quantity, PriceYb, MoneyYb, TaxMoneyYb, TotalMoneyYb")),
              QStringLiteral("-4|10.5|-42|0|-42"));
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET PeriodStarFlag = 1 WHERE InvoiceMainID = ?"), {redId});
    EXPECT_EQ(store().load(redId, loaded), ly::InvoiceLoad::UnknownKind);
    EXPECT_EQ(store().load(99999, loaded), ly::InvoiceLoad::Missing);
}

// Standard-currency money follows the currency's flag; the save's procedure
// records the cost per stock unit as the material's latest receipt cost.
TEST_F(DbPurchaseInvoice, StandardCurrencyAndTheNewCost)
{
    conn().execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag, i_id) "
                                  "VALUES ('HKD', '港币', 8, 1, 3)"));
    PurchaseInvoiceDraft d = invoice(4);
    d.header.set(ly::IvFieldCurrency, QStringLiteral("港币"), QStringLiteral("HKD"));
    d.header.set(ly::IvFieldRate, QStringLiteral("8.0000"), QStringLiteral("1"));
    d.lines[0].setCell(u"010", QStringLiteral("100"));
    ly::checkPurchaseInvoiceNumberCell(d.lines[0], 4, u"010", 4, 2);
    const long long id = saveInvoice(d);
    EXPECT_EQ(row(id, QStringLiteral("MoneyYb, TotalMoneyYb, MoneyBb, TotalMoneyBb")),
              QStringLiteral("85.47|100|10.68|12.5"));
    // 10.68 for 4 reels of 1000 pieces.
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")),
              Decimal::fromString(u"0.00267"));
    // A red invoice sets no new cost.
    PurchaseInvoiceDraft red = invoice(6);
    saveInvoice(red);
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")),
              Decimal::fromString(u"0.00267"));
}

// A deleted invoice takes back the latest cost it set: each material holds
// what the other invoices give, as if the deleted one had never been saved.
TEST_F(DbPurchaseInvoice, ADeleteLeavesTheLatestCostTheOtherInvoicesGive)
{
    const auto cost = [this](const char *material) {
        return number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = ?"),
                      {QString::fromLatin1(material)})
            .toString()
            .toStdString();
    };
    // 4 at `price`: P001 per 1000 pieces a reel, P002 four reels a piece.
    const auto saved = [this](int kind, const char *price, const QStringList &materials) {
        PurchaseInvoiceDraft d = invoice(kind, materials);
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kind);
        for (ly::PurchaseInvoiceLine &l : d.lines) {
            l.setCell(k.price, QString::fromLatin1(price));
            ly::checkPurchaseInvoiceNumberCell(l, kind, k.price, 4, 2);
        }
        return saveInvoice(d);
    };
    ASSERT_EQ(cost("P002"), "0");
    const long long first = saved(3, "10.5", {QStringLiteral("P001"), QStringLiteral("P002")});
    const long long second = saved(3, "12", {QStringLiteral("P001")});
    const long long red = saved(5, "20", {QStringLiteral("P001"), QStringLiteral("P002")});
    ASSERT_EQ(cost("P001"), "0.012");
    ASSERT_EQ(cost("P002"), "42");

    // A red invoice set no cost: its delete changes none.
    ASSERT_TRUE(store().remove(red));
    EXPECT_EQ(cost("P001"), "0.012");
    EXPECT_EQ(cost("P002"), "42");
    // An older one: the later invoice's cost stays; one no other invoice
    // gives goes back to 0.
    ASSERT_TRUE(store().remove(first));
    EXPECT_EQ(cost("P001"), "0.012");
    EXPECT_EQ(cost("P002"), "0");
    // The latest: the one before it gives the cost again.
    const long long third = saved(3, "11", {QStringLiteral("P001")});
    ASSERT_EQ(cost("P001"), "0.011");
    ASSERT_TRUE(store().remove(third));
    EXPECT_EQ(cost("P001"), "0.012");

    // A delete refused under the lock changes no cost.
    ASSERT_TRUE(audit(second));
    const long long later = saved(3, "13", {QStringLiteral("P001")});
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = '2024-04-20' WHERE InvoiceMainID = ?"),
                   {later});
    EXPECT_EQ(store().remove(later).message.toStdString(), "该单据已结算,不能修改或删除!");
    EXPECT_EQ(cost("P001"), "0.013");
    // The last invoice of a material gone: it has no latest cost, 0.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = NULL WHERE InvoiceMainID = ?"), {later});
    ASSERT_TRUE(unaudit(second));
    ASSERT_TRUE(store().remove(second));
    EXPECT_EQ(cost("P001"), "0.013");
    ASSERT_TRUE(store().remove(later));
    EXPECT_EQ(cost("P001"), "0");
}

namespace {

// A step of the latest-cost cases: 't' types `value` as the latest cost of
// `materials` in the material file, 's' saves invoice `name` of them at
// price `value` (4 each, kind 3), 'e' edits it to those lines, 'd' deletes it.
struct CostStep {
    char op;
    const char *name;
    const char *value = "";
    const char *materials = "P001";
};

} // namespace

// The latest receipt cost as the invoices leave it: a delete, or an edit that
// drops a material's line, gives the material back the cost it had before
// that invoice set it, when that invoice was the last to set it, and leaves
// it otherwise; a cost typed in the material file stands until an invoice
// sets another. P001 is 1000 pieces a reel (price 12 gives 0.012), P002 four
// reels a piece (10.5 gives 42).
TEST_F(DbPurchaseInvoice, TheLatestCostGoesBackToWhatTheInvoiceLastToSetItReplaced)
{
    struct Case {
        const char *what;
        std::vector<CostStep> steps;
        const char *p001, *p002;
    };
    const Case cases[] = {
        {"a typed cost, an invoice saved and deleted", {{'t', "", "0.0075"}, {'s', "X", "12"}, {'d', "X"}}, "0.0075", "0"},
        {"A B C, A edited, C deleted",
         {{'s', "A", "10"}, {'s', "B", "20"}, {'s', "C", "30"}, {'e', "A", "11"}, {'d', "C"}}, "0.011", "0"},
        {"... and A deleted: B's",
         {{'s', "A", "10"}, {'s', "B", "20"}, {'s', "C", "30"}, {'e', "A", "11"}, {'d', "C"}, {'d', "A"}}, "0.02", "0"},
        {"... and B, then A deleted: as before them all",
         {{'t', "", "0.0075"}, {'s', "A", "10"}, {'s', "B", "20"}, {'s', "C", "30"}, {'e', "A", "11"}, {'d', "C"},
          {'d', "B"}, {'d', "A"}},
         "0.0075", "0"},
        {"an edit drops a material's line",
         {{'t', "", "0.5", "P002"}, {'s', "A", "10.5", "P001 P002"}, {'e', "A", "12", "P001"}}, "0.012", "0.5"},
        {"an edit keeps the line of a material a later invoice set: the later cost stays",
         {{'s', "A", "10", "P001 P002"}, {'s', "B", "20", "P002"}, {'e', "A", "10", "P001"}, {'d', "B"}}, "0.01", "0"},
        {"an older invoice deleted leaves the later one's cost",
         {{'s', "A", "10"}, {'s', "B", "20"}, {'d', "A"}}, "0.02", "0"},
        {"a cost typed after the invoice stands when it is deleted",
         {{'s', "X", "12"}, {'t', "", "0.0075"}, {'d', "X"}}, "0.0075", "0"},
        {"a typed cost between two invoices comes back when the later goes",
         {{'s', "A", "10"}, {'t', "", "0.0075"}, {'s', "B", "20"}, {'d', "A"}, {'d', "B"}}, "0.0075", "0"},
        {"a typed cost until an invoice sets another", {{'t', "", "0.0075"}, {'s', "A", "12"}}, "0.012", "0"},
    };
    const ly::TextInputLayout layout = ly::LoadTextInput(conn(), QStringLiteral("Gy_material"));
    const auto cost = [this](const char *material) {
        return number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = ?"), {QString::fromLatin1(material)})
            .toString()
            .toStdString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, PurchaseInvoiceDraft> invoices;
        for (const CostStep &step : c.steps) {
            const QStringList materials = QString::fromLatin1(step.materials).split(u' ');
            const QString value = QString::fromLatin1(step.value);
            if (step.op == 't') {
                for (const QString &m : materials) {
                    ly::MaterialStore material(conn(), layout);
                    ly::MaterialPanelValues v = ly::MaterialPanelValues::fromView(material.viewRow(m));
                    v.text[21] = value;
                    const auto refused = material.save(v, false);
                    ASSERT_FALSE(refused) << refused->message.toStdString();
                }
                continue;
            }
            if (step.op == 'd') {
                const BillOutcome o = store().remove(invoices.at(step.name).id);
                ASSERT_TRUE(o) << step.name << ": " << o.message.toStdString();
                continue;
            }
            PurchaseInvoiceDraft d = invoice(3, materials);
            for (ly::PurchaseInvoiceLine &l : d.lines) {
                l.setCell(u"006", value);
                ly::checkPurchaseInvoiceNumberCell(l, 3, u"006", 4, 2);
            }
            if (step.op == 'e') {
                const PurchaseInvoiceDraft &saved = invoices.at(step.name);
                d.id = saved.id;
                d.rowVer = saved.rowVer;
                d.header.set(ly::IvFieldNumber, saved.header.t(ly::IvFieldNumber));
            }
            const BillOutcome o = store().save(d, step.op == 'e' ? SaveMode::Edit : SaveMode::New, {});
            ASSERT_TRUE(o) << step.name << ": " << o.message.toStdString();
            invoices[step.name] = d;
        }
        EXPECT_EQ(cost("P001"), c.p001);
        EXPECT_EQ(cost("P002"), c.p002);
        for (auto &[name, d] : invoices)
            store().remove(d.id);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_NewInCostSet")).toInt(), 0);
        conn().execute(QStringLiteral("UPDATE gy_material SET newincost = 0"));
    }
}

// Two workstations: one edits A while the other deletes C, both of P001's
// cost, queued behind a third that changes P001. Whichever goes first, A's
// edited cost is the latest and stays; no deadlock.
TEST_F(DbPurchaseInvoice, AnEditAndADeleteOfOneMaterialsCostQueueAndAgree)
{
    const auto priced = [this](const char *price) {
        PurchaseInvoiceDraft d = invoice(3);
        d.lines[0].setCell(u"006", QString::fromLatin1(price));
        ly::checkPurchaseInvoiceNumberCell(d.lines[0], 3, u"006", 4, 2);
        return d;
    };
    PurchaseInvoiceDraft a = priced("10"), b = priced("20"), c = priced("30");
    for (PurchaseInvoiceDraft *d : {&a, &b, &c})
        saveInvoice(*d);
    PurchaseInvoiceDraft edited = priced("11");
    edited.id = a.id;
    edited.rowVer = a.rowVer;
    edited.header.set(ly::IvFieldNumber, a.header.t(ly::IvFieldNumber));
    const long long deadlocksBefore = deadlocksDetected(conn());
    std::future<BillOutcome> editing, removing;
    {
        const auto holder = openSecond();
        ly::Transaction hold(*holder);
        // A new version of the row, as a cost update leaves it: the waiting
        // statements find the row changed under them.
        holder->execute(QStringLiteral("UPDATE gy_material SET newincost = newincost WHERE MNumber = 'P001'"));
        editing = onWorkstation(params(), [this, edited](ly::Connection &conn) {
            PurchaseInvoiceDraft mine = edited;
            return PurchaseInvoiceStore(conn, invoiceContext()).save(mine, SaveMode::Edit, {});
        });
        ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
        removing = onWorkstation(params(), [this, id = c.id](ly::Connection &conn) {
            return PurchaseInvoiceStore(conn, invoiceContext()).remove(id);
        });
        ASSERT_TRUE(waitForQueuedSessions(conn(), 2));
        hold.commit();
    }
    const BillOutcome e = editing.get(), r = removing.get();
    EXPECT_TRUE(e) << e.message.toStdString();
    EXPECT_TRUE(r) << r.message.toStdString();
    EXPECT_EQ(deadlocksDetected(conn()), deadlocksBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")).toString(),
              QStringLiteral("0.011"));
    // A, the latest, goes: B's cost again.
    ASSERT_TRUE(store().remove(a.id));
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")).toString(),
              QStringLiteral("0.02"));
}

TEST_F(DbPurchaseInvoice, SaveChecksTellTheOperatorWhatIsWrong)
{
    struct Case {
        const char *what;
        std::function<void(PurchaseInvoiceDraft &)> change;
        int kind;
        const char *message;
    };
    const Case cases[] = {
        {"no lines", [](PurchaseInvoiceDraft &d) { d.lines.clear(); }, 3, "单据分录行数不能为零!"},
        {"repeated material", [](PurchaseInvoiceDraft &d) { d.lines.append(d.lines[0]); }, 3,
         "(第 2 条单据分录)-物料编码与第1行分录物料编码重复!"},
        {"not purchasable", [](PurchaseInvoiceDraft &d) { d.lines[0].setCell(u"001", QStringLiteral("P003")); }, 4,
         "(第 1 条单据分录)-此物料编码不存在!"},
        {"rate zero", [](PurchaseInvoiceDraft &d) { d.header.set(ly::IvFieldRate, QStringLiteral("0")); }, 3,
         "汇率不能为零!"},
        {"rate not a number", [](PurchaseInvoiceDraft &d) { d.header.set(ly::IvFieldRate, QStringLiteral("x")); }, 3,
         "汇率必须为数字!"},
        {"date before the login's year",
         [](PurchaseInvoiceDraft &d) { d.header.set(ly::IvFieldDate, QStringLiteral("2023-12-31")); }, 5,
         "发票日期中的年份不能小于当前会计年!"},
        {"date outside the calendar",
         [](PurchaseInvoiceDraft &d) { d.header.set(ly::IvFieldDate, QStringLiteral("2030-01-05")); }, 3,
         "发票日期不在会计年月内!"},
    };
    for (const Case &c : cases) {
        PurchaseInvoiceDraft d = invoice(c.kind);
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_FALSE(o) << c.what;
        EXPECT_EQ(o.message.toStdString(), c.message) << c.what;
    }
    // Purchasing closed April; an opening invoice takes the opening period until the opening is closed.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period = 4"));
    PurchaseInvoiceDraft d = invoice(3);
    EXPECT_EQ(store().save(d, SaveMode::New, {}).message.toStdString(), "发票日期所在的会计期间已经结帐!");
    PurchaseInvoiceDraft opening = invoice(2);
    const long long id = saveInvoice(opening);
    EXPECT_EQ(value(QStringLiteral("SELECT Period FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).toInt(), 1);
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Cg_StartAccount'"));
    PurchaseInvoiceDraft late = invoice(1);
    EXPECT_EQ(store().save(late, SaveMode::New, {}).message.toStdString(), "期初发票已经结帐!");
}

// An opening invoice is edited in the opening period until the opening is
// closed; each refusal is told where it was, the opening's own first, the
// rate before its period's, the stored invoice's marks before the period.
TEST_F(DbPurchaseInvoice, AnOpeningInvoiceIsEditedInTheOpeningPeriodUntilTheOpeningIsClosed)
{
    PurchaseInvoiceDraft fresh = invoice(2);
    const long long id = saveInvoice(fresh);
    const auto edit = [&](const QString &rate) {
        PurchaseInvoiceDraft d;
        EXPECT_EQ(store().load(id, d), ly::InvoiceLoad::Loaded);
        d.header.set(ly::IvFieldRemark, QStringLiteral("改过"));
        if (!rate.isEmpty())
            d.header.set(ly::IvFieldRate, rate, QStringLiteral("0"));
        return store().save(d, SaveMode::Edit, {});
    };
    const QString janClosed = QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = %1 WHERE KjYear = 2024 AND Period = 1");
    const struct {
        const char *what;
        QString change, undo;
        const char *rate;
        const char *message;
    } cases[] = {
        {"the opening closed, the rate wrong too",
         QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Cg_StartAccount'"),
         QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE ItemCode = 'Cg_StartAccount'"), "x",
         "期初发票已经结帐!"},
        {"no starting period", QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 0 WHERE KjYear = 2024 AND Period = 1"),
         QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = 2024 AND Period = 1"), "",
         "会计期间表中未设开账月份!"},
        {"its period closed, the rate wrong too", janClosed.arg(1), janClosed.arg(0), "x", "汇率必须为数字!"},
        {"its period closed", janClosed.arg(1), janClosed.arg(0), "", "发票日期所在的会计期间已经结帐!"},
        {"audited, its period closed",
         janClosed.arg(1) + QStringLiteral("; UPDATE Cg_InvoiceMain SET Checker = '李四' WHERE InvoiceMainID = %1").arg(id),
         janClosed.arg(0) + QStringLiteral("; UPDATE Cg_InvoiceMain SET Checker = '' WHERE InvoiceMainID = %1").arg(id),
         "", "该单据已审核确认,不能修改或删除!"},
        // Stored in an open February, the opening period it is saved into is judged on its own.
        {"stored elsewhere, the opening period closed",
         janClosed.arg(1) + QStringLiteral("; UPDATE Cg_InvoiceMain SET Period = 2 WHERE InvoiceMainID = %1").arg(id),
         janClosed.arg(0) + QStringLiteral("; UPDATE Cg_InvoiceMain SET Period = 1 WHERE InvoiceMainID = %1").arg(id),
         "", "发票日期所在的会计期间已经结帐!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &sql : c.change.split(QStringLiteral("; ")))
            conn().execute(sql);
        EXPECT_EQ(edit(QString::fromLatin1(c.rate)).message.toStdString(), c.message);
        for (const QString &sql : c.undo.split(QStringLiteral("; ")))
            conn().execute(sql);
        EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id})
                      .toString()
                      .trimmed()
                      .toStdString(),
                  "");
    }
    const BillOutcome o = edit(QString());
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).toString().trimmed(),
              QStringLiteral("改过"));
    EXPECT_EQ(value(QStringLiteral("SELECT Period FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).toInt(), 1);
}

// Edit, delete, audit and unaudit each re-check the marks under the lock.
TEST_F(DbPurchaseInvoice, MarksLockTheInvoiceInsideEveryWritingAction)
{
    PurchaseInvoiceDraft d = invoice(3);
    const long long id = saveInvoice(d);
    PurchaseInvoiceDraft stale = d;

    // Another workstation edits first: this one's edit is told to reopen.
    PurchaseInvoiceDraft other = d;
    ASSERT_TRUE(store().save(other, SaveMode::Edit, {}));
    EXPECT_EQ(store().save(stale, SaveMode::Edit, {}).message.toStdString(), "该单据已被其他用户修改,请重新打开!");

    ASSERT_TRUE(audit(id));
    EXPECT_EQ(audit(id).message.toStdString(), "该单据已审核确认,不能再审核!");
    EXPECT_EQ(store().save(other, SaveMode::Edit, {}).message.toStdString(), "该单据已审核确认,不能修改或删除!");
    EXPECT_EQ(store().remove(id).message.toStdString(), "该单据已审核确认,不能修改或删除!");
    EXPECT_EQ(store().checkEditable(id).message.toStdString(), "该单据已审核确认,不能修改或删除!");

    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ApbookFlag = 1 WHERE InvoiceMainID = ?"), {id});
    EXPECT_EQ(unaudit(id).message.toStdString(), "该单据已被应付系统使用,不允许弃审!");
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ApbookFlag = NULL, ChalkitupMan = '  ' WHERE InvoiceMainID = ?"),
                   {id});
    ASSERT_TRUE(unaudit(id)); // blanks are no posting
    EXPECT_EQ(unaudit(id).message.toStdString(), "该单据尚未审核,不能弃审!");

    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = '2024-04-20' WHERE InvoiceMainID = ?"), {id});
    EXPECT_EQ(store().remove(id).message.toStdString(), "该单据已结算,不能修改或删除!");
    EXPECT_EQ(audit(id).message.toStdString(), "该单据已结算,不能审核或弃审!");
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = NULL, ChalkitupMan = '王会计' "
                                  "WHERE InvoiceMainID = ?"),
                   {id});
    EXPECT_EQ(store().remove(id).message.toStdString(), "该单据已结账,不能修改或删除!");

    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET ChalkitupMan = '' WHERE InvoiceMainID = ?"), {id});
    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(store().remove(id).message.toStdString(), "该单据已不存在!");
    EXPECT_EQ(unaudit(id).message.toStdString(), "该单据已不存在!");
    EXPECT_TRUE(store().checkEditable(id));
    // Operator 002 holds no audit right: refused before anything is read.
    PurchaseInvoiceDraft again = invoice(3);
    const long long id2 = saveInvoice(again);
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(audit(id2, QStringLiteral("002")));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
}

// The order's invoiced totals always equal what the audited invoices hold,
// red ones taken off, each line posted to the order line it came from.
TEST_F(DbPurchaseInvoice, AuditPostsToTheOrderLineAndUnauditTakesItBack)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft blue = invoiceFromOrder(4, order);
    ASSERT_EQ(blue.lines.size(), 1);
    EXPECT_EQ(blue.header.t(ly::IvFieldRate).toStdString(), "7.0000");
    EXPECT_EQ(blue.header.code(ly::IvFieldSupplier).toStdString(), "S001");
    EXPECT_EQ(blue.lines[0].orderSubId, 1);
    EXPECT_EQ((QStringList{blue.lines[0].cells.begin() + 4, blue.lines[0].cells.end()}).join(u'|').toStdString(),
              "13|10.0000|10|100.00|13.00|113.00"); // the amounts at the amount's decimals
    const long long blueId = saveInvoice(blue);

    PurchaseInvoiceDraft red = invoiceFromOrder(6, order);
    red.lines[0].setCell(u"006", QStringLiteral("4"));
    ASSERT_TRUE(ly::checkPurchaseInvoiceNumberCell(red.lines[0], 6, u"006", 4, 2));
    const long long redId = saveInvoice(red);

    ASSERT_TRUE(audit(blueId));
    EXPECT_EQ(invoicedQuantity(order), Decimal(10));
    EXPECT_EQ(invoicedMoney(order), Decimal(791));
    EXPECT_EQ(number(QStringLiteral("SELECT payment FROM Gy_Supplier WHERE SupplierCode = 'S001'")), Decimal(791));
    ASSERT_TRUE(audit(redId));
    EXPECT_EQ(invoicedQuantity(order), Decimal(6));
    EXPECT_EQ(invoicedMoney(order), Decimal::fromString(u"474.6"));
    // The red invoice credits 4 of the 10: the blue one stays audited under it.
    EXPECT_EQ(unaudit(blueId).message.toStdString(), "此发票对应的采购订单已开红字发票,不允许弃审!");
    EXPECT_EQ(invoicedQuantity(order), Decimal(6));
    EXPECT_EQ(invoicedQuantity(order), auditedQuantity());
    ASSERT_TRUE(unaudit(redId));
    EXPECT_EQ(invoicedQuantity(order), Decimal(10));
    ASSERT_TRUE(unaudit(blueId));
    EXPECT_EQ(invoicedQuantity(order), Decimal());
    EXPECT_EQ(invoicedMoney(order), Decimal());
    EXPECT_EQ(number(QStringLiteral("SELECT payment FROM Gy_Supplier WHERE SupplierCode = 'S001'")), Decimal());

    // A line typed by hand on an invoice naming the order posts to the
    // order's first line of its material.
    PurchaseInvoiceDraft typed = invoice(3);
    typed.header.set(ly::IvFieldOrder, QStringLiteral("x"), QString::number(order));
    const long long typedId = saveInvoice(typed);
    ASSERT_TRUE(audit(typedId));
    EXPECT_EQ(invoicedQuantity(order), Decimal(4));
}

// Each workstation is a thread with a connection of its own.
TEST_F(DbPurchaseInvoice, OfTwoAuditsAtOnceOneWinsAndTheOrderMovesOnce)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
    const long long id = saveInvoice(d);
    QStringList results;
    std::mutex m;
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = PurchaseInvoiceActions(c, invoiceContext()).audit(id, QStringLiteral("Cg_pfpinput_check"));
        std::lock_guard lock(m);
        results << (o ? QStringLiteral("ok") : o.message);
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    EXPECT_EQ(invoicedQuantity(order), Decimal(10));
}

TEST_F(DbPurchaseInvoice, ADeleteRacingAnAuditLeavesOneOfThemDone)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
    const long long id = saveInvoice(d);
    QStringList results;
    std::mutex m;
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        const BillOutcome o = w == 0 ? PurchaseInvoiceActions(c, invoiceContext()).audit(id, QStringLiteral("Cg_pfpinput_check"))
                                     : PurchaseInvoiceStore(c, invoiceContext()).remove(id);
        std::lock_guard lock(m);
        results << (o ? QStringLiteral("ok") : o.message);
    });
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    const bool exists = value(QStringLiteral("SELECT 1 FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).isValid();
    EXPECT_EQ(invoicedQuantity(order), exists ? Decimal(10) : Decimal());
}

// A delete taking back the cost of P001 and P002 and a save of lines P002,
// P001: a third workstation holds P002 until the delete holds P001 and waits
// for it, and the save, its lines written, waits too. Once it lets go both
// end, one after the other, without a deadlock.
TEST_F(DbPurchaseInvoice, ASaveAndADeleteOfTheSameMaterialsInOppositeOrdersQueue)
{
    const auto priced = [](PurchaseInvoiceDraft d, const char *price) {
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(3);
        for (ly::PurchaseInvoiceLine &l : d.lines) {
            l.setCell(k.price, QString::fromLatin1(price));
            ly::checkPurchaseInvoiceNumberCell(l, 3, k.price, 4, 2);
        }
        return d;
    };
    PurchaseInvoiceDraft older = priced(invoice(3, {QStringLiteral("P001"), QStringLiteral("P002")}), "10.5");
    const long long deleted = saveInvoice(older);
    const long long deadlocksBefore = deadlocksDetected(conn());
    const PurchaseInvoiceDraft later = priced(invoice(3, {QStringLiteral("P002"), QStringLiteral("P001")}), "12");
    std::future<BillOutcome> removing, saving;
    {
        const auto holder = openSecond();
        ly::Transaction hold(*holder);
        // The lock a cost update takes, without a new row version (SQLite: the
        // holder's writing transaction holds the file).
        if (holder->dialect().isPostgres())
            holder->query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = 'P002' FOR NO KEY UPDATE"));
        removing = onWorkstation(params(), [this, deleted](ly::Connection &c) {
            return PurchaseInvoiceStore(c, invoiceContext()).remove(deleted);
        });
        ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
        saving = onWorkstation(params(), [this, later](ly::Connection &c) {
            PurchaseInvoiceDraft mine = later;
            return PurchaseInvoiceStore(c, invoiceContext()).save(mine, SaveMode::New, {});
        });
        ASSERT_TRUE(waitForQueuedSessions(conn(), 2));
        hold.commit();
    }
    const BillOutcome removed = removing.get(), saved = saving.get();
    EXPECT_TRUE(removed) << removed.message.toStdString();
    EXPECT_TRUE(saved) << saved.message.toStdString();
    EXPECT_EQ(deadlocksDetected(conn()), deadlocksBefore);
    // The save came last: its cost stands on both materials.
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")).toString(),
              QStringLiteral("0.012"));
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P002'")).toString(),
              QStringLiteral("48"));
}

// A latest cost that the material's cost column cannot hold (P002 comes four
// reels to a piece: a reel at 30,000,000,000 costs 120,000,000,000 a piece)
// is told at its line before the invoice is numbered: no number, no id, no
// row; a red invoice sets no cost, and a cost just inside the column saves.
TEST_F(DbPurchaseInvoice, ALatestCostThatCannotBeStoredIsToldAtItsLine)
{
    const auto counters = [this] {
        ly::RecordSet rs = conn().query(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM Gy_Maxnum), (SELECT SUM(NowNumber) FROM Gy_Maxnum), "
            "(SELECT SUM(IDNow) FROM Gy_BillNumber)"));
        return QStringList{rs.text(0, 0), rs.text(0, 1), rs.text(0, 2)}.join(u'|');
    };
    struct Case {
        int kind;
        const char *price;
        const char *message; // "" when it saves
    };
    const Case cases[] = {
        {3, "30000000000", "单据中第  2 条分录录入数据超出允许范围!"},
        {4, "30000000000", "单据中第  2 条分录录入数据超出允许范围!"},
        {5, "30000000000", ""},
        {3, "24999999999", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + c.price);
        PurchaseInvoiceDraft d = invoice(c.kind, {QStringLiteral("P001"), QStringLiteral("P002")});
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(c.kind);
        d.lines[1].setCell(k.quantity, QStringLiteral("1"));
        d.lines[1].setCell(k.price, QString::fromLatin1(c.price));
        ASSERT_TRUE(ly::checkPurchaseInvoiceNumberCell(d.lines[1], c.kind, k.price, 4, 2));
        const QString before = counters();
        const long long invoices = value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")).toLongLong();
        const BillOutcome o = store().save(d, SaveMode::New, {});
        if (*c.message == 0) {
            EXPECT_TRUE(o) << o.message.toStdString();
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message.toStdString(), c.message);
        EXPECT_EQ(o.focus, BillOutcome::LineCell);
        EXPECT_EQ(o.line, 2);
        EXPECT_EQ(counters(), before);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")).toLongLong(), invoices);
    }
    EXPECT_EQ(number(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P002'")).toString(),
              QStringLiteral("99999999996"));
}
