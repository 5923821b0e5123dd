#pragma once
#include "warehouse/posting/StockPosting.h"

#include <QString>
#include <QVector>
#include <map>
#include <utility>

namespace ly {

class Connection;

// The stock places a transfer's postings touch, by warehouse: folded code ->
// the code as given and the lines posted there.
using PlacesByWarehouse = std::map<QString, std::pair<QString, QVector<StockLine>>>;

// `lines` posted in `warehouse` (none for an empty one or no lines).
void addPlaces(PlacesByWarehouse &byWarehouse, const QString &warehouse, const QVector<StockLine> &lines);

// The places of both sides (the issue's postings and the receipt's) taken
// in warehouse code order, before anything is changed, so that the transfer
// queues behind (or ahead of) any other document on the same places. Where
// no warehouse is on both sides and each has places, the receipt's posting
// keeps the issue's places with its own (StockPosting::keepPlacesIn): one
// statement reads them all, and the receipt's write, which every action
// makes after the issue's, writes both sides' changes in one update. A side
// alone takes its own. Where a warehouse is on both sides, a posting of
// their own takes them all, and each side reads its places again when it
// posts, the receipt after the issue has written.
void lockSides(Connection &conn, StockPosting &issue, const PlacesByWarehouse &issueSide, StockPosting &receipt,
               const PlacesByWarehouse &receiptSide);

// Then the batches of both sides' lines (the issue's draw on theirs, the
// receipt's are their sources), kept by the receipt's posting for both
// (StockPosting::keepBatchesIn): an edit that swaps the warehouses moves a
// batch on both sides, each write spreading it on what the other left. The
// warehouses taken in code order, as every posting takes batches.
void lockSideBatches(StockPosting &issue, const PlacesByWarehouse &issueSide, StockPosting &receipt,
                     const PlacesByWarehouse &receiptSide);

} // namespace ly
