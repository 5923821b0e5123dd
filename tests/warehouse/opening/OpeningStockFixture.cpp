/*
 * Sets up the warehouses, areas, materials, options and operator that the opening stock tests work
 * on, and gives them short ways to build, save and read back bills. A test takes a head from
 * bill(), adds lines from line(), and stores it with saved(), whose id then leads storedLines()
 * and batchRows() to the rows written. Those two return each row as one text with bars between the
 * values, so a whole bill is compared in a single check.
 */
#include "warehouse/opening/OpeningStockFixture.h"
#include "support/OperatorRights.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

void OpeningStockDbTest::SetUp()
{
    DbTest::SetUp();
    Connection &c = conn();
    // Only warehouse 01 has ishqgl set and areas of its own; 02 is the one for lines without an
    // area.
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("成品库")},
                                                 {QStringLiteral("ishqgl"), 1}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                 {QStringLiteral("WhName"), QStringLiteral("备品库")}});
    // A is the parent with endflag 0, while A1 and A2 are last-level areas that can take stock.
    struct Area {
        const char *code;
        int leaf;
    };
    for (const Area &a : {Area{"A", 0}, Area{"A1", 1}, Area{"A2", 1}})
        c.insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QString::fromLatin1(a.code)},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区") + QLatin1String(a.code)},
                                                 {QStringLiteral("endflag"), a.leaf}});
    struct M {
        const char *code;
        int batch, shelf, stopped;
    };
    // One material per case: M1 plain, M2 with batches, M3 with batches and shelf life, M9
    // stopped.
    for (const M &m : {M{"M1", 0, 0, 0}, M{"M2", 1, 0, 0}, M{"M3", 1, 1, 0}, M{"M9", 0, 0, 1}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m.code)},
                                                    {QStringLiteral("MName"), QStringLiteral("物料") + QLatin1String(m.code)},
                                                    {QStringLiteral("ispcgl"), m.batch},
                                                    {QStringLiteral("isbzqgl"), m.shelf},
                                                    {QStringLiteral("stopflag"), m.stopped}});
    setOption("KF_Area", 1);
    setOption("KF_Batch", 1);
    setOption("KF_Quan", 1);
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
    // Comes last because the warehouses and the operator have to exist before rights to them are
    // granted.
    grantEveryWarehouse(c);
}

// The options are taken from stockOptions_, not read from the account table. setOption() changes
// only the table, so a test that switches an option for both has to change both.
ly::WarehouseContext OpeningStockDbTest::context() const
{
    ly::WarehouseContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张仓管");
    ctx.stockOptions[ly::KF_Area] = stockOptions_[0];
    ctx.stockOptions[ly::KF_Batch] = stockOptions_[1];
    ctx.stockOptions[ly::KF_Quan] = stockOptions_[2];
    return ctx;
}

ly::OpeningStockDraft OpeningStockDbTest::bill(const char *warehouse)
{
    ly::OpeningStockDraft d;
    d.warehouse = QString::fromLatin1(warehouse);
    d.date = QDate(2024, 1, 1);
    return d;
}

// The price is fixed at 2 and the money follows from it, so a quantity of 5 gives 10. The quantity
// text must be a valid number, since the parsed result is used without a check.
ly::OpeningStockLine OpeningStockDbTest::line(const char *material, const char *quantity, const char *area,
                                              const char *batch, const QDate &expiry)
{
    ly::OpeningStockLine l;
    l.material = QString::fromLatin1(material);
    l.quantity = *Decimal::parse(QString::fromLatin1(quantity));
    l.area = QString::fromLatin1(area);
    l.batch = QString::fromLatin1(batch);
    l.price = Decimal(2);
    l.money = l.quantity * l.price;
    l.invalidDate = expiry;
    return l;
}

// The draft is taken by reference because the save writes the new id into it. A failed save is
// reported but does not stop the test, and the id is returned as it then stands.
long long OpeningStockDbTest::saved(ly::OpeningStockDraft &d)
{
    const ly::BillOutcome o = store().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// A line of 5 M1 in area A1 without batch or expiry reads 1|M1|A1||5|2|10| and keeps its last bar,
// as an invalid date becomes empty text.
QStringList OpeningStockDbTest::storedLines(long long id)
{
    QStringList out;
    RecordSet rs = conn().query(QStringLiteral("SELECT StartSubId, MNumber, MArea, BatchNum, Quan, Price, EMoney, "
                                               "InvalidDate FROM Kf_StartSub WHERE StartMainId = ? ORDER BY StartSubId"),
                                {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QDate expiry = rs.date(u"InvalidDate");
        // The seven texts go in through one arg call, so a percent sign inside a value is not
        // taken for a placeholder.
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(rs.toInt(u"StartSubId"))
                   .arg(rs.trimmed(u"MNumber"), rs.trimmed(u"MArea"), rs.trimmed(u"BatchNum"),
                        rs.dec(u"Quan").toString(), rs.dec(u"Price").toString(), rs.dec(u"EMoney").toString(),
                        expiry.isValid() ? expiry.toString(u"yyyy-MM-dd") : QString());
    }
    return out;
}

// Rows are found by the bill's id alone and not limited by isqc, which is why that value leads
// each text.
QStringList OpeningStockDbTest::batchRows(long long id)
{
    QStringList out;
    RecordSet rs = conn().query(QStringLiteral("SELECT isqc, SubTableNum, WhCode, MNumber, BatchNum FROM KF_Batch "
                                               "WHERE FatherTableNum = ? ORDER BY isqc, SubTableNum"),
                                {id});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(rs.toInt(u"isqc"))
                   .arg(rs.toInt(u"SubTableNum"))
                   .arg(rs.trimmed(u"WhCode"), rs.trimmed(u"MNumber"), rs.trimmed(u"BatchNum"));
    return out;
}

// Updates an existing KF option row; an item that has no row stays without one, and no error is
// raised.
void OpeningStockDbTest::setOption(const char *item, int value)
{
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = 'KF' AND ItemCode = ?"),
                   {QString::number(value), QString::fromLatin1(item)});
}
