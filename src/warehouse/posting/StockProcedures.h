#pragma once
#include "db/RecordSet.h"
#include "warehouse/posting/StockBillCodes.h"

#include <QStringList>
#include <QVariantList>

namespace ly {

class Connection;

// KF_SP_ModiNowQuan, no arguments: recomputes the stock on hand from the
// stored documents inside the caller's transaction: Kf_NowQuan.EndQuan of
// every warehouse, area, material and batch becomes the opening stock
// documents' quantities (once the initialisation has taken them in) plus the
// receipts minus the issues there (rows that no document reaches any more
// keep their limits and fall to 0), and every material's NowStorage the sum
// of its stock on hand. Stock is locked against postings from before the
// documents are read until the caller commits.
RecordSet KF_SP_ModiNowQuan(Connection &conn, const QVariantList &args);

void registerWarehouseProcedures();

} // namespace ly
