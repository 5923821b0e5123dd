#pragma once
#include "core/PeriodGuard.h"
#include "purchasing/notices/ReceiptNotice.h"
#include "purchasing/PurchaseStoreParts.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// Writes a notice's lines into Cg_PurReciptSub many to a statement, each row
// holding a value per name of `columns`. A row whose values do not fit their
// columns is written alone first, `lineNo` naming it, so that the refusal
// tells its line; afterwards `lineNo` is the last line.
void insertNoticeLines(Connection &conn, const QStringList &columns, const QVector<QVariantList> &rows, int &lineNo);

using ReceiptNoticeSaveRules = PurchaseOrderSaveRules;

// The stored lines of a notice as its save reads them under the notice's
// lock: what warehouse receipts booked on each (factreceiptquan), by its
// material (lower-cased), and each line's expiry date, by the line
// (PurReciptSubID).
struct StoredNoticeLines {
    QHash<QString, QVariant> received;
    QHash<long long, QDate> expiries;
};

// The stored line (PurReciptSubID) of line `n` (from 1) of a saved receipt
// notice: a save writes the lines as they stand, numbered from 1.
inline long long noticeStoredLine(int n) { return n; }

// What the notice windows ask of the store of either kind.
class NoticeStore {
public:
    virtual ~NoticeStore() = default;
    virtual BillOutcome save(ReceiptNoticeDraft &draft, SaveMode mode, const ReceiptNoticeSaveRules &rules,
                             const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks = {}) = 0;
    virtual BillOutcome remove(long long id) = 0;
    virtual BillOutcome checkEditable(long long id) = 0;
    virtual BillOutcome audit(long long id) = 0;
    virtual BillOutcome unaudit(long long id) = 0;
};

// Loading, checking, saving, deleting, auditing and filling receipt notices
// (or return notices, by the kind given) in Cg_PurReciptMain and
// Cg_PurReciptSub. Each writing action is one transaction that locks the
// notice's header, re-reads its state (its warehouse one of the operator's,
// read with the lock) and checks it and its stored period
// (guardNoticePeriod) before it writes, a save then the period it writes
// into, and writes conditionally on that state; nothing is shown from here except the
// period check's own message and a refused right: every outcome goes back to
// the window.
class ReceiptNoticeStore : public NoticeStore {
public:
    ReceiptNoticeStore(Connection &conn, ReceiptNoticeContext ctx, const NoticeKind &kind = receiptNoticeKind());

    // The notice as the window shows it; nullopt when it has no lines any more.
    std::optional<ReceiptNoticeDraft> load(long long id);

    // Checks in the operator's order (required fields, the window's own field
    // checks through `headerFieldChecks`, purchasing period, lines, the
    // cells' numbers) and writes in one transaction. A new notice takes its
    // number and id inside it; an edited one is refused when it was audited,
    // posted or received into stock, or changed since it was loaded. Inside,
    // every row it judges is read first (the stored notice, the periods, the
    // order with its lines, the plan, the stored lines), then judged in that
    // order, the expiry dates entered last (a stored line's left as it was
    // is not judged again), then written. What warehouse receipts booked on
    // the lines (factreceiptquan) is kept per material.
    BillOutcome save(ReceiptNoticeDraft &draft, SaveMode mode, const ReceiptNoticeSaveRules &rules,
                     const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks = {}) override;

    // Deletes an unaudited, unposted notice no warehouse document names.
    BillOutcome remove(long long id) override;
    // The window's guard before edit and delete. A notice that is gone passes.
    BillOutcome checkEditable(long long id) override;

    // Checker := operator; a notice that names an order (as stored) moves
    // the materials' quantity on order by what its lines take of what their
    // order lines still await (moveNoticeQuantityOnOrder) and keeps with
    // each line what it moved; the order procedure posts the stored lines to
    // their order lines. Unaudit undoes the three; it is refused while a
    // warehouse document, an inspection grade or a return notice depends on
    // the notice.
    BillOutcome audit(long long id) override;
    BillOutcome unaudit(long long id) override;

    // Fills header and lines from the order whose id is field 3's tag (its
    // plan, supplier, department, staff and transport way; every line with its
    // order line id, ordered quantity, price and amount in the order's
    // currency). false when the order has no lines; then nothing changes.
    bool fillFromOrder(ReceiptNoticeDraft &draft);
    // Fills from the plan whose id is field 2's tag: supplier, empties the
    // order field, lines with material, unit and inspection flag only.
    bool fillFromPlan(ReceiptNoticeDraft &draft);

    QString previewNumber();
    bool exists(long long id);

private:
    BillOutcome checkLineValues(const ReceiptNoticeDraft &draft);
    BillOutcome checkExpiriesEntered(const ReceiptNoticeDraft &draft, QHash<long long, QDate> stored, bool asLoaded);
    BillOutcome write(ReceiptNoticeDraft &draft, SaveMode mode, int year, int period);
    QVariantMap headerColumns(const ReceiptNoticeDraft &draft, int year, int period) const;

    Connection &conn_;
    ReceiptNoticeContext ctx_;
    NoticeKind kind_;
};

// Inside a notice's writing action, after the notice's row lock (its
// period's taken before it, lockDocumentBooking): refuses the
// period (year, period) when purchasing has closed it, with the kind's date
// caption + "所在的会计期间已经结帐!". The calendar row stays share-locked to
// the commit, so a close under way is waited for.
BillOutcome guardNoticePeriod(Connection &conn, const NoticeKind &kind, int year, int period);

// Whether a warehouse document keeps the notice's id; false while the
// warehouse header has no ReceiptID column.
bool noticeUsedByStock(Connection &conn, long long id);

// The first step of changing a stored notice: the period it is stored in
// locked (with `newPeriod`, the one a save writes it into), then its header
// row locked and re-read (kept to `kind`'s bill code when `ofItsKind`), then
// refused when it is gone (with `gone`), when its warehouse is not one of
// operator `operatorCode`'s (kWarehouseOutOfRangeMessage, as the warehouse
// field refuses it: the goods arrive there, so a notice keeps to his
// warehouses as a warehouse document does), audited, posted or used by
// stock, or when purchasing has closed the period it is stored in.
BillOutcome lockNoticeForChange(Connection &conn, const NoticeKind &kind, long long id, bool ofItsKind,
                                const QString &operatorCode, const BillOutcome &gone,
                                const QVector<WantedPeriod> &newPeriod = {});

// What lockNoticeForChange judges, read before any of it is judged, so that
// a save reads the stored notice once and then decides on every row it needs.
struct StoredNoticeRows {
    bool found = false;
    // Its warehouse is one of the operator's, or it names none
    // (operatorWarehousesFlag), read with the header's lock.
    bool inOperatorRange = true;
    QString checker;
    QString posted;
    bool usedByStock = false;
    LockedPeriod period; // the calendar row it is stored in
    long long orderId = 0; // the order it names as stored; 0 for none
    long long rowVer = -1; // its row version as the lock read it
    // The calendar rows of each `newPeriod`, in the order named: taken from
    // the rows its first read locked where it read them, else read now.
    QVector<LockedPeriod> newPeriods;
};
// Its read step: the calendar rows (stored and new) share-locked with the
// booking, the header locked, whether stock uses it, the calendar rows read
// from those locked. A notice moved meanwhile rolls the action back
// (requireSameBooking).
StoredNoticeRows readNoticeForChange(Connection &conn, const NoticeKind &kind, long long id, bool ofItsKind,
                                     const QString &operatorCode, const QVector<WantedPeriod> &newPeriod = {});
// Its decide step, told in the order lockNoticeForChange tells it.
BillOutcome judgeNoticeForChange(const StoredNoticeRows &stored, const NoticeKind &kind, const BillOutcome &gone);
// A purchasing period's refusal as guardNoticePeriod tells it, of a row read
// already.
BillOutcome noticePeriodVerdict(const LockedPeriod &p, const NoticeKind &kind);
// Where Cg_PurReciptMain keeps a notice's booking (purchaseBooking).
const BookingColumns &noticeBooking();

// What both kinds of notice check of a save before its lines: the required
// header fields, the window's own field checks, then an open purchasing
// period for the date in `dateField` (whose check tells itself); `year` and
// `period` get that period.
BillOutcome checkNoticeHeaderForSave(Connection &conn, ReceiptNoticeDraft &draft, const ReceiptNoticeSaveRules &rules,
                                     const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks,
                                     int dateField, int accYear, const QString &dateCaption, int &year, int &period);

// The notice's header row inside the save's transaction: a new notice takes
// its number and id of `billCode`; an edited one is updated on the row
// version it was loaded with and loses its stored lines, after
// `beforeLinesGo` (when given) has read them.
void writeNoticeHeader(Connection &conn, QVariantMap &header, SaveMode mode, const QString &billCode, long long rowVer,
                       long long &id, QString &number, const std::function<void()> &beforeLinesGo = {});

// Where a kind of notice keeps the header fields both kinds read alike from
// Cg_V_PurRecipt.
struct NoticeFieldIndexes {
    int date, number, plan, order, supplier, department, person, warehouse, inOutClass, transferWay, carrier,
        remark, maker, checker, posted;
};
// A loaded notice's draft begun from the first row of its view: its id, row
// version and those header fields (plan and order with their ids).
ReceiptNoticeDraft loadedNoticeDraft(RecordSet &rs, long long id, const NoticeFieldIndexes &f);

// The decimal places the stored lines keep of quantity, price and money.
struct NoticeLineScales {
    int quantity;
    int price;
    int money;
};
NoticeLineScales noticeLineScales(const Connection &conn);

} // namespace ly
