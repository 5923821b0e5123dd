#include "warehouse/sell-out/SellOutFixture.h"

#include "core/AccountOptions.h"
#include "core/Session.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/WarehouseWindowFixture.h"

#include <QTest>

#include <functional>

using namespace ly;

namespace {

template <class W>
struct ExpiryKind;
// The finished goods' expiry may not fall before the business date...
template <>
struct ExpiryKind<KF_FrmProductIn> {
    static const NoSourceDocumentKind &get() { return productInKind(); }
};
// ... the other receipt's before the document's own date.
template <>
struct ExpiryKind<KF_FrmOtherIn> {
    static const NoSourceDocumentKind &get() { return otherInKind(); }
};

} // namespace

// A receipt of the business date 2024-04-15 with one line of M2 (kept by
// batch) in area A1, batch B1, expiring 2024-04-20, saved while shelf life
// was managed and M1, M2 and M3 were kept by it. The date the rule compares with then moves on: the
// business date for the finished goods, the document's date (moved by the
// operator) for the other receipt.
template <class W>
class DbNoSourceExpiryWindow : public WarehouseWindowTest<SellOutDbTest, W> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest<SellOutDbTest, W>::SetUp();
        this->grantWarehouses({QStringLiteral("01")});
        this->setOption("KF_Quan", 1);
        this->session_.params.StockOptions[KF_Quan] = 1;
        this->conn().execute(QStringLiteral("UPDATE gy_material SET isbzqgl = 1 WHERE MNumber IN ('M1', 'M2', 'M3')"));
    }

    static const NoSourceDocumentKind &kind() { return ExpiryKind<W>::get(); }

    long long storedReceipt()
    {
        this->session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        NoSourceDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("01");
        d.operType = kind().operType;
        NoSourceLine l;
        l.material = QStringLiteral("M2");
        l.area = QStringLiteral("A1");
        l.batch = QStringLiteral("B1");
        l.quantity = Decimal(2);
        l.quantityDue = l.quantity;
        l.invalidDate = QDate(2024, 4, 20);
        d.lines = {l};
        const BillOutcome o = NoSourceStore(this->conn(), this->context(), kind()).save(d);
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }

    W &editFromList(long long id)
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = id;
        how.Str_PassQueryCondi = {QStringLiteral(" where 1=1"), {}};
        W &w = this->open(how);
        EXPECT_EQ(w.billId(), id);
        w.runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        return w;
    }

    // The date the rule compares with moves to `date`.
    void moveDate(W &w, const QDate &date)
    {
        if (kind().expiryRule == ExpiryRule::BusinessDate) {
            this->session_.ctx.Dat_BusinessDate = date;
            return;
        }
        EntryField *f = w.LrText(kind().fields.date);
        f->setFocus();
        f->clear();
        QTest::keyClicks(f, date.toString(u"yyyy-MM-dd"));
        EXPECT_TRUE(w.CheckHeaderField(kind().fields.date));
    }

    QString storedLine(long long id, int line)
    {
        const RecordSet rs = this->conn().query(QStringLiteral("SELECT MNumber, BatchNum, FactReceiptQuan, InvalidDate "
                                                               "FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                               "AND InOutSubID = ?"),
                                                {id, line});
        if (rs.eof())
            return QString();
        return rs.trimmed(u"MNumber") + u'|' + rs.trimmed(u"BatchNum") + u'|' + rs.dec(u"FactReceiptQuan").toString() +
               u'|' + rs.date(u"InvalidDate").toString(u"yyyy-MM-dd");
    }

    // 保存, and what it told.
    QStringList save(W &w)
    {
        const qsizetype told = this->ui->texts().size();
        this->ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        return this->ui->texts().mid(told);
    }
};

using ExpiryWindows = ::testing::Types<KF_FrmProductIn, KF_FrmOtherIn>;
TYPED_TEST_SUITE(DbNoSourceExpiryWindow, ExpiryWindows);

// 修改 on the stored receipt, what the case enters (the date still the
// 15th, so that its cell takes it), the date moved to the 25th, 保存: the
// stored line's expiry, past by then, is its own as it was, whatever its
// batch or material has become; an expiry entered is judged on the date the
// save is made with.
TYPED_TEST(DbNoSourceExpiryWindow, TheExpiryRuleJudgesOnlyTheExpiriesEntered)
{
    struct Case {
        const char *name;
        std::function<void(TypeParam &)> enter;
        QString refusal;                                    // '' = saved
        QString saved = QStringLiteral("M2|B1|2|2024-04-20"); // line 1 as saved
    };
    const auto typeCell = [this](TypeParam &w, int line, const char *key, const char *text) {
        this->typeCell(w, line, QString::fromLatin1(key), QString::fromLatin1(text));
    };
    const Case cases[] = {
        {"the stored line's quantity", [&](TypeParam &w) { typeCell(w, 1, "007", "3"); }, QString(),
         QStringLiteral("M2|B1|3|2024-04-20")},
        {"nothing but the date", [](TypeParam &) {}, QString()},
        {"the stored line's batch", [&](TypeParam &w) { typeCell(w, 1, "006", "B2"); }, QString(),
         QStringLiteral("M2|B2|2|2024-04-20")},
        // M3 is kept by no batch: its cell empties the batch.
        {"the stored line's material, another kept by shelf life", [&](TypeParam &w) { typeCell(w, 1, "001", "M3"); },
         QString(), QStringLiteral("M3||2|2024-04-20")},
        {"a line entered",
         [&](TypeParam &w) {
             typeCell(w, 2, "001", "M3");
             typeCell(w, 2, "005", "A1");
             typeCell(w, 2, "007", "1");
             typeCell(w, 2, "010", "2024-04-22");
         },
         QStringLiteral("(第 2 行分录)-失效日期不能小于系统登陆日期!")},
        // Each stored line answers for one line: a copy of it is entered.
        {"a copy of the stored line entered",
         [&](TypeParam &w) {
             typeCell(w, 2, "001", "M2");
             typeCell(w, 2, "005", "A1");
             typeCell(w, 2, "006", "B1");
             typeCell(w, 2, "007", "1");
             typeCell(w, 2, "010", "2024-04-20");
         },
         QStringLiteral("(第 2 行分录)-失效日期不能小于系统登陆日期!")},
        {"the stored line's expiry changed", [&](TypeParam &w) { typeCell(w, 1, "010", "2024-04-22"); },
         QStringLiteral("(第 1 行分录)-失效日期不能小于系统登陆日期!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long id = this->storedReceipt();
        TypeParam &w = this->editFromList(id);
        c.enter(w);
        this->moveDate(w, QDate(2024, 4, 25));
        const QStringList texts = this->save(w);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
            EXPECT_EQ(this->storedLine(id, 1), c.saved);
            continue;
        }
        EXPECT_EQ(texts, QStringList{c.refusal});
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        EXPECT_EQ(this->storedLine(id, 1), QStringLiteral("M2|B1|2|2024-04-20"));
        EXPECT_EQ(this->storedLine(id, 2), QString());
    }
}

// A line entered and saved is a stored line from then on, though the window
// is not read again: 修改 once more, the date past its expiry, its batch
// corrected saves; its expiry changed is judged.
TYPED_TEST(DbNoSourceExpiryWindow, ALineSavedIsStoredForTheNextSave)
{
    const long long id = this->storedReceipt();
    TypeParam &w = this->editFromList(id);
    this->typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M2"));
    this->typeCell(w, 2, QStringLiteral("005"), QStringLiteral("A1"));
    this->typeCell(w, 2, QStringLiteral("006"), QStringLiteral("B2"));
    this->typeCell(w, 2, QStringLiteral("007"), QStringLiteral("1"));
    this->typeCell(w, 2, QStringLiteral("010"), QStringLiteral("2024-04-22"));
    QStringList texts = this->save(w);
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();

    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    this->moveDate(w, QDate(2024, 4, 25));
    this->typeCell(w, 2, QStringLiteral("006"), QStringLiteral("B3"));
    texts = this->save(w);
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << texts.join(u'|').toStdString();
    EXPECT_EQ(this->storedLine(id, 2), QStringLiteral("M2|B3|1|2024-04-22"));

    w.runToolbarAction(QStringLiteral("xg"));
    this->moveDate(w, QDate(2024, 4, 15));
    this->typeCell(w, 2, QStringLiteral("010"), QStringLiteral("2024-04-23"));
    this->moveDate(w, QDate(2024, 4, 25));
    EXPECT_EQ(this->save(w), QStringList{QStringLiteral("(第 2 行分录)-失效日期不能小于系统登陆日期!")});
    EXPECT_EQ(this->storedLine(id, 2), QStringLiteral("M2|B3|1|2024-04-22"));
}
