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
        // The receipts' and the stocktake's batches, which their cells take
        // whatever the material: started from a typed batch, or from a
        // material's code for its batches.
        if (help.compare(kWarehouseBatchHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT DISTINCT BatchNum, MNumber FROM kf_V_Batch WHERE WhCode = ? "
                                              "AND IsCk = 0 AND (BatchNum LIKE @ OR MNumber = @) "
                                              "ORDER BY BatchNum, MNumber"),
                               {value}};
        // The issues start this lookup from the line's material: it lists
        // that material's batches with stock in the warehouse which still
        // have a source line to issue from or hold goods beyond their
        // source lines, as the batch cell's check asks
        // (BatchHasStockToIssue): a line without a material takes no batch.
        if (help.compare(kStockBatchHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT n.BatchNum, n.MNumber, SUM(n.EndQuan) AS EndQuan FROM Kf_NowQuan n "
                                              "WHERE n.WhCode = ? AND n.MNumber = @ AND n.BatchNum <> '' AND n.EndQuan > 0 "
                                              "AND (EXISTS (SELECT 1 FROM kf_V_Batch b WHERE b.WhCode = n.WhCode "
                                              "AND b.MNumber = n.MNumber AND b.BatchNum = n.BatchNum AND b.IsCk = 0) "
                                              "OR EXISTS (SELECT 1 FROM KF_BatchUnassigned u WHERE u.WhCode = n.WhCode "
                                              "AND u.MNumber = n.MNumber AND u.BatchNum = n.BatchNum AND u.LeftQuan > 0)) "
                                              "GROUP BY n.BatchNum, n.MNumber ORDER BY n.BatchNum, n.MNumber"),
                               {value}};
        return StoredQuery{};
    });
}

} // namespace ly
