#include "warehouse/posting/WarehouseDocumentOpen.h"

#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "warehouse/material-receipt/MaterialReceiptWindow.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/opening/OpeningPurchaseReceiptWindow.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/stock-in/StockInWindow.h"

#include <utility>

namespace ly {

namespace {

using DocumentKind = WindowKind<DocumentOpen, DocumentResult>;

// The documents whose headers are rows of Gy_InOutMain, which the stock lines
// name by InOutMainID. Transfers, stocktakes, requisitions and opening stock
// keep headers of their own; their windows open by their own ids.
const std::pair<const char *, const DocumentKind *> kWindowsByBillCode[] = {
    {"1201", &KF_FrmStockInKind},      {"1202", &KF_FrmProductInKind}, {"1203", &KF_FrmOtherInKind},
    {"1204", &KF_FrmMateOutKind},      {"1205", &KF_FrmSellOutKind},   {"1206", &KF_FrmOtherOutKind},
    {"1211", &KF_FrmStartStockInKind}, {"1212", &KF_FrmMateInKind},
};

} // namespace

const DocumentKind *warehouseDocumentKind(const QString &billCode)
{
    const QString code = billCode.trimmed();
    for (const auto &[c, kind] : kWindowsByBillCode)
        if (code == QLatin1String(c))
            return kind;
    return nullptr;
}

QString storedWarehouseBillCode(Connection &c, qint64 billId)
{
    const RecordSet rs =
        c.query(QStringLiteral("SELECT BillCode FROM Gy_InOutMain WHERE InOutMainID = ?"), {QVariant(billId)});
    return rs.recordCount() > 0 ? rs.text(0, 0).trimmed() : QString();
}

DocumentResult viewWarehouseDocument(const QString &billCode, qint64 billId)
{
    const DocumentKind *kind = warehouseDocumentKind(billCode);
    if (!kind)
        throw WindowUnavailable(billCode.trimmed(), QStringLiteral("no document window shows this bill code"));
    return execWindow(*kind, {.Str_CallParam = OpenMode::View, .Lng_OpenBillID = billId});
}

} // namespace ly
