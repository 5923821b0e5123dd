#pragma once
// What the stocktake's state actions (delete, activation, posting and its
// undo) share: the header's lock and what it is checked against, the guards
// of the stock periods and the warehouse an action touches, and the
// warehouse's freeze mark. For the stocktake store's files only.
#include "core/BillOutcome.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <set>
#include <utility>

namespace ly::stocktake {

// The stocktake's header locked, with what the actions decide by.
struct LockedStocktake {
    bool found = false;
    int year = 0, period = 0; // the stocktake's own stock period
    QDate date;
    QString warehouse;
    bool activated = false;
    bool posted = false;
    long long gainId = 0, lossId = 0;
    bool inRange = false; // its warehouse one of the operator's, or none
};

// What an action reads of a stocktake before locking it: its booking and
// the documents its posting wrote.
struct StocktakeFirstRead {
    DocumentBooking booking;
    long long gainId = 0, lossId = 0;
};

StocktakeFirstRead readStocktakeFirst(Connection &conn, long long id);

// The stocktake as locked is the one read first: not moved to another
// period or warehouse, nor posted or taken back meanwhile.
void requireSameStocktake(const StocktakeFirstRead &first, const LockedStocktake &s);

// Locked for operator `operatorCode`, his range on its warehouse read with
// it (core/OperatorRange.h).
LockedStocktake lockStocktake(Connection &conn, long long id, const QString &operatorCode);
// A stocktake found and locked as it was read first, outside the operator's
// range: refused as its warehouse field refuses it.
BillOutcome rangeVerdict(const LockedStocktake &s);

// The warehouse row locked for its freeze mark; whether it is frozen.
bool lockWarehouse(Connection &conn, const QString &warehouse);

using StockPeriods = std::set<std::pair<int, int>>; // year, period

// A stocktake's own period added to `others` (those its action posts into
// or takes back from): the one it was saved in or, kept without it, the one
// its date lies in; none when neither is known. Finding the date's row
// share-locks it, so the rows of `others` are locked with it first, in
// period order.
StockPeriods withOwnPeriod(Connection &conn, const DocumentBooking &own, StockPeriods others = {});

// The stock periods an action on a stocktake touches (its own, and those it
// posts into or takes back from), each still open for stock and for the
// warehouse: a count of a closed period stays as the close found it. Every
// calendar row is share-locked first, then the warehouse row is locked for
// update, as a close takes them; these actions change the warehouse's freeze
// mark, and a share lock on it first would let two of them deadlock
// upgrading it. `refusedIn` receives the period refused.
BillOutcome guardPeriods(Connection &conn, const StockPeriods &periods, const QString &warehouse,
                         std::pair<int, int> *refusedIn = nullptr);

// A stocktake's own period and warehouse, as read before its lock, guarded
// before it; nothing for one not found (its lock tells it) or kept without a
// warehouse.
BillOutcome guardFirstRead(Connection &conn, const StocktakeFirstRead &first);

// The freeze lifted unless another activated, unposted stocktake of the
// warehouse still holds it. The warehouse row is locked first, so that the
// stocktakes are read after every activation that got there before.
void liftFreeze(Connection &conn, const QString &warehouse, long long exceptId);

} // namespace ly::stocktake
