/*
 * Seeds supplier quotes with one INSERT ... SELECT, leaving a table that already holds a row
 * untouched.
 */
#include "sales/platform/SalesPlatformDemo.h"

#include "db/Connection.h"

namespace ly {

void addSalesPlatformDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Cg_BaojiaBill")).isValid())
        return;
    // One statement; the quote's id follows from its request line, which
    // names each at most once.
    conn.execute(QStringLiteral("INSERT INTO Cg_BaojiaBill (BaojiaID, AskPriceMainID, AskPriceSubID, BaojiaNum, "
                                "BaojiaDate, SupplierCode, MNumber, Quantity, Price, Maker) "
                                "SELECT m.AskPriceMainID * 1000 + s.AskPriceSubID, m.AskPriceMainID, s.AskPriceSubID, "
                                "m.AskPriceNum, CASE WHEN s.AskPriceSubID = 1 THEN ? ELSE m.AskPriceDate END, "
                                "m.SupplierCode, s.MNumber, s.Quantity, s.Price, m.Maker "
                                "FROM Cg_AskPriceSub s JOIN Cg_AskPriceMain m ON m.AskPriceMainID = s.AskPriceMainID "
                                "WHERE s.Price > 0 AND m.SupplierCode IS NOT NULL AND s.AskPriceSubID < 1000"),
                 {today});
}

} // namespace ly
