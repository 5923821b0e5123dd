#pragma once
#include "db/BulkRows.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "purchasing/notices/ReceiptNotice.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <stdexcept>

namespace ly {

class Connection;

// What the order a notice posts to refuses of it, told in the notice's own
// words (the action rolls back): a posting that would take an order line's
// arrived quantity below zero.
class NoticeOrderRefused : public std::runtime_error {
public:
    explicit NoticeOrderRefused(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Cg_sp_PurReciptAssociateOrderForm(id [, 1]): posts a receipt or return
// notice to the purchase order it was made from. Without the second argument
// (audit) each stored notice line's quantity and its money in the standard
// currency (converted with the order's stored rate) are added to
// AddupArriveQuan / AddupArriveMoneyBb of the order line it was copied from;
// with 1 (unaudit) they are taken off again. A line typed by hand posts to the
// order's first line of its material, or nowhere when the order has none; a
// copied line whose order line holds another material refuses the call.
// The order header and its lines are locked first, in key order; an order
// that is gone or no longer audited refuses the call. No order line's arrived
// quantity ends below zero where the call lowers it (a return's audit, a
// receipt's unaudit after returns took back what it brought): judged by the
// value read under the lines' lock, the call throws NoticeOrderRefused, a
// return with kNoticeOverArrived at its first line lowering such a line, a
// receipt with kNoticeReturned. A notice without an order posts nothing.
// Runs inside the caller's transaction.
RecordSet Cg_sp_PurReciptAssociateOrderForm(Connection &conn, const QVariantList &args);

// The stored lines of a document whose audit moves the materials' quantity
// on order (speakquan): the lines' table, their key and the header id column.
struct OnOrderLines {
    QString table;
    QString lineId;
    QString headerId;
};
// Moves the quantity on order by document `id`'s stored lines, per material in
// stock units, `materialSign` saying which way an audit moves it (a purchase
// order raises it; the notices move it by what their order lines await,
// moveNoticeQuantityOnOrder). The audit converts each line (quantity x
// PurInvCon1 / PurInvCon2; a material that is gone or whose factors are zero
// or missing stops it), rounds it once and keeps it with the line
// (OnOrderQuan); the unaudit takes back what the lines keep, whatever the
// factors are by then. Materials are locked in code order, so that two
// workstations lock them alike, then each table moves in one statement.
void moveQuantityOnOrder(Connection &conn, const OnOrderLines &lines, long long id, bool audit, int materialSign);

// The purchase order a notice is saved from, in the save's transaction: its
// header locked and re-read, then its lines locked in key order. The order's
// unaudit and edit take the same header lock, so they wait for the save or
// the save for them.
struct NoticeOrderRows {
    bool found = false;
    QString checker;
    QString closeMan;
    QString supplier;
    QHash<int, QString> materialOf; // order line -> its material (trimmed)
    QHash<int, Decimal> arrived;    // order line -> AddupArriveQuan, read under the lock
    // The order line a notice line posts to, as the audit finds it: its own
    // while linked, else the first line of its material; 0 for none.
    int targetOf(const ReceiptNoticeLine &l) const;
};
NoticeOrderRows lockNoticeOrderRows(Connection &conn, long long orderId);
// What a save judges of those rows: gone or not audited, kNoticeOrderRefused;
// closed, when `refuseClosed`, kNoticeOrderClosed (both at `orderField`);
// then every copied line of `lines` still a line of that order with the
// line's material, else kNoticeOrderLineChanged at that line.
BillOutcome judgeNoticeOrder(const NoticeOrderRows &order, const QVector<ReceiptNoticeLine> &lines, int orderField,
                             bool refuseClosed);

// Registers the stored procedures of the receipt and return notices.
void registerReceiptNoticeProcedures();

} // namespace ly
