// A printed VAT invoice number stands on one invoice only, blue or red: the
// field's check and the save judge it alike, the save under the table's
// unique index, so that of two workstations saving one number at once only
// the first keeps it and the second is told in the field's words; an
// invoice without a number is none. An account set that already holds a
// number twice is not upgraded silently: the upgrade names the number.
#include "sales/invoices/InvoiceFixture.h"

#include "db/DbError.h"
#include "sales/invoices/VatInvoiceImport.h"
#include "support/EarlierSet.h"

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

const QString kTaken = QStringLiteral("此增值税发票已经存在!");

} // namespace

class DbVatNumber : public InvoiceDbTest {
protected:
    InvoiceStore store(Connection &c, const InvoiceKind &kind) const { return InvoiceStore(c, kind, deliveryContext()); }
    BillOutcome saveTyped(Connection &c, const InvoiceKind &kind, const QString &number)
    {
        InvoiceDraft d = typedInvoice(number);
        return store(c, kind).save(d);
    }
    int keeping(const QString &number)
    {
        return count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceCodeZy = ?"), {number});
    }
};

// The save refuses a number any other invoice keeps, whatever its kind, at
// the number's field and in the words the field's check tells; the field's
// check lets an invoice keep its own. Ordinary invoices without a number
// stand side by side.
TEST_F(DbVatNumber, TheSaveAndTheFieldsCheckRefuseANumberAnotherInvoiceKeeps)
{
    ASSERT_TRUE(saveTyped(conn(), specialInvoice(), QStringLiteral("ZYF2701")));
    const long long first =
        value(QStringLiteral("SELECT InvoiceBillMainID FROM Xs_InvoiceBillMain WHERE InvoiceCodeZy = 'ZYF2701'")).toLongLong();
    for (const InvoiceKind *k : {&specialInvoice(), &redSpecialInvoice(), &ordinaryInvoice()}) {
        SCOPED_TRACE(s(k->billCode));
        const BillOutcome o = saveTyped(conn(), *k, QStringLiteral(" zyf2701 "));
        EXPECT_FALSE(o);
        EXPECT_EQ(s(o.message), s(kTaken));
        EXPECT_EQ(o.focus, BillOutcome::HeaderField);
        EXPECT_EQ(o.field, k->fields.specialNumber);
    }
    EXPECT_EQ(keeping(QStringLiteral("ZYF2701")), 1);

    const VatInvoiceImport check(conn(), QString());
    EXPECT_EQ(s(check.import(QStringLiteral("ZYF2701"), 0).message), s(kTaken));
    EXPECT_NE(s(check.import(QStringLiteral("ZYF2701"), first).message), s(kTaken));
    EXPECT_TRUE(vatInvoiceNumberTaken(conn(), QStringLiteral("ZYF2701"), 0));
    EXPECT_FALSE(vatInvoiceNumberTaken(conn(), QStringLiteral("ZYF2701"), first));

    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(saveTyped(conn(), ordinaryInvoice(), QString()));
    EXPECT_FALSE(vatInvoiceNumberTaken(conn(), QString(), 0));
    EXPECT_EQ(keeping(QString()), 2);
}

// Two workstations save one number at once, the first holding its
// transaction open while the second runs: the second waits for the first
// (at the counter of its kind, or at the index) and is told, nothing of it
// kept; the first rolled back instead, the second keeps the number.
TEST_F(DbVatNumber, OfTwoWorkstationsSavingOneNumberAtOnceOnlyOneKeepsIt)
{
    const struct {
        const char *what;
        const InvoiceKind *first, *second;
    } cases[] = {
        {"a special invoice behind a special one", &specialInvoice(), &specialInvoice()},
        {"a red special invoice behind a special one", &specialInvoice(), &redSpecialInvoice()},
        {"a special invoice behind a red one", &redSpecialInvoice(), &specialInvoice()},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString number = QStringLiteral("ZYF%1").arg(++n);
        const int invoicesBefore = count(QStringLiteral("Xs_InvoiceBillMain"));
        const BillOutcome second = afterWaitingFor(
            params(), conn(), [&](Connection &k) { return saveTyped(k, *c.first, number); },
            [this, number, kind = c.second](Connection &k) { return saveTyped(k, *kind, number); });
        EXPECT_FALSE(second);
        EXPECT_EQ(s(second.message), s(kTaken));
        EXPECT_EQ(second.field, c.second->fields.specialNumber);
        EXPECT_EQ(keeping(number), 1);
        EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), invoicesBefore + 1);
        EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceCodeZy = ? AND ReturnFlag = ?"),
                        {number, c.first->returnFlag}),
                  1);
    }

    // The first gives up: its number was never kept.
    Connection keeper;
    keeper.open(params());
    auto held = std::make_unique<Transaction>(keeper);
    ASSERT_TRUE(saveTyped(keeper, specialInvoice(), QStringLiteral("ZYF9")));
    ConnectionParams patient = params();
    patient.lockTimeoutMs = 300000;
    auto second = onWorkstation(patient, [this](Connection &k) {
        return saveTyped(k, redSpecialInvoice(), QStringLiteral("ZYF9"));
    });
    EXPECT_TRUE(waitForQueuedSessions(conn(), 1));
    held.reset();
    const BillOutcome o = second.get();
    EXPECT_TRUE(o) << s(o.message);
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain"), QStringLiteral("InvoiceCodeZy = 'ZYF9' AND ReturnFlag = 1")), 1);
    EXPECT_EQ(keeping(QStringLiteral("ZYF9")), 1);
}

// An account set an earlier release left with one number on two invoices:
// the upgrade that brings the index stops and names the number (the empty
// numbers of ordinary invoices are none); once mended, it makes the index.
TEST_F(DbVatNumber, AnUpgradeNamesANumberKeptTwiceBeforeItKeepsNumbersUnique)
{
    for (const char *number : {"ZYF27010001", "ZYF27010002", "", ""})
        ASSERT_TRUE(saveTyped(conn(), specialInvoice(), QString::fromLatin1(number)));
    owner().execute(QStringLiteral("DROP INDEX uq_xs_invoicebillmain_invoicecodezy"));
    const QString second = QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceCodeZy = ? WHERE InvoiceCodeZy = ?");
    owner().execute(second, {QStringLiteral("ZYF27010001"), QStringLiteral("ZYF27010002")});
    const int version = 92;
    try {
        upgradedFrom(owner(), admin(), params().database, version);
        ADD_FAILURE() << "the upgrade went through";
    } catch (const std::exception &e) {
        const QString said = QString::fromUtf8(e.what());
        EXPECT_TRUE(said.contains(QStringLiteral("InvoiceCodeZy"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("ZYF27010001"))) << said.toStdString();
    }
    // Mended by hand: the second keeps its own number again.
    owner().execute(QStringLiteral("UPDATE Xs_InvoiceBillMain SET InvoiceCodeZy = 'ZYF27010002' WHERE InvoiceBillMainID = "
                                   "(SELECT MAX(InvoiceBillMainID) FROM Xs_InvoiceBillMain WHERE InvoiceCodeZy = 'ZYF27010001')"));
    upgradedFrom(owner(), admin(), params().database, version);
    EXPECT_EQ(DbError::Duplicate, failureOf([&] {
                  conn().execute(second, {QStringLiteral("ZYF27010001"), QStringLiteral("ZYF27010002")});
              }));
    EXPECT_EQ(keeping(QString()), 2);
}
