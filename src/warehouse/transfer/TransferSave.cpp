#include "warehouse/transfer/Transfer.h"

#include "db/Connection.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentSave.h"
#include "warehouse/transfer/TransferParts.h"

namespace ly {

using namespace transfer;


// One pass down, in one transaction: what the checks judge read first under
// the guards' locks (each row once, for the checks and the guards alike),
// then the checks in the order the operator has always been told them (the
// new date's period and sides, the remark, the lines; then the stored
// transfer), then the writes with the rows they lock.
BillOutcome TransferStore::save(TransferDraft &draft)
{
    if (BillOutcome o = checkSides(draft); !o)
        return o;
    int year = 0, period = 0;
    // The lines changed since the transfer was loaded, found once for the
    // checks and the writes.
    const std::optional<QVector<int>> loadedChange =
        savedFromLoaded(draft) ? changedFromLoadedLines(draft) : std::nullopt;
    const std::optional<QVector<int>> toCheck = linesToCheck(draft, loadedChange);
    const bool checkedBefore = toCheck.has_value();
    TransferDraft next = draft;
    bool writingLines = false;
    lineNo_ = 0;
    long long rowVer = 0;
    try {
        Transaction t(conn_);
        const bool fromLoaded = savedFromLoaded(draft);
        // Read first, each row once and in the lock order: the guards' rows
        // (the calendar, both sides' warehouses), the stored headers with
        // the stored lines an edit changes, the codes the lines name.
        Guards g = readGuards(draft.id, &next, fromLoaded && loadedChange ? *loadedChange : QVector<int>{});
        if (draft.id != 0)
            readStoredHeaders(draft.id, g, !fromLoaded);
        const LineCodes codes = readLineCodes(next, toCheck ? &*toCheck : nullptr);
        // Then every check on what was read, in the order it is told.
        if (BillOutcome o = checkBeforeSave(next, g, codes, toCheck, year, period); !o)
            return o;
        Stored stored;
        if (draft.id != 0)
            if (BillOutcome o = judgeStored(draft.rowVer, stored, g); !o)
                return o;
        // A warehouse being counted moves no stock, on either side, before or after.
        if (BillOutcome o = refuseFrozen(conn_, g.rows,
                                         {next.warehouse1, next.warehouse2, stored.issue.warehouse,
                                          stored.receipt.warehouse});
            !o)
            return o;
        if (BillOutcome o = confirmKeptRows(conn_, next.kept); !o)
            return o;

        // What the writes take: the lines they rewrite, with every line
        // checked where a save that checked only the changed ones writes
        // them all after all, then the places and batches under their locks.
        const std::optional<QVector<int>> only = linesToRewrite(next, stored, fromLoaded, loadedChange, g);
        if (!only && checkedBefore)
            if (BillOutcome o = checkLines(next, g, readLineCodes(next, nullptr)); !o)
                return o;
        const TransferChange change = transferChange(next, stored.issue, stored.receipt, only);
        StockPosting issue(conn_, issueRule());
        StockPosting receipt(conn_, receiptRule());
        lockTransferPlaces(conn_, issue, receipt, next, change);
        // The lines an edit changes in place carry the receipt's guard in
        // their write; any other save asks it before it writes.
        if (stored.receipt.found && !(only && !only->isEmpty()))
            if (BillOutcome o = guardReceiptLines(stored.inId, only); !o)
                return o;

        // The issue side: its stored lines given back, the new ones taken.
        // Lines an edit changes (`only`) are changed in place, keeping their
        // keys; the postings net the reversal and the new line.
        if (stored.issue.found) {
            issue.reverse(stored.outId, change.issueOld, StockPosting::Write::Netted);
            if (!only)
                deleteStoredLines(conn_, draft.id, stored.outId, stored.inId, only);
        }
        writeHeaders(next, stored, year, period);
        writingLines = true;
        if (!only)
            writeLines(next, false, next.outMainId, nullptr);
        writingLines = false;
        issue.post(next.outMainId, next.warehouse1, 0, change.outNew);
        if (stored.receipt.found)
            reverseReceipt(receipt, stored.inId, change.receiptOld, only);
        writingLines = true;
        if (only) {
            if (!only->isEmpty())
                if (BillOutcome o = updateGeneratedLines(next, next.outMainId, next.inMainId, *only); !o)
                    return o;
            updateLines(next, next.id, *only);
        } else {
            writeLines(next, true, next.inMainId, nullptr);
            writeTransferLines(next, nullptr);
        }
        writingLines = false;
        receipt.post(next.inMainId, next.warehouse2, 0, change.inNew,
                     only ? StockPosting::Register::Kept : StockPosting::Register::New);
        // A new transfer starts at 0; a re-save moved the version it holds
        // under its lock by one.
        rowVer = draft.id != 0 ? stored.rowVer + 1 : 0;
        t.commit();
    } catch (const StockShortage &e) {
        if (e.line() == 0)
            return BillOutcome::refused(e.message());
        return BillOutcome::refused(e.message()).atCell(e.line(), QStringLiteral("008"));
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo_, [](const std::exception &failed) {
            return warehouseActionFailure(failed, kWarehouseSaveFailed);
        });
    }
    next.maker = ctx_.operatorName;
    next.checker.clear();
    next.rowVer = rowVer;
    for (int i = 0; i < next.lines.size(); ++i)
        next.lines[i].storedSubId = i + 1; // as written, numbered from 1
    next.loadedLines = next.lines; // as stored now, under the new RowVer
    next.loadedWarehouse1 = next.warehouse1;
    next.loadedWarehouse2 = next.warehouse2;
    draft = std::move(next);
    return warehouseDocumentSaved(draft.number);
}

} // namespace ly
