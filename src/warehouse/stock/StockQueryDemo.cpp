/*
 * Seeds limits and virtual stock lines for a demonstration database. The presence of any virtual
 * line marks the data as already there and ends the call before anything is written. The limits
 * are committed first in their own transaction, then the lines go one by one through
 * saveVirtualLine, the same call the virtual stock window uses.
 */
#include "warehouse/stock/StockQueryDemo.h"

#include "db/Connection.h"
#include "warehouse/stock/VirtualStock.h"

#include <stdexcept>

namespace ly {

void addStockQueryDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT ID FROM Kf_Xnikucun")).isValid())
        return;
    {
        Transaction t(conn);
        // Only rows whose three limits are all still 0 are touched, so limits already entered
        // stay, and repeating the update changes nothing.
        conn.execute(QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = 900, LowQuan = 100, SafeQuan = 200 "
                                    "WHERE MNumber = 'IC0007' AND HighQuan = 0 AND LowQuan = 0 AND SafeQuan = 0"));
        conn.execute(QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = 400, LowQuan = 50, SafeQuan = 600 "
                                    "WHERE MNumber = 'IC0001' AND HighQuan = 0 AND LowQuan = 0 AND SafeQuan = 0"));
        t.commit();
    }
    // The dictionary is needed by saveVirtualLine to place the field names used below.
    const VirtualDictionary dict = readVirtualDictionary(conn);
    // The date gets a fixed time of day: 5 March 2024 gives "2024-03-05 09:00:00".
    const QString when = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
    const struct {
        // The initialisers below follow this member order. Quantities are kept as text because the
        // save takes text cells.
        const char *model, *brand, *batch, *package, *packing, *warehouse, *quantity, *onTheWay, *remark;
    } lines[] = {
        {"LM358DR", "TI", "2345", "SOIC-8", "T&R 2500", "香港仓", "12500", "5000", "原装现货"},
        {"NE555DR", "TI", "2401", "SOIC-8", "T&R 2500", "香港仓", "7500", "0", ""},
        {"STM32F103C8T6", "ST", "2338", "LQFP-48", "TRAY 250", "深圳仓", "1500", "3000", "可订货"},
        {"AMS1117-3.3", "AMS", "2352", "SOT-223", "T&R 2500", "深圳仓", "40000", "0", "代理渠道"},
        {"ATMEGA328P-AU", "MICROCHIP", "2330", "TQFP-32", "TRAY 250", "香港仓", "800", "1200", ""},
    };
    for (const auto &l : lines) {
        // Id 0 asks for a new line, as in the virtual stock window's writeRow.
        const VirtualSaveResult r =
            saveVirtualLine(conn, dict, 0,
                            {{QStringLiteral("Mname"), QString::fromUtf8(l.model)},
                             {QStringLiteral("pinpai"), QString::fromUtf8(l.brand)},
                             {QStringLiteral("batch"), QString::fromUtf8(l.batch)},
                             {QStringLiteral("fengzhuang"), QString::fromUtf8(l.package)},
                             {QStringLiteral("baozhuang"), QString::fromUtf8(l.packing)},
                             {QStringLiteral("whname"), QString::fromUtf8(l.warehouse)},
                             {QStringLiteral("endquan"), QString::fromUtf8(l.quantity)},
                             {QStringLiteral("ztendquan"), QString::fromUtf8(l.onTheWay)},
                             {QStringLiteral("beizhu"), QString::fromUtf8(l.remark)},
                             {QStringLiteral("gengxin"), QStringLiteral("刘总")},
                             {QStringLiteral("gengxinDate"), when}});
        // A refused line stops the seeding with an exception; the limits committed above stay in
        // place.
        if (r.kind != VirtualSaveResult::Inserted)
            throw std::runtime_error(("virtual stock demo: " + r.message).toStdString());
    }
}

} // namespace ly
