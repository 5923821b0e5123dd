#pragma once
#include "purchasing/orders/PurchaseOrder.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <memory>

// An account set with what purchase orders name: the calendar of 2024 (May
// closed for the warehouse), currencies RMB (standard) and USD at 7, the
// purchasing department "2" with buyer B01, supplier S001, order type 01,
// materials P001 (13 %, 1000 stock units a purchase unit), P002 (13 %, a
// quarter), P003 (not purchasable); operators 001 with every right and 002
// without the audit and close rights.
class PurchaseOrderDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Operator 001 on 2024-04-15, 4 price and 2 amount decimals.
    ly::PurchaseOrderContext context(const QString &operatorCode = QStringLiteral("001")) const;
    // A new order of S001 in USD at 7 dated 2024-04-15, one line per
    // material: quantity 10 at 11.3 with 13 %.
    ly::PurchaseOrderDraft draft(const QStringList &materials = {QStringLiteral("P001")}) const;
    long long saveNew(ly::PurchaseOrderDraft &d);
    long long saveNew(const QStringList &materials = {QStringLiteral("P001")});

    // Purchase plans in every state of their use, ids 1 to 6: JH01 audited
    // and issued (the one an order or a notice may take), JH02 not audited,
    // JH03 audited only, JH04 split, JH05 closed, JH06 merged.
    void addPlansOfEveryUse();
    // What a plan field says of any but JH01.
    static QString planRefusal() { return QStringLiteral("此采购计划不存在、未下达或已关闭!"); }

    QVariant value(const QString &sql, const QVariantList &args = {});
    ly::Decimal onOrder(const QString &material);

    std::unique_ptr<ly::ScriptedResponder> ui;
};
