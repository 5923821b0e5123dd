#pragma once
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/requisition/Requisition.h"

#include <memory>

// An account set for requisitions: the 2024 calendar, warehouse 01 (成品库),
// department D1, use U1, person P01, materials M1, M2 and M3 (M3 no longer in
// use), cost object CO1 and project PJ1. Operator 001 (张仓管) holds every
// right. Requisitions are dated 2024-04-15, the business date too.
class RequisitionDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ly::RequisitionContext context() const;
    ly::RequisitionStore store() { return storeOn(conn()); }
    ly::RequisitionStore storeOn(ly::Connection &c) const { return ly::RequisitionStore(c, context()); }

    struct Line {
        const char *material;
        const char *quantity;
        const char *price = "";
        const char *money = "";
    };
    static ly::RequisitionDraft draft(const QVector<Line> &lines);
    // A requisition saved (and, with `audited`, audited); its id.
    long long saved(const QVector<Line> &lines, bool audited = false);

    // gy_material.AllocateStorage of a material, as plain number text.
    QString reserved(const char *material);
    // What a warehouse document naming requisition `id` would leave: an issue header.
    void markUsed(long long id, long long issueId = 7001);

    std::unique_ptr<ly::ScriptedResponder> ui;
};
