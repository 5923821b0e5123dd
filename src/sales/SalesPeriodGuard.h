#pragma once
#include "core/BillOutcome.h"
#include "core/PeriodGuard.h"

#include <QDate>
#include <QString>
#include <QStringView>

namespace ly {

class Connection;
class RecordSet;

// The sales period a stored document is booked in, as its header row holds
// it: kjyear and period (any letter case), and its date.
struct StoredSalesPeriod {
    int year = 0;
    int period = 0;
    QDate date;

    // From a header row read under the document's row lock, with the
    // document's date in `dateColumn`.
    static StoredSalesPeriod of(const RecordSet &row, QStringView dateColumn);
    // As the locked row's booking, to hold it to the one locked first
    // (requireSameBooking).
    DocumentBooking booking() const { return DocumentBooking{true, year, period, date, {}, true}; }
};

// Where a sales document's header keeps its booking: kjyear, period and its
// date column `dateColumn` of `table`, keyed by `idColumn` (the store's own
// fixed names). An action on a stored document locks it first
// (lockDocumentBooking), its new period with it when it re-dates it.
BookingColumns salesBooking(const QString &table, const QString &idColumn, const QString &dateColumn);

// The columns StoredSalesPeriod::of reads besides the date, for the
// document's locking SELECT.
inline const QString kStoredPeriodColumns = QStringLiteral("kjyear, period");

// Inside an action's transaction, after the document's row lock (and its
// period's, lockDocumentBooking, before it): the period
// the document is booked in, share-locked, still open for sales (else
// kSalesPeriodClosedMessage, stop icon). A row booked in no period (no year
// stored) is guarded by the period of its date. A period the calendar does
// not hold is no closed one: it passes (a new date is refused for it by
// guardSalesPeriod). Every state action of a stored sales document calls
// this before its writes; a save that re-dates the document guards its new
// date with guardSalesPeriod as well.
BillOutcome guardStoredSalesPeriod(Connection &conn, const StoredSalesPeriod &stored);

// Whether an action's refusal is one of the sales period guards' (which a list
// passes on as it is, where it words its other refusals its own way).
bool isSalesPeriodRefusal(const BillOutcome &o);

// A stored document's calendar row in a save that read first. On PostgreSQL
// the edit's first statement (`first`, lockDocumentBooking) locked it with
// the document's booking and read its flag as locked, so it is taken from
// there; elsewhere it is read under its lock as the stored period's guard
// reads it (by its key, or by the date of a document stored without one).
LockedPeriod salesStoredPeriodRow(Connection &conn, const DocumentBooking &first, const StoredSalesPeriod &booked);

// The calendar row of the period a save books into (`year`, `period`, as
// the check before the transaction found it). An edit's first statement on
// PostgreSQL (`first`) locked it by its key beside the stored one, so a row
// that statement did not lock is none the calendar holds; a new document
// (`first` null or not read), and any save on SQLite, reads it under its
// lock as the sales period guard does.
LockedPeriod salesNewPeriodRow(Connection &conn, const DocumentBooking *first, int year, int period);

} // namespace ly
