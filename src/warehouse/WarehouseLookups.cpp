/*
 * Registers how a help list is narrowed by a value from its surroundings: consignment bills by
 * bill type, storage areas and batches by warehouse. Each handler picks its query by the help's
 * name, ignoring case, and returns an empty StoredQuery for a help it does not filter.
 */
#include "warehouse/WarehouseLookups.h"

#include "core/CodeLookup.h"

namespace ly {

void registerWarehouseLookupContexts()
{
    registerHelpFilterContext(QStringLiteral("billtype"), [](const QString &help, const QString &value) {
        if (help.compare(kConsignBillHelp, Qt::CaseInsensitive) != 0)
            return StoredQuery{};
        // Only the ? is bound here; the @ stays in the text as the place for the code being
        // searched. A value of "1" binds 1, and anything else, even an empty value, binds 0.
        return StoredQuery{QStringLiteral("SELECT DISTINCT ConsignCode, ConsignBillMainId, CusName, ConsignDate "
                                          "FROM Kf_V_ConsignBill WHERE billType = ? AND OutFlag = 0 "
                                          "AND ConsignCode LIKE @ ORDER BY ConsignCode"),
                           {value == u"1" ? 1 : 0}};
    });
    registerHelpFilterContext(QStringLiteral("whcode"), [](const QString &help, const QString &value) {
        if (help.compare(kWarehouseAreaHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT MArea, MAreaName FROM KF_MArea WHERE WhCode = ? "
                                              "AND endflag = 1 AND MArea LIKE @ ORDER BY MArea"),
                               {value}};
        // DISTINCT covers batch and material together, so a batch number shared by two materials
        // is listed twice.
        if (help.compare(kWarehouseBatchHelp, Qt::CaseInsensitive) == 0)
            return StoredQuery{QStringLiteral("SELECT DISTINCT BatchNum, MNumber FROM kf_V_Batch WHERE WhCode = ? "
                                              "AND IsCk = 0 AND BatchNum LIKE @ ORDER BY BatchNum, MNumber"),
                               {value}};
        return StoredQuery{};
    });
}

} // namespace ly
