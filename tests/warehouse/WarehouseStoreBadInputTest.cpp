/*
 * Hands seven document stores one bad value at a time and checks that each refuses it with the
 * right message at the right place. Every store is wrapped in a function that takes a `Fault` and
 * builds a one-line draft around it, so one loop can drive them all from a table of expected
 * refusals. The row count of the tables involved is compared after each refusal. A last pass saves
 * the faultless draft through each store, which shows that the refusals came from the fault and
 * not from the rest of the draft.
 */
#include "warehouse/transfer/TransferFixture.h"

#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssue.h"
#include "warehouse/requisition/Requisition.h"
#include "warehouse/stocktake/Stocktake.h"

#include <functional>

using ly::BillOutcome;
using ly::Decimal;

namespace {

// What a store is handed that it must never store.
enum class Fault {
    None,          // a line of 2, no remark, no batch
    ZeroQuantity,  // "0"
    // A plain comparison of the typed number with zero would let this one through; it becomes zero
    // only at the decimals a quantity is stored with.
    TinyQuantity,  // "0.0000001": zero as the quantity is written
    LongRemark,    // one character over the column
    NulRemark,
    LongBatch,     // one character over the column
    NulBatch,
};

// Names the fault in the trace of a failed check.
const char *faultName(Fault f)
{
    switch (f) {
    case Fault::None: return "nothing wrong";
    case Fault::ZeroQuantity: return "quantity 0";
    case Fault::TinyQuantity: return "quantity 0.0000001";
    case Fault::LongRemark: return "remark too long";
    case Fault::NulRemark: return "remark with NUL";
    case Fault::LongBatch: return "batch too long";
    case Fault::NulBatch: return "batch with NUL";
    }
    // Each enumerator returns above; this covers a value outside the enum. Leaving out a default
    // case lets the compiler warn when a new fault has no name.
    return "";
}

// This and the two functions below each answer only to their own faults and give a harmless value
// for the others, so a draft never carries two. `LongBatch`, for example, gives quantity 2, an
// empty remark and 41 letters B.
QString quantityOf(Fault f)
{
    return f == Fault::ZeroQuantity ? QStringLiteral("0") : f == Fault::TinyQuantity ? QStringLiteral("0.0000001")
                                                                                      : QStringLiteral("2");
}

QString remarkOf(Fault f)
{
    // 256 characters stand against a column of 255. The NUL is appended as a `QChar` because a
    // QString keeps its length and so carries the NUL on to the store.
    return f == Fault::LongRemark ? QString(256, u'备') : f == Fault::NulRemark ? QStringLiteral("整箱") + QChar(0) : QString();
}

QString batchOf(Fault f)
{
    // 41 characters against a column of 40.
    return f == Fault::LongBatch ? QString(41, u'B') : f == Fault::NulBatch ? QStringLiteral("B") + QChar(0) : QString();
}

// Dereferences the parse result unchecked; the three texts of `quantityOf` are all valid numbers.
Decimal dec(const QString &text) { return *Decimal::parse(text); }

} // namespace

// The documents' account set (warehouses 01 and 02 keeping areas, M1 plain)
// with every warehouse store saving one line of M1 from 01 on 2024-04-15.
class DbWarehouseStoreBadInput : public TransferDbTest {
protected:
    using Save = std::function<BillOutcome(Fault)>;

    // Every row any of the stores would write.
    int storedRows()
    {
        // Adds up nine tables, headers, lines and batches alike, so a header stored without its
        // lines or a batch left behind also changes the sum. The names are put into the text
        // because a table name cannot be a bound parameter.
        int n = 0;
        for (const char *table : {"Gy_InOutMain", "Gy_InoutSub", "KF_MoveMain", "KF_MoveSub", "Kf_InventoryMain",
                                  "Kf_InventorySub", "Kf_IssueMain", "Kf_IssueSub", "KF_Batch"})
            n += conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
        return n;
    }

    // The returned function holds `kind` by reference and the fixture by `this`, so both must
    // still exist when it is called. Three table entries share it and differ in the kind alone.
    Save noSource(const ly::NoSourceDocumentKind &kind)
    {
        return [this, &kind](Fault f) {
            ly::NoSourceDraft d = nsDraft();
            d.remark = remarkOf(f);
            // The quantity given here is replaced on the next line by the fault's.
            ly::NoSourceLine l = nsLine("M1", "1", "A1");
            l.quantity = dec(quantityOf(f));
            l.batch = batchOf(f);
            d.lines = {l};
            return nsStore(kind).save(d);
        };
    }

    // The draft is filled field by field, with the same warehouse, date, material and area as the
    // stocktake's.
    Save materialIssue()
    {
        return [this](Fault f) {
            ly::MaterialIssueDraft d;
            d.warehouse = QStringLiteral("01");
            d.date = QDate(2024, 4, 15);
            d.remark = remarkOf(f);
            ly::MaterialIssueLine l;
            l.material = QStringLiteral("M1");
            l.area = QStringLiteral("A1");
            l.quantity = dec(quantityOf(f));
            l.batch = batchOf(f);
            d.lines = {l};
            return ly::MaterialIssueStore(conn(), context()).save(d);
        };
    }

    // Here the quantity goes in as text, so the store itself has to read it. The line is given no
    // batch, which means a batch fault would leave this draft faultless; the test skips those two.
    Save requisition()
    {
        return [this](Fault f) {
            ly::RequisitionContext ctx;
            ctx.operatorCode = QStringLiteral("001");
            ctx.operatorName = QStringLiteral("张仓管");
            ctx.businessDate = QDate(2024, 4, 15);
            ly::RequisitionDraft d;
            // The header takes the warehouse as its shown name together with its code.
            d.header.setField(ly::ReqFieldWarehouse, QStringLiteral("成品库"), QStringLiteral("01"));
            d.header.setField(ly::ReqFieldDate, QStringLiteral("2024-04-15"));
            d.header.setField(ly::ReqFieldRemark, remarkOf(f));
            ly::RequisitionLine l;
            l.MNumber = QStringLiteral("M1");
            l.IssueQuan = quantityOf(f);
            d.lines = {l};
            return ly::RequisitionStore(conn(), ctx).save(d, ly::SaveMode::New, {});
        };
    }

    Save transfer()
    {
        return [this](Fault f) {
            ly::TransferDraft d = trDraft();
            d.remark = remarkOf(f);
            // Quantity and batch are only placeholders, overwritten below with the fault's values.
            ly::TransferLine l = trLine("M1", "1", "A1", "B1", "");
            l.quantity = dec(quantityOf(f));
            l.batch = batchOf(f);
            d.lines = {l};
            return trStore().save(d);
        };
    }

    // The fault's quantity becomes the counted one, where 0 is a valid entry.
    Save stocktake()
    {
        return [this](Fault f) {
            ly::StocktakeDraft d;
            d.warehouse = QStringLiteral("01");
            d.date = QDate(2024, 4, 15);
            d.remark = remarkOf(f);
            ly::StocktakeLine l;
            l.material = QStringLiteral("M1");
            l.area = QStringLiteral("A1");
            l.batch = batchOf(f);
            l.countedQuantity = dec(quantityOf(f));
            d.lines = {l};
            return ly::StocktakeStore(conn(), context()).save(d);
        };
    }
};

// A quantity that is zero as written, a remark or batch its column cannot
// hold and a NUL in either are each refused with the store's own message
// where they were typed; nothing is stored and nothing is thrown.
TEST_F(DbWarehouseStoreBadInput, EveryStoreRefusesWhatItCouldNotStoreWhereItWasTyped)
{
    const QString remarkTooLong = QStringLiteral("备注录入数据超出允许范围!");
    const QString lineTooLong = QStringLiteral("单据中第  1 行分录录入数据超出允许范围!");
    struct Store {
        const char *name;
        Save save;
        // Empty when the store accepts zero, in which case both quantity faults are skipped.
        QString zero;       // the refusal of a quantity that is zero
        QString zeroColumn; // where it is told
        QString remark;     // the refusal of a remark the header cannot hold
        // The field's number differs between documents, so each entry gives its own.
        int remarkField;
        bool batch; // the lines carry a batch
    };
    // Building the table saves nothing yet; the entries only hold the functions to call.
    const Store stores[] = {
        {"other issue", noSource(ly::otherOutKind()), QStringLiteral("(第 1 行分录)-数量不能为0!"), QStringLiteral("007"),
         remarkTooLong, 8, true},
        {"other receipt", noSource(ly::otherInKind()), QStringLiteral("(第 1 行分录)-数量不能为0!"), QStringLiteral("007"),
         remarkTooLong, 8, true},
        {"finished-goods receipt", noSource(ly::productInKind()), QStringLiteral("(第 1 行分录)-数量不能为0!"),
         QStringLiteral("007"), remarkTooLong, 6, true},
        {"material issue", materialIssue(), QStringLiteral("(第 1 行分录)-实发数量不能为0!"), QStringLiteral("011"),
         remarkTooLong, ly::MaterialIssueFields::remark, true},
        {"requisition", requisition(), QStringLiteral("(第 1 条单据分录)-请领数量必须大于零!"), QStringLiteral("005"),
         QStringLiteral("单据表头录入数据超出允许范围!"), ly::ReqFieldRemark, false},
        {"transfer", transfer(), QStringLiteral("(第 1 条单据分录)-数量不能为0!"), QStringLiteral("008"), remarkTooLong,
         ly::TransferRemarkField, true},
        // A count of nothing is a count: the stocktake takes 0.
        {"stocktake", stocktake(), QString(), QString(), remarkTooLong, 7, true},
    };
    // One count serves the whole loop, since no refusal may add or remove a row.
    const int before = storedRows();
    for (const Store &s : stores) {
        for (const Fault f : {Fault::ZeroQuantity, Fault::TinyQuantity, Fault::LongRemark, Fault::NulRemark,
                              Fault::LongBatch, Fault::NulBatch}) {
            // Two flags sort the six faults into three groups; when neither is set, the fault is
            // in the batch.
            const bool quantity = f == Fault::ZeroQuantity || f == Fault::TinyQuantity;
            const bool remark = f == Fault::LongRemark || f == Fault::NulRemark;
            // Skips two faults for the stocktake and two for the requisition, so 38 of the 42
            // combinations are run.
            if ((quantity && s.zero.isEmpty()) || (!quantity && !remark && !s.batch))
                continue;
            SCOPED_TRACE(std::string(s.name) + ", " + faultName(f));
            BillOutcome o;
            try {
                o = s.save(f);
            } catch (const std::exception &e) {
                // An exception counts as a failure for this fault only. Going on to the next one
                // avoids checking an outcome that was never filled.
                ADD_FAILURE() << "thrown: " << e.what();
                continue;
            }
            EXPECT_FALSE(o.ok);
            if (quantity) {
                EXPECT_EQ(o.message, s.zero);
                EXPECT_EQ(o.focus, BillOutcome::LineCell);
                // Lines are counted from 1 here, as in the messages.
                EXPECT_EQ(o.line, 1);
                EXPECT_EQ(o.column, s.zeroColumn);
            } else if (remark) {
                EXPECT_EQ(o.message, s.remark);
                EXPECT_EQ(o.focus, BillOutcome::HeaderField);
                EXPECT_EQ(o.field, s.remarkField);
            } else {
                // Only message and line are compared for a batch, not the column.
                EXPECT_EQ(o.message, lineTooLong);
                EXPECT_EQ(o.focus, BillOutcome::LineCell);
                EXPECT_EQ(o.line, 1);
            }
            // Counted after each single save, so the trace names the store and fault that left
            // rows behind.
            EXPECT_EQ(storedRows(), before);
        }
    }
    // The same line with a quantity to move is stored by each of them.
    for (const Store &s : stores) {
        // This pass has to come last, because its rows would upset the comparison with `before`.
        SCOPED_TRACE(s.name);
        const BillOutcome o = s.save(Fault::None);
        EXPECT_TRUE(o.ok) << o.message.toStdString();
    }
    // Proves that `storedRows` does notice what the stores write; otherwise the equal counts above
    // would mean little.
    EXPECT_GT(storedRows(), before);
}
