// The special invoices' two reads that grow with their data:
//
//  - the import of one issued VAT invoice from a Fa_piao table of 50,000
//    records whose key is in the last one, against a raw scan of the file
//    mapped into memory that compares the key's bytes at the fields' offsets;
//  - the ordinary invoice list of 30,000 lines, half of them red, in a date
//    range, filled and coloured, against one SELECT of the same lines (the
//    invoices joined to their lines and customers on their keys) into a
//    vector.
//
// SQLite runs always; PostgreSQL when LANYUE_TEST_PG_SERVER and the owner
// credentials are set (scripts/bench.sh starts a server).
#include "BenchSupport.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/invoices/InvoiceList.h"
#include "sales/invoices/VatInvoiceImport.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

namespace bench = ly::bench;

// The searched key sits in record 49,999, counted from 0, so a reader that starts at the front
// passes all the others first. BM_Import expects rawFind to return exactly this index.
constexpr int kRecords = 50000;
constexpr int kInvoices = 15000; // two lines each
// 49999 padded to eight digits behind the four of FP_NO10 gives "330000049999", twelve bytes, the
// form writeTable gives its last record.
const QByteArray kLastKey = QByteArrayLiteral("3300") + QByteArray::number(kRecords - 1).rightJustified(8, '0');

// Throws with the driver's text, so a failed seeding statement ends the fill instead of leaving
// fewer rows to be timed.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

using bench::seconds;

// --- Fa_piao ------------------------------------------------------------------

QTemporaryDir &tableFolder()
{
    // Made on the first call and removed at exit. The import and the list fills share this one
    // folder, so the table is written once per process.
    static QTemporaryDir dir;
    return dir;
}

// 50,000 issued invoices of two goods each; the key of record n is "3300"
// followed by n in eight digits.
void writeTable()
{
    // The path has no extension: shapelib adds .dbf, and Fa_piao.dbf is the name fillImport looks
    // for.
    const QByteArray base = QFile::encodeName(tableFolder().filePath(QStringLiteral("Fa_piao")));
    DBFHandle h = DBFCreateEx(base.constData(), "936");
    DBFAddField(h, "FP_NO10", FTString, 10, 0);
    DBFAddField(h, "FP_NO", FTString, 10, 0);
    DBFAddField(h, "FP_DW", FTString, 60, 0);
    DBFAddField(h, "FP_MEM", FTString, 60, 0);
    // A native D column holds eight digits, yyyymmdd, which is why the date is written below as
    // the number 20241217.
    DBFAddNativeFieldType(h, "FP_DATE", 'D', 8, 0);
    DBFAddField(h, "FP_RATE", FTDouble, 6, 2);
    // Fields 0 to 5 are the invoice's own; each of the eight goods slots then adds five fields in
    // a fixed order: JIAO_s_1, TYPEs, JIAO_s_4, JIAO_s_5, JIAO_s_7. The writes below go by
    // position, so this order must not change without them.
    for (int s = 1; s <= 8; ++s) {
        DBFAddField(h, QStringLiteral("JIAO_%1_1").arg(s).toLatin1().constData(), FTString, 40, 0);
        DBFAddField(h, QStringLiteral("TYPE%1").arg(s).toLatin1().constData(), FTString, 20, 0);
        for (int n : {4, 5, 7})
            DBFAddField(h, QStringLiteral("JIAO_%1_%2").arg(s).arg(n).toLatin1().constData(), FTDouble, 12, 2);
    }
    // A DBF field holds plain bytes, so the name is encoded to GBK (code page 936, as the table
    // declares) once, ahead of the loop.
    const QByteArray buyer = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("深圳华强电子"));
    for (int r = 0; r < kRecords; ++r) {
        DBFWriteStringAttribute(h, r, 0, "3300");
        DBFWriteStringAttribute(h, r, 1, QByteArray::number(r).rightJustified(8, '0').constData());
        DBFWriteStringAttribute(h, r, 2, buyer.constData());
        DBFWriteStringAttribute(h, r, 3, "");
        DBFWriteDoubleAttribute(h, r, 4, 20241217);
        DBFWriteDoubleAttribute(h, r, 5, 13);
        for (int s = 0; s < 2; ++s) {
            // The first field of a slot: 6 for the first good, 11 for the second. The other six
            // slots are left unwritten.
            const int f = 6 + s * 5;
            DBFWriteStringAttribute(h, r, f, s == 0 ? "LM358DR" : "NE555DR");
            DBFWriteStringAttribute(h, r, f + 1, "SOP8");
            DBFWriteDoubleAttribute(h, r, f + 2, 0);
            DBFWriteDoubleAttribute(h, r, f + 3, 100);
            DBFWriteDoubleAttribute(h, r, f + 4, 13);
        }
    }
    DBFClose(h);
}

// The bare side: the file mapped into memory (nothing copied: the pages
// the scan touches are the only ones read), the field descriptors walked
// for the two key fields' offsets, and every record's key bytes compared
// in place.
int rawFind(const QString &path, const QByteArray &key)
{
    // Returns the record's index counted from 0, -1 when no record has the key, and -2 when the
    // file can't be opened or mapped or is too short for its own header. The mapping lasts as long
    // as f, so every pointer below depends on f staying open.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32)
        return -2;
    const qint64 size = f.size();
    const char *all = reinterpret_cast<const char *>(f.map(0, size));
    if (!all)
        return -2;
    // Header numbers are little-endian. The uchar casts matter where char is signed: 50,000 is
    // stored as 0x50 0xC3, and 0xC3 taken as a signed char would turn the sum negative.
    const auto u16 = [all](int at) { return int(uchar(all[at])) | int(uchar(all[at + 1])) << 8; };
    const int records = int(uchar(all[4])) | int(uchar(all[5])) << 8 | int(uchar(all[6])) << 16;
    const int headerLength = u16(8), recordLength = u16(10);
    // Checked before any record is touched, since a read past the mapping would crash. A record
    // here is 1 + 10 + 10 + 60 + 60 + 8 + 6 + 8 * 96 = 923 bytes; the qint64 keeps the product
    // from overflowing an int.
    if (headerLength + qint64(records) * recordLength > size)
        return -2;
    // Offsets start at 1 because byte 0 of a record is its deletion mark, so FP_NO10 lies at 1 and
    // FP_NO at 11. A field that isn't found keeps width 0 and adds nothing to the key.
    int at = 1, offset10 = 0, width10 = 0, offsetNo = 0, widthNo = 0;
    // Field descriptors are 32 bytes each, follow the 32-byte header and end at a 0x0D byte.
    for (int d = 32; d + 32 <= headerLength && all[d] != 0x0D; d += 32) {
        // A name fills up to 11 bytes and is padded with zeros, hence the bounded length. Whole
        // names are compared, so FP_NO never takes FP_NO10's place.
        const QByteArray name(all + d, int(qstrnlen(all + d, 11)));
        const int width = uchar(all[d + 16]);
        if (name.compare("FP_NO10", Qt::CaseInsensitive) == 0) {
            offset10 = at;
            width10 = width;
        } else if (name.compare("FP_NO", Qt::CaseInsensitive) == 0) {
            offsetNo = at;
            widthNo = width;
        }
        // Every field moves the offset on, wanted or not, because a descriptor's width is all that
        // places the next field.
        at += width;
    }
    // Character fields are padded at the end: "3300" in ten bytes counts as 4, and "00049999" in
    // ten as 8.
    const auto trimmedLength = [](const char *p, int n) {
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0))
            --n;
        return n;
    };
    for (int r = 0; r < records; ++r) {
        const char *rec = all + headerLength + qsizetype(r) * recordLength;
        // A '*' marks a deleted record. It is passed over but still counts in the index.
        if (rec[0] == '*')
            continue;
        const int n10 = trimmedLength(rec + offset10, width10), nNo = trimmedLength(rec + offsetNo, widthNo);
        // The lengths are compared first, 4 + 8 against 12, which rejects most mismatches cheaply
        // and keeps both memcmp calls inside the key. FP_NO is compared with what follows the n10
        // bytes of FP_NO10.
        if (n10 + nNo == key.size() && std::memcmp(rec + offset10, key.constData(), n10) == 0 &&
            std::memcmp(rec + offsetNo, key.constData() + n10, nNo) == 0)
            return r;
    }
    return -1;
}

// The customer and the two materials carry the same names and model as the buyer and goods in
// writeTable, so the invoice's texts have counterparts in the account set.
void fillImport(ly::Connection &c)
{
    c.insertRow(QStringLiteral("Gy_Customer"),
                {{QStringLiteral("CusCode"), QStringLiteral("C001")}, {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    // The numbers become M001 and M002; fillList builds its wareCode values to match them.
    int n = 0;
    for (const char *name : {"LM358DR", "NE555DR"})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M00%1").arg(++n)},
                                                    {QStringLiteral("MName"), QString::fromLatin1(name)},
                                                    {QStringLiteral("model"), QStringLiteral("SOP8")},
                                                    {QStringLiteral("issale"), 1}});
    // This fill runs for more than one account set, and the table is large, so it is written only
    // when it isn't there yet.
    if (!QFile::exists(tableFolder().filePath(QStringLiteral("Fa_piao.dbf"))))
        writeTable();
}

bench::BenchAccountSets &importSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("vatimportbench"), "vat import",
                                        [](ly::Session &s) { fillImport(s.DataConnect()); });
    return sets;
}

// --- the ordinary list ------------------------------------------------------------

// 15,000 ordinary invoices of two lines, every other one red, over a year;
// the list asks for the second half of the year.
void fillList(ly::Connection &c)
{
    // Brings in customer C001 and materials M001 and M002, which the invoices below refer to.
    fillImport(c);
    const bool pg = c.engine() == ly::Engine::PostgreSQL;
    QSqlQuery q(c.rawDatabase());
    // A helper table of the numbers 1 to 30,000, built by doubling: each pass copies the rows with
    // n added. After the pass with n = 8192 it holds 16,384 rows, and the one with 16384 adds the
    // last 13,616, cut off by the WHERE.
    run(q, QStringLiteral("CREATE TEMPORARY TABLE bench_n (i INTEGER NOT NULL)"));
    run(q, QStringLiteral("INSERT INTO bench_n (i) VALUES (1)"));
    for (int n = 1; n < kInvoices * 2; n *= 2)
        run(q, QStringLiteral("INSERT INTO bench_n (i) SELECT i + %1 FROM bench_n WHERE i + %1 <= %2").arg(n).arg(kInvoices * 2));
    // 2024 has 366 days, so i % 366 runs from 1 January (0) to 31 December (365) and starts again.
    const QString date = pg ? QStringLiteral("DATE '2024-01-01' + (i % 366)")
                            : QStringLiteral("date('2024-01-01', '+' || (i % 366) || ' days')");
    // Odd invoices get ReturnFlag 1 and are the red ones. The space in "i % 2" is needed: "%2" is
    // where arg() puts the invoice count.
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillMain (InvoiceBillMainID, InvoiceCode, InvoiceType, ReturnFlag, "
                          "InvoiceDate, cusCode, exchrate, maker) SELECT i, 'PTF' || i, 0, i % 2, %1, 'C001', 1, '张经理' "
                          "FROM bench_n WHERE i <= %2")
               .arg(date)
               .arg(kInvoices));
    run(q, QStringLiteral("INSERT INTO Xs_InvoiceBillSub (InvoiceBillMainID, InvoiceBillSubID, InvoiceCode, wareCode, "
                          "quantity, taxUnitPrice, unitPrice, taxrate, InvoiceMoney, taxMoney, wholeMoney, "
                          "CapitalTaxUnitPrice, capitalUnitPrice, capitalMoney, capitalTax, capitalWhole) "
                          "SELECT (i - 1) / 2 + 1, (i - 1) % 2 + 1, 'PTF' || ((i - 1) / 2 + 1), 'M00' || ((i - 1) % 2 + 1), "
                          "s * 10, 11.3, 10, 0.13, s * 100, s * 13, s * 113, 11.3, 10, s * 100, s * 13, s * 113 "
                          "FROM (SELECT i, CASE WHEN ((i - 1) / 2 + 1) % 2 = 1 THEN -1 ELSE 1 END AS s FROM bench_n) n"));
    run(q, QStringLiteral("DROP TABLE bench_n"));
    if (pg)
        run(q, QStringLiteral("ANALYZE"));
}

bench::BenchAccountSets &listSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("invoicelistbench"), "invoice list", [](ly::Session &s) {
        s.ctx.Str_OperatorCode = QStringLiteral("001");
        s.ctx.Dat_BusinessDate = QDate(2024, 12, 31);
        fillList(s.DataConnect());
    });
    return sets;
}

// Shared by both sides, so they select the same lines. The bare SELECT has its placeholders in
// this order too. Days 182 to 365 of the cycle fall in the range: 7,539 invoices, 15,078 lines.
const ly::QueryCondition &listCondition()
{
    static const ly::QueryCondition c{QStringLiteral(" WHERE a.InvoiceType = ? AND (a.InvoiceDate >= ? AND a.InvoiceDate <= ?)"),
                                      {0, QDate(2024, 7, 1), QDate(2024, 12, 31)}};
    return c;
}

// --- timing ---------------------------------------------------------------------

std::map<std::string, bench::Pairs> &times()
{
    static std::map<std::string, bench::Pairs> t;
    return t;
}

// Runs as a post routine, while the application object is being destroyed. An engine that wasn't
// measured has no entry and is skipped. The account sets are closed here rather than at static
// destruction.
void printRatios()
{
    for (const auto &[what, target] : {std::pair{"import", 3}, std::pair{"list", 2}})
        for (const bench::EngineName &eng : bench::kEngines)
            if (const auto it = times().find(std::string(what) + eng.name); it != times().end())
                bench::printRatioLine(std::string("vat ") + what + " " + eng.name, std::string(what) + "/bare",
                                      std::to_string(target), it->second);
    std::fflush(stdout);
    importSets().close();
    listSets().close();
}

void BM_Import(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Connection *c = importSets().connection(e);
    if (!bench::engineAvailable(state, c))
        return;
    const QString folder = tableFolder().path();
    const QString file = ly::VatInvoiceImport::tableFile(folder);
    // The clock stops before the result is checked, so the check isn't part of the time.
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        const int found = rawFind(file, kLastKey);
        const double sec = seconds(t);
        if (found != kRecords - 1)
            state.SkipWithError("the raw read missed the key");
        return sec;
    };
    auto import = [&] {
        QElapsedTimer t;
        t.start();
        // The import object is built inside the timed part, so each round pays for opening the
        // table as well as for the search.
        const ly::VatImportOutcome o = ly::VatInvoiceImport(*c, folder).import(QString::fromLatin1(kLastKey), 0);
        const double sec = seconds(t);
        // complete is tested first, and the invoice is read only when it holds. Two lines are
        // expected because writeTable fills two of the eight slots.
        if (!o.complete || o.invoice->lines.size() != 2)
            state.SkipWithError(("the import failed: " + o.message).toStdString().c_str());
        return sec;
    };
    for (auto _ : state)
        times()["import" + engine] = bench::takePairs(import, bare);
}

void BM_List(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = listSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    // Declared before the list, so it is destroyed after it and the window has its session for its
    // whole life.
    ly::SessionScope scope(*s);
    ly::Xs_I_InvoiceList list;
    // The list lives on the stack; deletion on close would free memory that was never allocated
    // with new.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.loadWindow();
    list.setQueryCondition(listCondition());
    // What the list shows, read straight from the tables it comes from.
    const QString select = QStringLiteral(
        "SELECT m.InvoiceBillMainID, m.ReturnFlag, m.InvoiceDate, m.InvoiceCode, c.CusName, d.DeptName, "
        "st.SellTypeName, p.PersonName, g.MName, g.model, g.saleunitname, s.quantity, s.CapitalTaxUnitPrice, "
        "ABS(s.capitalWhole), ABS(s.capitalTax), m.maker, m.Checker, m.InvalideMaker, s.capitalUnitPrice, "
        "ABS(s.capitalMoney), ABS(s.capitalDiscount) "
        "FROM Xs_InvoiceBillMain m JOIN Xs_InvoiceBillSub s ON s.InvoiceBillMainID = m.InvoiceBillMainID "
        "LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode LEFT JOIN gy_material g ON g.MNumber = s.wareCode "
        "LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode "
        "LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode "
        "WHERE m.InvoiceType = ? AND m.InvoiceDate >= ? AND m.InvoiceDate <= ? "
        "ORDER BY m.InvoiceBillMainID, s.InvoiceBillSubID");
    const QSqlDatabase db = s->DataConnect().rawDatabase();
    QSqlQuery q = bench::bareQuery(db);
    // Prepared once, outside the timing; a round binds, executes and reads. The LEFT JOINs matter
    // because these invoices have no department, sell type or person, and inner joins would drop
    // them all.
    q.prepare(select);
    // -1 until the bare side has run, so a fill that comes first isn't compared with a count that
    // doesn't exist yet.
    int expected = -1;
    auto bare = [&] {
        QElapsedTimer t;
        t.start();
        const QVariantList &args = listCondition().args;
        for (int i = 0; i < args.size(); ++i)
            q.bindValue(i, args.at(i).typeId() == QMetaType::QDate && e == ly::Engine::SQLite
                               ? QVariant(args.at(i).toDate().toString(Qt::ISODate)) // dates are ISO text there
                               : args.at(i));
        q.exec();
        const long long rows = bench::readEveryValue(q);
        const double sec = seconds(t);
        expected = int(rows);
        return sec;
    };
    auto fill = [&] {
        QElapsedTimer t;
        t.start();
        list.runQuery(1);
        const double sec = seconds(t);
        // The grid's fixed rows are headings, so they are taken off before the count is compared
        // with the bare read's.
        if (expected >= 0 && list.CxbbGrid->Rows() - list.CxbbGrid->FixedRows() != expected)
            state.SkipWithError("the list and the bare read differ");
        return sec;
    };
    for (auto _ : state)
        times()["list" + engine] = bench::takePairs(fill, bare);
}

struct VatRegistrar {
    // The constructor runs during static initialisation, so both benchmarks are registered for
    // each engine before main starts.
    VatRegistrar()
    {
        qAddPostRoutine(printRatios);
        for (const bench::EngineName &eng : bench::kEngines) {
            bench::registerAlternated("vat import", BM_Import, eng);
            bench::registerAlternated("vat list", BM_List, eng);
        }
    }
};

const VatRegistrar vatRegistrar;

} // namespace
