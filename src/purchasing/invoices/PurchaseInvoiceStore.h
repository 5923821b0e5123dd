#pragma once
#include "purchasing/invoices/PurchaseInvoice.h"
#include "core/BillOutcome.h"
#include "core/PeriodGuard.h"
#include "purchasing/PurchaseStoreParts.h"
#include "purchasing/invoices/InvoiceLineMaterials.h"
#include "db/Decimal.h"

#include <QHash>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;

using PurchaseInvoiceSaveRules = PurchaseOrderSaveRules;

inline const QString &kIvSaveFailed = kPurchaseSaveFailed;
inline const QString &kIvDeleteFailed = kPurchaseDeleteFailed;
inline const QString kIvChangedMessage = QStringLiteral("该单据已被其他用户修改,请重新打开!");
inline const QString kIvBusyMessage = QStringLiteral("其他用户正在处理该单据,请稍后再试!");
inline const QString kIvConnectionLost = QStringLiteral("帐套数据库连接失败!");

enum class InvoiceLoad { Loaded, Missing, UnknownKind };

// Loading, checking, saving, deleting and filling purchase invoices of all
// six kinds in Cg_InvoiceMain and Cg_InvoiceSub. Each writing action is one
// transaction that locks the header, re-reads its audit, settlement and
// posting marks and checks them and its stored period before it writes,
// then the period it writes into; an edit's update is conditional on the
// row version the window loaded. A save reads every row it judges first,
// in the one order of the locks and each once (the calendar rows, the
// opening mark, the stored header, the order's header, the materials, the
// order's lines), then decides every check on what it read, then writes.
// Nothing is shown from here: every outcome goes back to the window.
class PurchaseInvoiceStore {
public:
    PurchaseInvoiceStore(Connection &conn, PurchaseInvoiceContext ctx);

    // The invoice as the window shows it, its kind taken from its stored
    // flags (red quantities and money shown positive). UnknownKind: the flags
    // match no kind and nothing is filled.
    InvoiceLoad load(long long id, PurchaseInvoiceDraft &out);

    // Checks (required fields and the window's field checks before the
    // transaction; period, rate, lines, totals inside it) and writes; the
    // latest costs are settled before the commit. A new invoice takes number and id of its kind's
    // bill code inside it.
    BillOutcome save(PurchaseInvoiceDraft &draft, SaveMode mode, const PurchaseInvoiceSaveRules &rules,
                     const std::function<bool(PurchaseInvoiceDraft &)> &headerFieldChecks = {});

    // Lines first, then the header, under the header's lock with the marks
    // re-checked; an invoice that is gone is told so.
    BillOutcome remove(long long id);

    // The window's guard before edit and delete (and the list's before its
    // delete): the opening closed, then the marks; an invoice that is gone
    // passes.
    BillOutcome checkEditable(long long id);

    // Fills header and lines from the order whose id is field 4's tag: every
    // line of the order, keeping the order line's key. False when the order
    // has no lines (nothing changes).
    bool fillFromOrder(PurchaseInvoiceDraft &draft);
    // Field 13 := the rate and conversion flag of the currency of field 12
    // (both emptied without a currency; unchanged for an unknown one).
    void fillCurrency(PurchaseInvoiceHeader &header);

private:
    // The stored invoice as an edit or a delete reads it under its row lock.
    struct StoredRows {
        bool found = false;
        QString checker;
        QString chalkitupMan;
        bool settled = false; // a settlement date, or a settlement naming it
        LockedPeriod period;  // the calendar row of its stored period
        long long orderId = 0; // the order it names as stored; 0 for none
        bool opening = false;  // an opening invoice
    };
    // An opening invoice's start as the save first reads it, without a lock:
    // the purchasing opening mark and the starting period.
    struct OpeningStart {
        bool markFound = false;
        bool markClosed = false;
        bool beginFound = false;
        int year = 0;
        int period = 0;
    };
    // The order the invoice names, as the save reads it under its row lock.
    struct OrderHead {
        bool found = false;
        QString checker;
        QString closeMan;
        QString supplier;
    };
    // Every row the save judges, read in its transaction in the lock order
    // before any of it is judged.
    struct SaveRows {
        DocumentBooking first;                 // an edit's stored booking, with the calendar rows it locked
        std::optional<OpeningStart> start;     // an opening invoice
        QVector<LockedPeriod> dateRows;        // an ordinary one: every period holding its date
        std::optional<StoredRows> stored;      // an edit
        std::optional<LockedPeriod> openingPeriod; // an opening one whose period was found
        bool openingClosed = false;            // its mark, read under its lock
        bool openingMarkLocked = false;        // read so already
        std::optional<OrderHead> order;        // the order it names
        std::optional<InvoiceLineMaterials> materials;
        QHash<int, QString> orderLines;        // the order's lines' materials, by line
    };

    OpeningStart readOpeningStart();
    std::optional<WantedPeriod> openingPeriod(const OpeningStart &s) const;
    QVector<LockedPeriod> readDateRows(const QDate &date, const DocumentBooking &first);
    void readSavePeriods(const PurchaseInvoiceDraft &draft, SaveMode mode, SaveRows &r);
    BillOutcome judgeSavePeriod(const PurchaseInvoiceDraft &draft, const SaveRows &r, int &year, int &period) const;
    StoredRows readForChange(long long id, const DocumentBooking &first);
    static BillOutcome judgeForChange(const StoredRows &stored, bool openingClosed);
    BillOutcome lockForChange(long long id);
    void readOpening(const DocumentBooking &first, const WantedPeriod &period, SaveRows &r);
    static BillOutcome judgeOpening(const SaveRows &r);
    std::optional<OrderHead> readSourceOrder(long long orderId);
    static BillOutcome judgeSourceOrder(const std::optional<OrderHead> &order, bool entered, const QString &supplier);
    QHash<int, QString> readSourceOrderLines(long long orderId);
    static BillOutcome judgeSourceOrderLines(const PurchaseInvoiceDraft &draft, long long orderId,
                                             const QHash<int, QString> &materialOfLine);
    SaveRows readSave(const PurchaseInvoiceDraft &draft, SaveMode mode);
    // `year` and `period`: where the invoice is saved; `total` and
    // `standardTotal` as checkLines sums them.
    BillOutcome judgeSave(PurchaseInvoiceDraft &draft, const PurchaseInvoiceSaveRules &rules, const SaveRows &r,
                          int &year, int &period, Decimal &total, Decimal &standardTotal);
    // `total` and `standardTotal`: the lines' totals the checks summed, in
    // the invoice's currency and in the standard one.
    BillOutcome checkLines(PurchaseInvoiceDraft &draft, const PurchaseInvoiceSaveRules &rules,
                           const InvoiceLineMaterials &materials, Decimal &total, Decimal &standardTotal);
    BillOutcome write(PurchaseInvoiceDraft &draft, SaveMode mode, const PurchaseInvoiceSaveRules &rules);

    Connection &conn_;
    PurchaseInvoiceContext ctx_;
};

// Whether a settlement names the invoice: such an invoice counts as settled
// even before its settlement date is set. Asked after the invoice's row lock,
// in a statement of its own.
bool invoiceNamedBySettlement(Connection &conn, long long id);

// Inside an action's transaction, after the invoice's row lock (its period's
// taken before it, lockDocumentBooking): refuses the
// invoice's stored period (year, period) when purchasing has closed it, with
// "发票日期所在的会计期间已经结帐!". The calendar row stays share-locked to the
// commit, so a close under way is waited for.
BillOutcome guardInvoicePeriod(Connection &conn, int year, int period);
// Where Cg_InvoiceMain keeps an invoice's booking: an action on a stored
// invoice locks its period first (lockDocumentBooking), then the invoice.
const BookingColumns &purchaseInvoiceBooking();

inline const QString kOpeningInvoicesClosed = QStringLiteral("期初发票已经结帐!");

// Once the purchase opening is closed no door changes an opening invoice
// (save, delete, audit, unaudit; from the window and from the list), as the
// closed stock opening holds its documents: told with the information icon.
// Every door asks it with the mark read under its lock inside its
// transaction (lockPurchaseOpeningMark), the window's guard before the
// transaction without one.
BillOutcome openingInvoiceVerdict(bool openingInvoice, bool openingClosed);
// Whether the stored invoice row (its PeriodStarFlag) is an opening invoice.
bool isOpeningInvoiceRow(const RecordSet &row);

// The order whose id is field 4's tag; 0 for none.
long long purchaseInvoiceOrderId(const PurchaseInvoiceHeader &h);

// The marks that lock an invoice against edit and delete, in the order they
// are told: audited, settled, posted. Done when none is set.
BillOutcome purchaseInvoiceEditable(const QString &checker, bool settled, const QString &chalkitupMan);

} // namespace ly
