#pragma once
#include "db/RecordSet.h"

#include <QStringList>
#include <QVariantList>

namespace ly {

class Connection;

// Warehouse documents whose save moves stock: receipts add their
// FactReceiptQuan, issues take away their FactIssueQuan. Opening purchase
// receipts ("1211") and costing receipts ("1212") never move stock.
const QStringList &stockReceiptBillCodes();
const QStringList &stockIssueBillCodes();

// KF_SP_ModiNowQuan, no arguments: recomputes the stock on hand from the
// stored documents inside the caller's transaction: Kf_NowQuan.EndQuan of
// every warehouse, area, material and batch becomes the opening stock
// documents' quantities (once the warehouse initialisation is complete)
// plus the receipts minus the issues there (rows that no document reaches
// any more keep their limits and fall to 0), and every material's
// NowStorage the sum of its stock on hand. Stock is locked against postings
// from before the documents are read until the caller commits.
RecordSet KF_SP_ModiNowQuan(Connection &conn, const QVariantList &args);

void registerWarehouseProcedures();

} // namespace ly
