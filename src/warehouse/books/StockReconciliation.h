#pragma once
// The stock reconciliation without a window: for one period, per warehouse,
// the materials whose closing quantity in inventory accounting (Chhs_Mate,
// side 1) differs from the warehouse's material ledger (KF_MateLedger, side
// 2). A side without a row for a material and warehouse counts 0; closings
// are compared exactly. A definition on the summary engine: its keys are the
// warehouses with a difference (or the one chosen), a section the materials
// of one warehouse.
#include "core/SummaryReport.h"

namespace ly {

class StockReconciliation : public SummaryDefinition {
public:
    // Ordered by code. A chosen warehouse (conditions().whCode) is the one
    // key, whether it has a difference or not.
    QVector<SummaryKey> keys(Connection &conn, const SummaryConditions &c) const override;
    // Columns "001" material (code-name), "002".."005" side 1 opening,
    // receipts, issues, closing, "007".."010" side 2 likewise; rows ordered
    // by material code.
    SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const override;
};

} // namespace ly
