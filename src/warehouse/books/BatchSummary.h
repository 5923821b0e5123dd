#pragma once
#include "core/SummaryReport.h"

namespace ly {

class Connection;

// The two batch summaries: per warehouse, batch and material with a batch
// number, the opening at the range's first period (the ledger's start rows
// of the period StockCalendar::openingBase names, plus the lines from there
// to the range; none for a range that ends before the account set's start),
// what was received and issued in the range, and the closing; a subtotal after
// each block (a material, or a batch number) and a total at the end. Each
// key appears once; the rows come from one grouped statement, in block
// order, then warehouse, batch or material code.
//
// Conditions: the period range, one warehouse, a material class (and its
// sub-classes), one material, and one batch number in own["batch"].
class BatchSummary : public SummaryDefinition {
public:
    enum class Blocks { ByMaterial, ByBatch };
    explicit BatchSummary(Blocks blocks) : blocks_(blocks) {}

    bool paged() const override { return false; }
    QVector<SummaryKey> keys(Connection &conn, const SummaryConditions &c) const override;
    SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const override;
    QString mergedColumnKey() const override { return QStringLiteral("001"); }

    // The columns, by the keys of the grid layouts ("001" to "010").
    SummaryColumns columns() const;

private:
    Blocks blocks_;
};

inline const QString kBatchConditionName = QStringLiteral("batch");

} // namespace ly
