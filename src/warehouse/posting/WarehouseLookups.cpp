#include "warehouse/posting/WarehouseLookups.h"

#include "core/CodeLookup.h"

namespace ly {

void registerWarehouseLookupContexts()
{
    registerHelpFilterContext(QStringLiteral("billtype"), [](const QString &help, const QString &value) {
        if (help.compare(kConsignBillHelp, Qt::CaseInsensitive) != 0)
            return StoredQuery{};
        return StoredQuery{QStringLiteral("SELECT DISTINCT ConsignCode, ConsignBillMainId, CusName, ConsignDate "
                                          "FROM Kf_V_ConsignBill WHERE billType = ? AND OutFlag = 0 "
                                          "AND ConsignCode LIKE @ ORDER BY ConsignCode"),
                           {value == u"1" ? 1 : 0}};
    });
    // The notices a purchase receipt may take: audited ones of the bill code
    // its colour asks for ("1104" blue, "1105" red) with a line still open.
    registerHelpFilterContext(QStringLiteral("billcode"), [](const QString &help, const QString &value) {
        if (help.compare(kPurReciptHelp, Qt::CaseInsensitive) != 0)
            return StoredQuery{};
        return StoredQuery{QStringLiteral("SELECT DISTINCT PurReciptNum, PurReciptMainId, SupplierName, PurReciptDate "
                                          "FROM kf_V_PurRecipt WHERE BillCode = ? AND Checker <> '' AND ReceiptFlag = 0 "
                                          "AND PurReciptNum LIKE @ ORDER BY PurReciptNum"),
                           {value.trimmed()}};
    });
    registerHelpFilterContext(QStringLiteral("whcode"), [](const QString &help, const QString &value) {
        if (help.compare(kWarehouseAreaHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT MArea, MAreaName FROM KF_MArea WHERE WhCode = ? "
                                              "AND endflag = 1 AND MArea LIKE @ ORDER BY MArea"),
                               {value}};
        // Started from a typed batch, or (the sales issue) from the line's
        // material, whose code no batch number begins with.
        if (help.compare(kWarehouseBatchHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT DISTINCT BatchNum, MNumber FROM kf_V_Batch WHERE WhCode = ? "
                                              "AND IsCk = 0 AND (BatchNum LIKE @ OR MNumber = @) "
                                              "ORDER BY BatchNum, MNumber"),
                               {value}};
        // The issue windows start this lookup from the line's material: it
        // lists that material's batches with stock in the warehouse (a batch
        // number never begins with its material's code), every batch there
        // while the line names no material yet.
        if (help.compare(kStockBatchHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT BatchNum, MNumber, SUM(EndQuan) AS EndQuan FROM Kf_NowQuan "
                                              "WHERE WhCode = ? AND BatchNum <> '' AND EndQuan > 0 "
                                              "AND (@ = '' OR MNumber = @) GROUP BY BatchNum, MNumber ORDER BY BatchNum, MNumber"),
                               {value}};
        return StoredQuery{};
    });
}

} // namespace ly
