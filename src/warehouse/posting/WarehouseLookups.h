#pragma once
#include <QString>

namespace ly {

// Lookups of the warehouse documents that a context narrows (KF_SP_Xthelp):
// the sources of a sales issue by bill type ("billtype": "0" deliveries for a
// blue issue, "1" returns for a red one, audited and not fully issued), and
// the leaf storage areas and the batches with stock left of one warehouse
// ("whcode"), those of the line's material where an issue's batch lookup
// starts from it.
inline const QString kConsignBillHelp = QStringLiteral("KF_ConsignBill");
inline const QString kPurReciptHelp = QStringLiteral("KF_PurRecipt");
inline const QString kWarehouseAreaHelp = QStringLiteral("KF_WhArea");
inline const QString kWarehouseBatchHelp = QStringLiteral("KF_WhBatch");
// The issues' batches: those of the line's material with stock on hand in
// the warehouse and a source line left to issue from.
inline const QString kStockBatchHelp = QStringLiteral("KF_BatchHelp");

void registerWarehouseLookupContexts();

} // namespace ly
