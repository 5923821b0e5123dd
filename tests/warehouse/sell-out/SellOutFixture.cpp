/*
 * Builds a small stock world for the sell-out tests and reads back what the store did to it.
 * Receipts and deliveries are written straight into their tables, with receipts also posted to
 * stock, while issues go through the store under test. The readers return quantities as decimal
 * text, and the consistency check recomputes the kept totals from the documents and compares the
 * two. SetUp has to run first, because the helpers rely on its warehouses, customer, materials and
 * calendar year.
 */
#include "warehouse/sell-out/SellOutFixture.h"
#include "support/OperatorRights.h"

#include "app/AdminSteps.h"
#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/Conversions.h"
#include "warehouse/posting/StockProcedures.h"

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

namespace {

// The parsed value is dereferenced without a test, so only well-formed number literals may be
// passed.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// The base SetUp goes first because the rest works on its connection. The calendar is opened for
// 2024 only, the year in which the fixture's receipts, deliveries and drafts are dated, so a test
// that uses another year must open that one itself.
void SellOutDbTest::SetUp()
{
    DbTest::SetUp();
    ui = std::make_unique<ly::ScriptedResponder>();
    ly::registerLookupProcedures();
    ly::registerWarehouseProcedures();
    Connection &c = conn();
    ly::ensureAccountingCalendar(c, 2024);
    c.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C1")},
                                                {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    // Warehouse 01 gets ishqgl = 1 and the areas A1 and A2 below. Warehouse 02 gets neither, which
    // gives the tests one warehouse of each kind.
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("成品库")},
                                                 {QStringLiteral("ishqgl"), 1}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                 {QStringLiteral("WhName"), QStringLiteral("备品库")}});
    for (const char *a : {"A1", "A2"})
        c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QString::fromLatin1(a)},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区") + QLatin1String(a)},
                                                 {QStringLiteral("endflag"), 1}});
    struct M {
        const char *code;
        int batch;
        const char *con1;
    };
    // Each material covers one case: M1 is plain, M2 has ispcgl set and is the one used with
    // batches, and M3 converts at 100 to 1, so 100 in stock units is 1 on a delivery line.
    // Changing a factor here changes the expected issued quantities in the tests.
    for (const M &m : {M{"M1", 0, "1"}, M{"M2", 1, "1"}, M{"M3", 0, "100"}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m.code)},
                                                    {QStringLiteral("MName"), QString::fromLatin1(m.code)},
                                                    {QStringLiteral("ispcgl"), m.batch},
                                                    {QStringLiteral("issale"), 1},
                                                    {QStringLiteral("SaleInvCon1"), QString::fromLatin1(m.con1)},
                                                    {QStringLiteral("SaleInvCon2"), QStringLiteral("1")}});
    // The same two options are set by hand in context(), so the database and the context have to
    // be changed together.
    setOption("KF_Area", 1);
    setOption("KF_Batch", 1);
    // The operator matches the code and name that context() hands to the store. The rights string
    // is 1000 characters long, each of them a 1.
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
    grantEveryWarehouse(c);
}

// Undoes SetUp in reverse: the responder goes before the base class takes down the database part.
void SellOutDbTest::TearDown()
{
    ui.reset();
    DbTest::TearDown();
}

// The values are fixed here and not read from the database, so a test that calls setOption() still
// gets a context with both options at 1 and must adjust it as well.
ly::SellOutContext SellOutDbTest::context() const
{
    ly::SellOutContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    ctx.stockOptions[ly::KF_Area] = 1;
    ctx.stockOptions[ly::KF_Batch] = 1;
    return ctx;
}

// This is an UPDATE only: an item without a row under 'KF' is not created, and nothing here
// reports that no row was changed.
void SellOutDbTest::setOption(const char *item, int value)
{
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = 'KF' AND ItemCode = ?"),
                   {QString::number(value), QString::fromLatin1(item)});
}

// Puts goods into stock without going through a receipt store: it inserts the head and the lines,
// then posts the same lines with StockPosting. The returned id is also part of the bill number, so
// id 5 becomes R5.
long long SellOutDbTest::receipt(const QVector<ReceiptLine> &lines, const QString &warehouse)
{
    Connection &c = conn();
    const long long id = nextReceiptId_++;
    // Head, lines and stock posting are committed as one, so a receipt never stays behind with its
    // lines written and its stock not yet posted.
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1201")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("R%1").arg(id)},
                                                 {QStringLiteral("BillDate"), QDate(2024, 4, 1)},
                                                 {QStringLiteral("InOutFlag"), 1},
                                                 {QStringLiteral("WhCode"), warehouse}});
    QVector<ly::StockLine> posted;
    int n = 0;
    for (const ReceiptLine &l : lines) {
        // Lines are numbered from 1, and the same n goes into the row and into the posted
        // StockLine, which ties the posting to the right row.
        ++n;
        c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                    {QStringLiteral("InOutSubID"), n},
                                                    {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                                                    {QStringLiteral("MArea"), QString::fromLatin1(l.area)},
                                                    {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)},
                                                    {QStringLiteral("FactReceiptQuan"), QString::fromLatin1(l.quantity)}});
        posted.append(ly::StockLine{n, QString::fromLatin1(l.material), QString::fromLatin1(l.area),
                                    QString::fromLatin1(l.batch), dec(l.quantity), 0});
    }
    // The posting comes after the inserts, when the lines it refers to by id and number are in the
    // table.
    ly::StockPosting(c, ly::PostingRule{ly::StockFlow::Receipt, {}}).post(id, warehouse, 0, posted);
    t.commit();
    return id;
}

// Writes a delivery for issues to draw on. Nothing is posted, so stock stays as it was until an
// issue is saved: with 100 received and 10 on the delivery, an issue of 7 leaves 93. Quantities
// are in the delivery's units, which for M3 are 100 stock units each.
long long SellOutDbTest::delivery(const QVector<SourceLine> &lines, bool returned, bool audited)
{
    Connection &c = conn();
    const long long id = nextDeliveryId_++;
    c.insertRow(QStringLiteral("Xs_ConsignBillMain"),
                {{QStringLiteral("ConsignBillMainID"), id},
                 {QStringLiteral("ConsignCode"), QStringLiteral("FH%1").arg(id)},
                 {QStringLiteral("ConsignDate"), QDate(2024, 4, 10)},
                 {QStringLiteral("BillType"), returned ? 1 : 0},
                 {QStringLiteral("cusCode"), QStringLiteral("C1")},
                 {QStringLiteral("storagecode"), QStringLiteral("01")},
                 {QStringLiteral("Checker"), audited ? QStringLiteral("张经理") : QString()}});
    int n = 0;
    // Line numbers start at 1 in the order given; tests pass them to line() as sourceLine and to
    // issued() as line.
    for (const SourceLine &l : lines)
        c.insertRow(QStringLiteral("Xs_ConsignBillSub"), {{QStringLiteral("ConsignBillMainID"), id},
                                                          {QStringLiteral("ConsignBillSubID"), ++n},
                                                          {QStringLiteral("wareCode"), QString::fromLatin1(l.material)},
                                                          {QStringLiteral("quantity"), QString::fromLatin1(l.quantity)}});
    return id;
}

// Gives a head without lines. Tests add the lines, and set consignBillId when the issue comes from
// a delivery.
ly::SellOutDraft SellOutDbTest::draft(bool red) const
{
    ly::SellOutDraft d;
    d.red = red;
    d.warehouse = QStringLiteral("01");
    d.customer = QStringLiteral("C1");
    d.date = QDate(2024, 4, 15);
    return d;
}

// Makes a line with quantity and quantity due equal and the money computed from a fixed price: a
// quantity of 10 gives 10 * 2.5 = 25. The quantity is in stock units, even when the line refers to
// a delivery.
ly::SellOutLine SellOutDbTest::line(const char *material, const char *quantity, const char *area, const char *batch,
                                    long long sourceLine)
{
    ly::SellOutLine l;
    l.material = QString::fromLatin1(material);
    l.quantity = dec(quantity);
    l.quantityDue = l.quantity;
    l.area = QString::fromLatin1(area);
    l.batch = QString::fromLatin1(batch);
    l.price = dec("2.5");
    l.money = l.quantity * l.price;
    // This is only the line number within a delivery; the delivery itself is named by the draft's
    // consignBillId.
    l.consignSubId = sourceLine;
    return l;
}

// The draft is taken by reference because the store writes the new id into it. A refused save
// fails the test but does not stop it, so the id returned then is just what the draft held.
long long SellOutDbTest::saved(ly::SellOutDraft &d)
{
    const ly::BillOutcome o = store().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// Area and batch are matched exactly, so goods in A2 or in another batch do not count towards A1.
// SUM folds several matching rows into one figure and gives NULL when there are none, which
// variantDecimal() then has to turn into a number.
QString SellOutDbTest::stock(const char *material, const char *area, const char *batch, const char *warehouse)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan WHERE WhCode = ? "
                                                                  "AND MArea = ? AND MNumber = ? AND BatchNum = ?"),
                                                   {QString::fromLatin1(warehouse), QString::fromLatin1(area),
                                                    QString::fromLatin1(material), QString::fromLatin1(batch)}))
        .toString();
}

// Reads the total kept on the material itself, which has no warehouse, area or batch, beside the
// detailed rows that stock() adds up.
QString SellOutDbTest::nowStorage(const char *material)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = ?"),
                                                   {QString::fromLatin1(material)}))
        .toString();
}

// The figure is in the delivery's units, not in stock units: 200 of M3 issued reads as 2.
QString SellOutDbTest::issued(long long deliveryId, int line)
{
    return RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT EmergeQuantity FROM Xs_ConsignBillSub "
                                                                  "WHERE ConsignBillMainID = ? AND ConsignBillSubID = ?"),
                                                   {deliveryId, line}))
        .toString();
}

// Takes a snapshot of the kept quantities as a flat map, so that two states can be compared with
// one equality. A key is the prefix and the key columns joined by bars: 90 of M1 in area A1 of
// warehouse 01 without a batch is "stock|01|A1|M1|" with the value "90". Values are assigned, not
// added, so the key columns have to identify a single row.
std::map<QString, QString> SellOutDbTest::totals()
{
    std::map<QString, QString> t;
    const auto add = [&](const QString &sql, const QStringList &keys, const QString &value, const char *prefix) {
        RecordSet rs = conn().query(sql);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList k{QString::fromLatin1(prefix)};
            // Trimming and upper case keep padding and letter case from making two keys out of
            // one.
            for (const QString &c : keys)
                k << rs.trimmed(c).toUpper();
            const Decimal v = rs.dec(value);
            // Zeros are left out, so a row that has gone down to zero equals a row that does not
            // exist.
            if (!v.isZero())
                t[k.join(u'|')] = v.toString();
        }
    };
    add(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan"),
        {QStringLiteral("WhCode"), QStringLiteral("MArea"), QStringLiteral("MNumber"), QStringLiteral("BatchNum")},
        QStringLiteral("EndQuan"), "stock");
    add(QStringLiteral("SELECT MNumber, NowStorage FROM gy_material"), {QStringLiteral("MNumber")},
        QStringLiteral("NowStorage"), "now");
    add(QStringLiteral("SELECT ConsignBillMainID, ConsignBillSubID, EmergeQuantity FROM Xs_ConsignBillSub"),
        {QStringLiteral("ConsignBillMainID"), QStringLiteral("ConsignBillSubID")}, QStringLiteral("EmergeQuantity"),
        "issued");
    add(QStringLiteral("SELECT InOutMainID, InOutSubID, AddupIssueQuan FROM Gy_InoutSub"),
        {QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID")}, QStringLiteral("AddupIssueQuan"), "batchout");
    return t;
}

// Compares kept figures with figures worked out again in three steps: stock against a rebuild,
// delivery lines against their issues, and batch source lines against what was issued. The label
// in when shows up in the failures, which tells several calls in one test apart.
void SellOutDbTest::expectConsistent(const char *when)
{
    SCOPED_TRACE(when);
    Connection &c = conn();
    // The snapshot has to be taken before the rebuild below, which writes to the stock figures
    // being checked.
    const std::map<QString, QString> kept = totals();
    std::map<QString, QString> stockNow, stockRebuilt;
    for (const auto &[k, v] : kept)
        if (k.startsWith(u"stock|") || k.startsWith(u"now|"))
            stockNow[k] = v;
    {
        // The rebuild is read inside the transaction and then rolled back, so the check sees the
        // recomputed figures but leaves the database as it found it. Reading after the rollback
        // would compare the kept figures with themselves.
        ly::Transaction t(c);
        c.callProc(QStringLiteral("KF_SP_ModiNowQuan"));
        for (const auto &[k, v] : totals())
            if (k.startsWith(u"stock|") || k.startsWith(u"now|"))
                stockRebuilt[k] = v;
        t.rollback();
    }
    EXPECT_EQ(stockNow, stockRebuilt);

    // The delivery lines' issued quantities are the sum of their issue lines.
    const std::map<QString, QString> issuedByDocuments = postedToSources(
        QStringLiteral("SELECT m.ConsignBillID AS SourceID, s.ConsignBillSubID AS SourceSubID, s.MNumber, "
                       "s.FactIssueQuan AS Quantity, s.ConsignQuan AS Kept FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                       "WHERE m.BillCode = '1205' AND m.ConsignBillID <> 0"),
        QStringLiteral("issued|"), &ly::ConvertSalesQty);
    std::map<QString, QString> issuedKept;
    for (const auto &[k, v] : kept)
        if (k.startsWith(u"issued|"))
            issuedKept[k] = v;
    EXPECT_EQ(issuedKept, issuedByDocuments);

    // A batch's source lines have given out what the issues of the batch took.
    RecordSet batches = c.query(QStringLiteral(
        "SELECT m.WhCode, s.MNumber, s.BatchNum, "
        "SUM(CASE WHEN m.BillCode = '1205' THEN s.FactIssueQuan ELSE 0 END) AS Issued, "
        "SUM(s.AddupIssueQuan) AS Taken FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
        "WHERE s.BatchNum <> '' GROUP BY m.WhCode, s.MNumber, s.BatchNum"));
    // Area plays no part in the grouping. After 6 of a batch of 10 are issued, the receipt line's
    // AddupIssueQuan and the issue line's FactIssueQuan should both come to 6.
    for (batches.moveFirst(); !batches.eof(); batches.moveNext())
        EXPECT_EQ(batches.dec(u"Taken").toString(), batches.dec(u"Issued").toString()) << batches.trimmed(u"BatchNum").toStdString();
}

// Adds up, for each source line, what the documents selected by sql have posted to it. The query
// must supply SourceID, SourceSubID, MNumber and Quantity; Kept is optional. The keys take the
// same form as those of totals(), such as "issued|5|1", or the two maps could not be compared.
std::map<QString, QString> SellOutDbTest::postedToSources(const QString &sql, const QString &prefix,
                                                          UnitConversion convert)
{
    Connection &c = conn();
    std::map<QString, Decimal> sums;
    RecordSet rs = c.query(sql);
    // A quantity kept in the source's units is used as it stands. Only without one is the stock
    // quantity converted and rounded to 6 places, line by line before adding: 100 of M3 becomes 1.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        sums[prefix + QStringLiteral("%1|%2").arg(rs.toInt64(u"SourceID")).arg(rs.toInt64(u"SourceSubID"))] +=
            rs.hasField(u"Kept") && !rs.isNull(u"Kept")
            ? rs.dec(u"Kept")
            : convert(c, rs.dec(u"Quantity"), rs.trimmed(u"MNumber"), ly::UnitDirection::FromStockUnits).rounded(6);
    std::map<QString, QString> out;
    // Sums that cancel out to zero are dropped, as totals() does with its zeros.
    for (const auto &[k, v] : sums)
        if (!v.isZero())
            out[k] = v.toString();
    return out;
}
