/*
 * Groups stock lines by warehouse under a trimmed, lower-cased code, then takes the places and
 * batches of a transfer's two sides in the sorted order of that map. lockTransferPlaces fills one
 * map a side through addPlaces, then calls lockSides before lockSideBatches.
 */
#include "warehouse/transfer/TransferPlaces.h"

namespace ly {

namespace {

// Every place the transfer's four postings touch, taken warehouse by
// warehouse in code order by a posting of their own, which only locks. Each
// posting reads its places again once they are held.
void lockAllPlaces(Connection &conn, const PlacesByWarehouse &byWarehouse)
{
    StockPosting locker(conn, PostingRule{StockFlow::Issue, {}, false, false});
    for (const auto &[folded, of] : byWarehouse)
        locker.lockPlaces(of.first, of.second);
}

} // namespace

void addPlaces(PlacesByWarehouse &byWarehouse, const QString &warehouse, const QVector<StockLine> &lines)
{
    if (warehouse.trimmed().isEmpty() || lines.isEmpty())
        return;
    // "WH1 " and "wh1" meet in one entry: their lines add up, and the code as last given is kept.
    auto &of = byWarehouse[warehouse.trimmed().toLower()];
    of.first = warehouse.trimmed();
    of.second += lines;
}

void lockSides(Connection &conn, StockPosting &issue, const PlacesByWarehouse &issueSide, StockPosting &receipt,
               const PlacesByWarehouse &receiptSide)
{
    std::map<QString, std::pair<StockPosting *, const std::pair<QString, QVector<StockLine>> *>> order;
    for (const auto &[folded, of] : issueSide)
        order.emplace(folded, std::pair{&issue, &of});
    // emplace fails on a code the issue side already holds, as when a transfer from A to B is
    // edited to run from B to A. No place is locked before this loop ends, so lockAllPlaces can
    // still take them all in order.
    for (const auto &[folded, of] : receiptSide)
        if (!order.emplace(folded, std::pair{&receipt, &of}).second) {
            PlacesByWarehouse all = issueSide;
            for (const auto &[f, o] : receiptSide) {
                all[f].first = o.first;
                all[f].second += o.second;
            }
            lockAllPlaces(conn, all);
            return;
        }
    if (!issueSide.empty() && !receiptSide.empty()) {
        issue.keepPlacesIn(receipt);
        QVector<StockPosting::WarehouseLines> all;
        for (const auto &[folded, side] : order)
            all.append(*side.second);
        receipt.lockPlaces(all);
        return;
    }
    // Here at most one side has entries; with both empty nothing is locked.
    for (const auto &[folded, side] : order)
        side.first->lockPlaces(side.second->first, side.second->second);
}

void lockSideBatches(StockPosting &issue, const PlacesByWarehouse &issueSide, StockPosting &receipt,
                     const PlacesByWarehouse &receiptSide)
{
    issue.keepBatchesIn(receipt);
    PlacesByWarehouse all = issueSide;
    for (const auto &[folded, of] : receiptSide) {
        // A warehouse only the receipt has gets its entry here, so its code must be set too.
        all[folded].first = of.first;
        all[folded].second += of.second;
    }
    for (const auto &[folded, of] : all)
        receipt.lockBatchSources(of.first, of.second);
}

} // namespace ly
