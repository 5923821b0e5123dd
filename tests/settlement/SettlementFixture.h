#pragma once
#include "purchasing/orders/PurchaseOrderFixture.h"
#include "settlement/SettlementRecords.h"

#include <QString>
#include <QVector>

// The purchase order account set with what settlement meets: warehouses W1
// and W2 that operator 001 may use, a second supplier S002, a freight
// material F01, and audited invoices and purchase receipts made by direct
// writes (the documents' own windows are tested elsewhere). Business date
// 2024-04-15; 2 amount, 4 quantity and 4 price decimals.
class SettlementDbTest : public PurchaseOrderDbTest {
protected:
    void SetUp() override;

    struct InvoiceLine {
        QString material;
        const char *quantity; // purchase units
        const char *money;    // cost, standard currency
        const char *tax = "0";
        int charge = 0;
    };
    struct ReceiptLine {
        QString material;
        const char *quantity; // stock units
        const char *price;
        const char *money;
    };

    ly::SettlementContext context(ly::Connection *c = nullptr) const;
    long long invoice(const QVector<InvoiceLine> &lines, const QString &supplier = QStringLiteral("S001"),
                      bool audited = true);
    long long receipt(const QVector<ReceiptLine> &lines, const QString &warehouse = QStringLiteral("W1"),
                      const QString &supplier = QStringLiteral("S001"), bool audited = true,
                      const QString &billCode = QStringLiteral("1201"));
    void setCostedReceipts(bool on);
    // Everything settlement writes or changes, as text, to compare before and after.
    QString snapshot();
    long long count(const QString &sql, const QVariantList &args = {});
    // Price, money and settlement date of a receipt line.
    QString line(long long receipt, int sub);
    // The settled state without the ids numbering hands out: the purchase
    // receipt lines, the settlement lines and the costed receipt lines.
    QString settledState();

private:
    long long nextId_ = 100;
};
