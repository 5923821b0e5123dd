/*
 * Extends the sell-out fixture with purchasing data and with helpers that make notices, drafts and
 * saved receipts. Notices are inserted straight into their tables, while receipts go through the
 * store and so pass its rules. expectReceiptTotals then recomputes from the receipt lines what the
 * notice lines and the batch register should hold, and compares the two sides.
 */
#include "warehouse/stock-in/StockInFixture.h"

#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "db/Connection.h"

#include <map>

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// The text must be a valid number, because the parse result is dereferenced without a test.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

// The lines keep what they moved in the notice's unit.
Decimal asKept(Connection &, const Decimal &quantity, const QString &, ly::UnitDirection) { return quantity; }

} // namespace

void StockInDbTest::SetUp()
{
    SellOutDbTest::SetUp();
    // A fatal assertion only leaves the function it fires in, so without this return the
    // statements below would run on a base fixture that was not finished.
    if (HasFatalFailure())
        return;
    Connection &c = conn();
    c.execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1"));
    // With 12 and 1, a notice line of 2 for M3 stands for 24 stock units.
    c.execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 12, PurInvCon2 = 1 WHERE MNumber = 'M3'"));
    // The stored string becomes 700 characters, each a '1'. This statement goes through owner(),
    // the others here through conn().
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(700, u'1')});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("深圳华强元件")}});
}

// The first notice of a test gets id 700 and number SL700, the next 701, since each test starts
// with a fresh fixture object. No store rule looks at these rows, so a test can set up an audited
// notice directly.
long long StockInDbTest::notice(const QVector<NoticeLine> &lines, bool returned, bool audited)
{
    Connection &c = conn();
    const long long id = nextNoticeId_++;
    c.insertRow(QStringLiteral("Cg_PurReciptMain"),
                {{QStringLiteral("PurReciptMainID"), id},
                 {QStringLiteral("PurReciptNum"), QStringLiteral("SL%1").arg(id)},
                 {QStringLiteral("PurReciptDate"), QDate(2024, 4, 10)},
                 {QStringLiteral("BillCode"), returned ? ly::kReturnNoticeCode : ly::kReceiptNoticeCode},
                 {QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                 {QStringLiteral("WhCode"), QStringLiteral("01")},
                 {QStringLiteral("Checker"), audited ? QStringLiteral("李采购") : QString()}});
    // Line ids run from 1 in the order given, so received(id, 2) reads the second entry of
    // `lines`.
    int n = 0;
    for (const NoticeLine &l : lines)
        c.insertRow(QStringLiteral("Cg_PurReciptSub"),
                    {{QStringLiteral("PurReciptMainID"), id},
                     {QStringLiteral("PurReciptSubID"), ++n},
                     {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                     {QStringLiteral("Quantity"), (returned ? -dec(l.quantity) : dec(l.quantity)).toVariant()}});
    return id;
}

// The value passes through Decimal on its way to text, which lets tests compare it with plain
// literals such as "10".
QString StockInDbTest::received(long long noticeId, int line)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT factreceiptquan FROM Cg_PurReciptSub "
                                                                  "WHERE PurReciptMainID = ? AND PurReciptSubID = ?"),
                                                   {noticeId, line}))
        .toString();
}

// Fills the header only; callers add the lines. The date lies five days after that of the notices.
// `red` just sets the flag and leaves the sign of the quantities to the caller.
ly::StockInDraft StockInDbTest::inDraft(bool red) const
{
    ly::StockInDraft d;
    d.red = red;
    d.warehouse = QStringLiteral("01");
    d.supplier = QStringLiteral("S1");
    d.date = QDate(2024, 4, 15);
    return d;
}

// The line counts as received in full, due and actual quantity being equal, and its money is
// worked out once: "10" at price 3 gives 30. Changing the quantity afterwards leaves quantityDue
// and money as they were.
ly::StockInLine StockInDbTest::inLine(const char *material, const char *quantity, const char *area, const char *batch)
{
    ly::StockInLine l;
    l.material = QString::fromLatin1(material);
    l.quantity = dec(quantity);
    l.quantityDue = l.quantity;
    l.area = QString::fromLatin1(area);
    l.batch = QString::fromLatin1(batch);
    l.price = dec("3");
    l.money = l.quantity * l.price;
    return l;
}

// The id is read back from the draft after the save, so callers can use the return value or d.id.
// A refused save fails the test but does not stop it, and the id is then whatever the draft holds.
long long StockInDbTest::inSaved(ly::StockInDraft &d)
{
    const ly::BillOutcome o = inStore().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

void StockInDbTest::expectReceiptTotals(const char *when)
{
    SCOPED_TRACE(when);
    Connection &c = conn();
    expectConsistent(when);

    // Received quantities: each receipt line counts on its own notice line
    // what it converted when it was saved.
    const std::map<QString, QString> byDocuments = postedToSources(
        QStringLiteral("SELECT m.ReceiptID AS SourceID, s.ReceiptSubID AS SourceSubID, s.MNumber, "
                       "s.NoticeQuan AS Quantity FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                       "WHERE m.BillCode = '1201' AND m.ReceiptID <> 0"),
        QString(), &asKept);
    // A line of a receipt made from a notice must have its converted quantity stored; with NULL
    // there would be nothing to count on the notice line.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = "
                                      "s.InOutMainID WHERE m.BillCode = '1201' AND m.ReceiptID <> 0 "
                                      "AND s.NoticeQuan IS NULL"))
                  .toInt(),
              0);
    // Keys read "700|1", notice id and line id. Lines with nothing received are left out, because
    // no receipt line points to them and the document side has no entry to match.
    std::map<QString, QString> kept;
    RecordSet notices = c.query(QStringLiteral("SELECT PurReciptMainID, PurReciptSubID, factreceiptquan FROM Cg_PurReciptSub"));
    for (notices.moveFirst(); !notices.eof(); notices.moveNext())
        if (!notices.dec(u"factreceiptquan").isZero())
            kept[QStringLiteral("%1|%2").arg(notices.toInt64(u"PurReciptMainID")).arg(notices.toInt64(u"PurReciptSubID"))] =
                notices.dec(u"factreceiptquan").toString();
    EXPECT_EQ(kept, byDocuments);

    // The batch register: exactly the batch lines of the receipts.
    QStringList register_, lines;
    // Both lists are ordered by document and line id, so they can be compared position by
    // position. An entry looks like "5|1|01|M2|B1".
    RecordSet reg = c.query(QStringLiteral("SELECT b.FatherTableNum, b.SubTableNum, b.WhCode, b.MNumber, b.BatchNum "
                                           "FROM KF_Batch b WHERE b.isqc = 1 ORDER BY b.FatherTableNum, b.SubTableNum"));
    for (reg.moveFirst(); !reg.eof(); reg.moveNext())
        register_ << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(reg.toInt64(u"FatherTableNum"))
                         .arg(reg.toInt64(u"SubTableNum"))
                         .arg(reg.trimmed(u"WhCode"), reg.trimmed(u"MNumber"), reg.trimmed(u"BatchNum"));
    // This side selects by InOutFlag, not by bill code as above, so the batch lines of any bill
    // with flag 1 must be in the register.
    RecordSet bl = c.query(QStringLiteral("SELECT s.InOutMainID, s.InOutSubID, m.WhCode, s.MNumber, s.BatchNum "
                                          "FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                          "WHERE m.InOutFlag = 1 AND s.BatchNum <> '' "
                                          "ORDER BY s.InOutMainID, s.InOutSubID"));
    for (bl.moveFirst(); !bl.eof(); bl.moveNext())
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(bl.toInt64(u"InOutMainID"))
                     .arg(bl.toInt64(u"InOutSubID"))
                     .arg(bl.trimmed(u"WhCode"), bl.trimmed(u"MNumber"), bl.trimmed(u"BatchNum"));
    // Comparing whole lists catches a missing row, a surplus row, a duplicate and a wrong
    // warehouse, material or batch alike.
    EXPECT_EQ(register_, lines);
}
