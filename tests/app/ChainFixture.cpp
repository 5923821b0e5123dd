/*
 * Prepares a small account set on which tests can run sales, purchase, warehouse and settlement
 * steps, and supplies the contexts those steps take and the totals to check them by. SetUp puts in
 * the calendar, currencies, master rows, one operator and the options. The context methods then
 * name that same operator and, where they carry a date, 15 April 2024, so the rows and the
 * contexts have to change together. The summing methods turn a query into a map from a normalised
 * key to a non-zero total, so two tables can be compared with one equality.
 */
#include "app/ChainFixture.h"

#include "app/AdminSteps.h"

using ly::Connection;
using ly::Decimal;
using ly::RecordSet;

void ChainDbTest::SetUp()
{
    DbTest::SetUp();
    // A failed ASSERT in the base set-up returns only from that function, so it is asked for here
    // before the connection is used. TearDown still runs after this return, with ui null, which
    // reset() accepts.
    if (HasFatalFailure())
        return;
    ui = std::make_unique<ly::ScriptedResponder>();
    Connection &c = conn();
    // Comes before the UPDATE below, which marks period 1 of 2024 and would match no row without a
    // calendar. The year also has to hold the contexts' date, which falls in its period 4.
    ly::ensureAccountingCalendar(c, 2024);
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = 2024 AND Period = 1"));
    // Purchasing closes its months once its opening is closed.
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' "
                             "AND ItemCode = 'Cg_StartAccount'"));
    ly::ensureStandardCurrency(c);
    c.execute(QStringLiteral("UPDATE Gy_ForeignCurrency SET AccRate = 1, ConvertFlag = 0, i_id = 1 "
                             "WHERE ForeignCurrCode = 'RMB'"));
    // At rate 7 beside RMB's 1, a foreign amount left unconverted differs from its converted one,
    // which a second currency at rate 1 would hide.
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                                                       {QStringLiteral("ForeignCurrName"), QStringLiteral("美元")},
                                                       {QStringLiteral("AccRate"), QStringLiteral("7")},
                                                       {QStringLiteral("ConvertFlag"), 0},
                                                       {QStringLiteral("i_id"), 2}});
    c.insertRow(QStringLiteral("Xs_SellType"), {{QStringLiteral("SellTypeCode"), QStringLiteral("01")},
                                                {QStringLiteral("SellTypeName"), QStringLiteral("普通销售")}});
    c.insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    c.insertRow(QStringLiteral("Gy_Department"), {{QStringLiteral("DeptCode"), QStringLiteral("2")},
                                                  {QStringLiteral("DeptName"), QStringLiteral("采购部")},
                                                  {QStringLiteral("CodeLevel"), 1}});
    c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("B01")},
                                              {QStringLiteral("PersonName"), QStringLiteral("王采购")},
                                              {QStringLiteral("DeptCode"), QStringLiteral("2")}});
    c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S001")},
                                                {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    c.insertRow(QStringLiteral("Cg_OrderType"), {{QStringLiteral("OrderTypeCode"), QStringLiteral("01")},
                                                 {QStringLiteral("OrderTypeName"), QStringLiteral("普通采购")}});
    c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("WhName"), QStringLiteral("成品库")}});
    // M1 converts 1 to 1 for both sales and purchase, M2 12 to 1. A conversion left out or done
    // twice does not show on M1 but puts M2 out by a factor of 12.
    for (const auto &[code, factor] : {std::pair{"M1", "1"}, std::pair{"M2", "12"}})
        c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(code)},
                                                    {QStringLiteral("MName"), QString::fromLatin1(code)},
                                                    {QStringLiteral("model"), QStringLiteral("SOP8")},
                                                    {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                    {QStringLiteral("purunitname"), QStringLiteral("REEL")},
                                                    {QStringLiteral("cess"), 17},
                                                    {QStringLiteral("consultprice"), QStringLiteral("8")},
                                                    {QStringLiteral("issale"), 1},
                                                    {QStringLiteral("ispurchase"), 1},
                                                    {QStringLiteral("SaleInvCon1"), QString::fromLatin1(factor)},
                                                    {QStringLiteral("SaleInvCon2"), QStringLiteral("1")},
                                                    {QStringLiteral("PurInvCon1"), QString::fromLatin1(factor)},
                                                    {QStringLiteral("PurInvCon2"), QStringLiteral("1")}});
    // The length of the operator's authority string: the highest ID in xt_xtgnb, but at least
    // 1000. A highest ID of 1240 gives 1240 ones; 300, or an empty table whose MAX is null and
    // reads as 0, gives 1000.
    const int positions = std::max(1000, c.scalar(QStringLiteral("SELECT MAX(ID) FROM xt_xtgnb")).toInt());
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("001"), QStringLiteral("张经理"), QString(positions, u'1'), QStringLiteral("管理层")});
    // Ties operator 001 to warehouse 01, the one warehouse put in above; both codes must match
    // those rows.
    c.insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                               {QStringLiteral("whcode"), QStringLiteral("01")}});
    // An UPDATE changes only option rows that are there already: an option missing from the
    // account set stays missing, and no error tells of it.
    for (const char *item : {"KF_Area", "KF_Batch"})
        c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE SystemCode = 'KF' AND ItemCode = ?"),
                  {QString::fromLatin1(item)});
    c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '0' WHERE ItemCode = 'Chhs_ClrkdKfsc'"));
}

void ChainDbTest::TearDown()
{
    // Undone in the reverse order of SetUp: the responder was made after the base set-up, so it
    // goes before the base tears down.
    ui.reset();
    DbTest::TearDown();
}

ly::SalesOrderContext ChainDbTest::salesContext() const
{
    ly::SalesOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.operatorDept = 1;
    ctx.management = true;
    // Lies in period 4 of 2024. The write-off, invoice and settlement contexts give that year and
    // period as plain numbers, so a new date here means changing those too.
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.amountDecimals = 2;
    ctx.priceDecimals = 2;
    ctx.quantityDecimals = 2;
    return ctx;
}

ly::DeliveryContext ChainDbTest::deliveryContext() const
{
    ly::DeliveryContext c;
    c.operatorCode = QStringLiteral("001");
    c.operatorName = QStringLiteral("张经理");
    c.businessDate = QDate(2024, 4, 15);
    c.amountDecimals = 2;
    c.priceDecimals = 2;
    c.quantityDecimals = 2;
    return c;
}

ly::WarehouseContext ChainDbTest::warehouseContext() const
{
    ly::WarehouseContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    return ctx;
}

ly::ReceiptContext ChainDbTest::receiptContext() const
{
    return {QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 2};
}

ly::WriteOffContext ChainDbTest::writeOffContext() const
{
    // Filled by position: 2024, 4 and 2 are neighbouring numbers, and swapping them would still
    // compile.
    return {QStringLiteral("张经理"), QDate(2024, 4, 15), 2024, 4, 2};
}

ly::PurchaseOrderContext ChainDbTest::purchaseContext() const
{
    ly::PurchaseOrderContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.amountDecimals = 2;
    // Four decimals where the sales and delivery contexts have two: a price of 0.1234 fits here,
    // but would be 0.12 there.
    ctx.priceDecimals = 4;
    ctx.quantityDecimals = 4;
    return ctx;
}

ly::ReceiptNoticeContext ChainDbTest::noticeContext() const
{
    ly::ReceiptNoticeContext c;
    c.operatorCode = QStringLiteral("001");
    c.operatorName = QStringLiteral("张经理");
    c.businessDate = QDate(2024, 4, 15);
    c.accYear = 2024;
    return c;
}

ly::PurchaseInvoiceContext ChainDbTest::purchaseInvoiceContext() const
{
    ly::PurchaseInvoiceContext c;
    // Assigns only the base part of the invoice context, so operator, date and decimals stay those
    // of purchaseContext without being repeated. The accounting year and period are the invoice's
    // own and are set after it.
    static_cast<ly::PurchaseOrderContext &>(c) = purchaseContext();
    c.accYear = 2024;
    c.accPeriod = 4;
    return c;
}

ly::SettlementContext ChainDbTest::settlementContext() const
{
    ly::SettlementContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    ctx.businessDate = QDate(2024, 4, 15);
    ctx.accYear = 2024;
    ctx.accPeriod = 4;
    ctx.digits = {2, 4, 4};
    return ctx;
}

namespace {

// Joins the row's first keyColumns columns, trimmed and in upper case, so codes that differ only
// in case or padding meet in one key: " km1" and "01 " give "KM1|01".
QString keyOf(const RecordSet &rs, int row, int keyColumns)
{
    QStringList k;
    for (int c = 0; c < keyColumns; ++c)
        k << rs.text(row, c).trimmed().toUpper();
    return k.join(u'|');
}

// Drops the keys whose total came to zero, so movements that cancel out (5 and -5) compare equal
// to a key that never occurred. Totals become text, which a failed comparison can print.
std::map<QString, QString> nonZero(const std::map<QString, Decimal> &m)
{
    std::map<QString, QString> out;
    for (const auto &[k, v] : m)
        if (!v.isZero())
            out[k] = v.toString();
    return out;
}

} // namespace

ChainDbTest::Totals ChainDbTest::sums(Connection &c, const QString &sql, const QVariantList &args)
{
    std::map<QString, Decimal> m;
    const RecordSet rs = c.query(sql, args);
    // The last column is the amount and all before it form the key, so the query's column order
    // matters. With a single column there is no key part, and every row adds to one total.
    const int keys = rs.fieldCount() - 1;
    for (int i = 0; i < rs.recordCount(); ++i)
        m[keyOf(rs, i, keys)] += rs.dec(i, keys);
    return nonZero(m);
}

ChainDbTest::Totals ChainDbTest::convertedSums(Connection &c, const QString &sql,
                                               const std::function<Decimal(const Decimal &, const QString &)> &convert)
{
    std::map<QString, Decimal> m;
    const RecordSet rs = c.query(sql);
    // The last two columns are a text handed to convert and then the amount; only those before
    // them form the key. Of four columns, 0 and 1 are the key, 2 the text and 3 the amount.
    const int keys = rs.fieldCount() - 2;
    for (int i = 0; i < rs.recordCount(); ++i)
        m[keyOf(rs, i, keys)] += convert(rs.dec(i, keys + 1), rs.text(i, keys).trimmed());
    // Each row was converted before it was added, so rows under one key may need different
    // conversions, and zero is judged on the converted total.
    return nonZero(m);
}
