#pragma once
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "core/Conversions.h"
#include "warehouse/sell-out/SellOutStore.h"
#include "warehouse/posting/StockPosting.h"

#include <map>
#include <memory>

// An account set with warehouse 01 (storage areas A1 and A2, leaves) and 02
// (no areas), materials M1 (plain), M2 (batch-managed) and M3 (sold by the
// hundred: 100 stock units make one sales unit), stock received by purchase
// receipts, and audited deliveries and returns of customer C1. Operator 001
// (张仓管) holds every right. Issues are dated 2024-04-15.
class SellOutDbTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ly::SellOutContext context() const;
    ly::SellOutStore store() { return ly::SellOutStore(conn(), context()); }
    ly::SellOutStore storeOn(ly::Connection &c) const { return ly::SellOutStore(c, context()); }

    struct ReceiptLine {
        const char *material;
        const char *quantity;
        const char *area = "";
        const char *batch = "";
    };
    // A purchase receipt into a warehouse, posted like every receipt; returns its id.
    long long receipt(const QVector<ReceiptLine> &lines, const QString &warehouse = QStringLiteral("01"));

    struct SourceLine {
        const char *material;
        const char *quantity; // sales units; negative on a return
    };
    // An audited delivery (or, with `returned`, a sales return) from warehouse 01.
    long long delivery(const QVector<SourceLine> &lines, bool returned = false, bool audited = true);

    // A draft of a new issue; lines: material, area, batch, quantity.
    ly::SellOutDraft draft(bool red = false) const;
    static ly::SellOutLine line(const char *material, const char *quantity, const char *area = "A1",
                                const char *batch = "", long long sourceLine = 0);
    long long saved(ly::SellOutDraft &d);

    void setOption(const char *item, int value);

    // Stock on hand of one place ('' for none), as plain number text.
    QString stock(const char *material, const char *area = "A1", const char *batch = "",
                  const char *warehouse = "01");
    QString nowStorage(const char *material);
    QString issued(long long deliveryId, int line);
    // Every running total the issues keep, as text, for comparing states.
    std::map<QString, QString> totals();
    // What the rebuild and the stored documents give for those totals; a
    // failure names the first that differs.
    void expectConsistent(const char *when);

    // What the stored document lines selected by `sql` (SourceID, SourceSubID,
    // MNumber, Quantity in stock units, optionally Kept: what the line kept of
    // its posting) post to their source lines, in the source's units (what
    // they kept, else by `convert`), keyed "<prefix><source>|<line>"; sums of
    // zero left out.
    using UnitConversion = ly::Decimal (*)(ly::Connection &, const ly::Decimal &, const QString &, ly::UnitDirection);
    std::map<QString, QString> postedToSources(const QString &sql, const QString &prefix, UnitConversion convert);

    std::unique_ptr<ly::ScriptedResponder> ui;
    int nextReceiptId_ = 9000;
    int nextDeliveryId_ = 500;
};
