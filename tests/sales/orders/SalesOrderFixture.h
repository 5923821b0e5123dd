#pragma once
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesOrderStore.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <QDate>
#include <memory>

// An account set with what sales orders name: the calendar of 2024 (March
// closed for sales), currencies RMB (standard) and USD at 7, a sell type, two
// customers, four materials (M004 not for sale), a supplier and three
// operators: 001 a manager with every right, 002 a salesperson without the
// audit and close rights, 003 a buyer.
class SalesOrderDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Works as operator 001 on 2024-04-15 with 2 price and amount decimals.
    ly::SalesOrderContext context(const QString &operatorCode = QStringLiteral("001")) const;

    // A new order of customer C001 in USD at 7 ("0": standard = amount x 7),
    // dated 2024-04-15, with one line per material code, quantity 10 and a
    // price with tax 11.70 at 17 per cent, and a purchase price.
    ly::SalesOrderDraft draft(const QStringList &materials = {QStringLiteral("M001")}) const;
    // Saves a new order as operator 001 (asserting success); returns its id.
    long long saveNew(ly::SalesOrderDraft &d);
    long long saveNew(const QStringList &materials = {QStringLiteral("M001")});

    // Makes `salesperson` (a staff row made when missing) the salesperson of
    // customer `customer`: the customer is his, and a salesperson outside
    // management acts on its stored documents.
    void giveCustomer(const QString &customer, const QString &salesperson);

    QVariant value(const QString &sql, const QVariantList &args = {});
    int count(const QString &table, const QString &where = {}, const QVariantList &args = {});

    std::unique_ptr<ly::ScriptedResponder> ui;
};
