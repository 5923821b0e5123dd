#pragma once
#include "core/SummaryReport.h"

namespace ly {

// The receipt and the issue summaries: the quantity and the money received
// (or issued) per material, per supplier (customer) and material, or per
// department and material, over a period range and the ticked warehouses,
// with one total row. One grouped statement over KF_V_InOutList, rows in
// code order. Lines without a supplier (customer) or department are left
// out of the groupings that need one.
//
// Conditions: the period range, the ticked warehouses (none ticked finds
// nothing: the window asks for one first), the material class, and in own:
// the grouping, a material code range, the partner and department codes,
// and a bill date range (QDate values).
class InOutListSummary : public SummaryDefinition {
public:
    enum class Direction { Receipts, Issues };
    enum Grouping { ByMaterial = 0, ByPartner = 1, ByDepartment = 2 };
    explicit InOutListSummary(Direction direction) : direction_(direction) {}

    bool paged() const override { return false; }
    SummaryTable section(Connection &conn, const SummaryConditions &c, const SummaryKey &key) const override;

    // The columns of a grouping, by the keys of the grid layouts: "001" the
    // supplier (customer) name, "002" the department name, each shown only
    // in its grouping, "003" to "006" the material, "007" the quantity,
    // "008" the money.
    SummaryColumns columns(int grouping) const;
    // Where "合计" stands: the first shown column.
    static QString totalCaptionKey(int grouping);

    static inline const QString kGrouping = QStringLiteral("grouping");
    static inline const QString kMaterialFrom = QStringLiteral("mnumberFrom");
    static inline const QString kMaterialTo = QStringLiteral("mnumberTo");
    static inline const QString kPartner = QStringLiteral("partner");
    static inline const QString kDepartment = QStringLiteral("dept");
    static inline const QString kDateFrom = QStringLiteral("dateFrom");
    static inline const QString kDateTo = QStringLiteral("dateTo");

private:
    Direction direction_;
};

} // namespace ly
