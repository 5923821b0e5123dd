/*
 * Sets up the logged-in session and supplies the steps and readings of the opening close tests.
 * Bills enter either by plain inserts, which can hold lines the store refuses, or through the
 * opening stock store. The close and its undo run from the window's own description, without a
 * window being built, and the flags are then read back from the warehouse table. Helpers taking an
 * optional connection fall back to the fixture's, while the session holds a second connection to
 * the same database.
 */
#include "warehouse/closing/OpeningFixture.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "templates/WarehouseBatchActionWindow.h"
#include "warehouse/closing/KF_FrmStartEnd.h"

using ly::Connection;
using ly::RecordSet;

// The base creates the account set first, since the session connects to it by the same parameters.
// The scope comes last, when the connection is open and the operator is filled in.
void OpeningDbTest::SetUp()
{
    SellOutDbTest::SetUp();
    session_.env.DataConnect().open(params());
    session_.ctx.Str_OperatorCode = QStringLiteral("001");
    session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
    scope_ = std::make_unique<ly::SessionScope>(session_);
}

// Undoes SetUp in reverse: the scope refers to the session, and the session's connection must be
// closed before the base takes its database down.
void OpeningDbTest::TearDown()
{
    scope_.reset();
    session_.env.DataConnect().close();
    SellOutDbTest::TearDown();
}

// One transaction holds the header, lines and batch rows, so a failing insert leaves no half bill.
// Nothing checks the lines, which lets a test enter M2 without a batch.
void OpeningDbTest::openingBill(long long id, const char *warehouse, const QVector<OpeningLine> &lines)
{
    Connection &c = conn();
    ly::Transaction t(c);
    c.insertRow(QStringLiteral("Kf_StartMain"), {{QStringLiteral("StartMainId"), id},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1213")},
                                                 {QStringLiteral("BillNum"), QStringLiteral("QC%1").arg(id)},
                                                 {QStringLiteral("WhCode"), QString::fromLatin1(warehouse)},
                                                 {QStringLiteral("BillDate"), QDate(2024, 1, 1)}});
    // Line numbers start at 1 and are shared by a line and its batch row.
    int n = 0;
    for (const OpeningLine &l : lines) {
        ++n;
        c.insertRow(QStringLiteral("Kf_StartSub"), {{QStringLiteral("StartMainId"), id},
                                                    {QStringLiteral("StartSubId"), n},
                                                    {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                                                    {QStringLiteral("MArea"), QString::fromLatin1(l.area)},
                                                    {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)},
                                                    {QStringLiteral("Quan"), QString::fromLatin1(l.quantity)}});
        // Tests the first character: an empty batch writes no register row.
        if (*l.batch)
            c.insertRow(QStringLiteral("KF_Batch"), {{QStringLiteral("FatherTableNum"), id},
                                                     {QStringLiteral("SubTableNum"), n},
                                                     {QStringLiteral("isqc"), 0},
                                                     {QStringLiteral("WhCode"), QString::fromLatin1(warehouse)},
                                                     {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                                                     {QStringLiteral("BatchNum"), QString::fromLatin1(l.batch)}});
    }
    t.commit();
}

// Both stock options are set on here, whatever the account set holds. Each quantity must be a
// valid number, as the parse result is used unchecked. With the fixed price of 2, a quantity of 5
// gives money 10. A refused save fails the test but does not stop it.
long long OpeningDbTest::savedBill(const char *warehouse, const QVector<OpeningLine> &lines)
{
    ly::OpeningStockDraft d;
    d.warehouse = QString::fromLatin1(warehouse);
    d.date = QDate(2024, 1, 1);
    for (const OpeningLine &l : lines) {
        ly::OpeningStockLine line;
        line.material = QString::fromLatin1(l.material);
        line.area = QString::fromLatin1(l.area);
        line.batch = QString::fromLatin1(l.batch);
        line.quantity = *ly::Decimal::parse(QString::fromLatin1(l.quantity));
        line.price = ly::Decimal(2);
        line.money = line.quantity * line.price;
        d.lines.append(line);
    }
    ly::WarehouseContext ctx;
    ctx.operatorCode = session_.ctx.Str_OperatorCode;
    ctx.operatorName = session_.ctx.Str_OperatorName;
    ctx.stockOptions[ly::KF_Area] = 1;
    ctx.stockOptions[ly::KF_Batch] = 1;
    const ly::BillOutcome o = ly::OpeningStockStore(conn(), ctx).save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

// Kind 1 reads the first tab, which lists warehouses to close; any other kind reads the undo tab.
QStringList OpeningDbTest::listed(int kind, Connection *c)
{
    QStringList codes;
    for (const ly::WarehouseEntry &e :
         ly::KF_FrmStartEnd::description().tabs[kind == 1 ? 0 : 1].list(c ? *c : conn(), session_.ctx))
        codes << e.code;
    return codes;
}

// Flag 1 maps to tab 0 and any other value to tab 1, as in listed. The warehouses are passed in
// the order given, which decides what was closed before a refusal.
QString OpeningDbTest::run(int flag, const QStringList &warehouses, Connection *c)
{
    QVector<ly::WarehouseRunEntry> entries;
    for (const QString &w : warehouses)
        entries.append({w, true});
    return ly::runWarehouseBatch(c ? *c : conn(), session_.ctx, ly::KF_FrmStartEnd::description(), flag == 1 ? 0 : 1,
                                 entries)
        .message;
}

// The fixed order lets a test compare the state of all warehouses with one string.
QString OpeningDbTest::flags()
{
    QStringList out;
    RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, EndDealFlagWh FROM gy_warehouse ORDER BY WhCode"));
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.trimmed(u"WhCode") + u'=' + QString::number(rs.toInt(u"EndDealFlagWh"));
    return out.join(u' ');
}

// Trimmed, so padding in the column does not affect a comparison.
QString OpeningDbTest::initFlag()
{
    return conn()
        .scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"))
        .toString()
        .trimmed();
}
