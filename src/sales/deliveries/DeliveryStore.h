#pragma once
#include "sales/deliveries/ConsignBillStore.h"
#include "sales/deliveries/Delivery.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderTotals.h"

#include <QHash>
#include <functional>
#include <optional>

namespace ly {

class Connection;

inline const QString kOpeningDeliveriesClosed = QStringLiteral("期初已结帐，不能再录入期初数据！");

// Whether opening deliveries may no longer be entered: a sales month-end
// close has marked a delivery as closed (AccountOpt). The desktop asks it
// before it opens the opening entry; an opening delivery's save asks it
// again in its transaction once its period's calendar row is held, so that
// a close under way is waited for and its marks seen.
bool openingDeliveriesClosed(Connection &conn);

enum class DeliverySaveMode {
    New,     // the window's new entry: number and record id are taken by the save
    Edit,    // an unaudited delivery: header rewritten, lines replaced
    Receipt, // an audited delivery's receipt: its lines changed in place, the order moved by the difference
    Opening, // a new opening delivery (PreFlag)
};

// Loading, filling, checking, saving, deleting, auditing and unauditing
// deliveries in Xs_ConsignBillMain and Xs_ConsignBillSub. Each writing action
// is one transaction: the delivery's header row is locked first, its state
// read again and checked, then written (state changes are conditional
// updates whose count is checked), then posted to the source order, whose
// row is locked before its lines change. Nothing is shown from here except
// the period check's and the right check's own messages.
//
// Every writing action refuses a delivery booked in a closed sales period,
// inside its transaction under the delivery's lock (the sales period guard's
// message): edit, receipt, delete, audit and unaudit (which tells it after
// its own refusals, among them the month-end's mark on a delivery of a closed
// month); a save guards the period of its date there as well.
//
// Posting: a delivery line keeps the order line it was filled from; audit,
// unaudit and receipt move ConsignQuantity, ConsignMoney and CapConsignMoney
// of that order line only (a line typed by hand: the order's first line of
// its material), from the stored delivery lines.
//
// What returns took back stays taken: a receipt refuses a line's delivered
// or received quantity below what its saved returns (audited or not) take
// back of it, and a receipt or unaudit that would leave an order line's
// delivered quantity below zero is refused in the receipt's or the
// unaudit's words.
class DeliveryStore : private ConsignBillStore {
public:
    DeliveryStore(Connection &conn, DeliveryContext ctx);

    // The delivery as the window shows it (texts trimmed, numbers as plain
    // text, the date yyyy-mm-dd); nullopt when it no longer exists.
    std::optional<DeliveryDraft> load(long long id);
    bool exists(long long id);

    // Fills `draft` from the sales order numbered `orderCode`: its header
    // fields (order, sell type, customer, department, salesperson, transport
    // way, payment, address, currency and rate, remark, contact, bill-to,
    // ship-to, customer order, collection) and one line per order line with
    // something left to deliver, which replace every line of the draft.
    // Refusals ("此订单不存在!", "此订单已经被关闭或未被审核!") leave the draft as it was.
    BillOutcome fillFromOrder(const QString &orderCode, DeliveryDraft &draft);

    // The save in one call, in the order the operator is told: the source
    // order of a new delivery; `headerFieldChecks` (the window's field checks,
    // which may fill the delivery from an order: it updates `draft`, and
    // returns false to stop after telling the operator); required header
    // fields; the lines; the rate; the sales period; the transaction. On
    // success `draft` holds the record id, number and row version.
    BillOutcome save(DeliveryDraft &draft, DeliverySaveMode mode, const SalesOrderSaveRules &rules,
                     const std::function<bool(DeliveryDraft &)> &headerFieldChecks = {});

    // Whether the delivery may be edited or deleted (not audited) or, in
    // receipt mode, receipted (audited and nothing invoiced); the refusal's
    // message when not. A delivery that is gone passes.
    BillOutcome editable(long long id, bool receiptMode);

    // Deletes an unaudited delivery, lines first.
    BillOutcome remove(long long id);

    // Audit and unaudit with the right "Xs_C_ConsignBillCheck" (asked first:
    // a refusal is told by the right check and comes back silent).
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    BillOutcome checkAndWrite(DeliveryDraft &draft, DeliverySaveMode mode, const SalesOrderSaveRules &rules,
                              const std::function<bool(DeliveryDraft &)> &headerFieldChecks);
    BillOutcome checkSourceOrder(const DeliveryDraft &draft) const;
    // What the save judges of its source order, read inside its
    // transaction after the delivery's header.
    struct SourceOrderRows {
        long long orderId = 0;
        bool linked = false; // a line was filled from an order line
        std::optional<SalesOrderState> order; // its header under its lock; nullopt: gone
        QHash<long long, QString> materialOf; // its lines' materials by line id, when linked
    };
    // Inside the save's transaction: the source order's header and lines locked and read.
    void readSourceOrder(long long orderId, const DeliveryDraft &draft, SourceOrderRows &rows);
    // The order there, the order of a new delivery still audited and open,
    // and every line filled from an order line still finding its material there.
    BillOutcome judgeSourceOrder(const SourceOrderRows &rows, bool newDelivery, const DeliveryDraft &draft) const;
    long long sourceOrderId(const DeliveryDraft &draft) const;
    BillOutcome checkHeader(const DeliveryDraft &draft, const QVector<HeaderFieldRule> &rules) const;
    BillOutcome write(DeliveryDraft &draft, DeliverySaveMode mode, int year, int period, bool kdflag);
    void insertLines(const DeliveryDraft &draft, long long id, const QString &number, int &lineNo);
    BillOutcome writeReceipt(DeliveryDraft &draft);
    // What a receipt judges, read under its locks before any of it is judged.
    struct ReceiptRows {
        StoredForEdit header; // Checker, OrderBillMainID and foreigncurrcode besides its booking
        RecordSet lines;      // the stored lines, locked
    };
    void readReceipt(const DeliveryDraft &draft, ReceiptRows &rows);
    BillOutcome judgeReceipt(const DeliveryDraft &draft, ReceiptRows &rows, QVector<QVariantMap> &changed,
                             DeliveredChange &moved) const;
    // The currency the delivery's stored header (foreigncurrcode read) books
    // its lines in.
    PostingCurrency postingCurrency(const RecordSet &header) const;
    // Moves the source order's delivered totals by the stored lines of the
    // delivery, times `sign`; `currency` is the delivery's.
    void postStoredLines(long long id, long long orderId, const PostingCurrency &currency, int sign);
};

} // namespace ly
