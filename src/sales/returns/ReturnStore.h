#pragma once
#include "sales/deliveries/ConsignBillStore.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/returns/SalesReturn.h"

#include <QHash>
#include <functional>
#include <optional>

namespace ly {

class Connection;

enum class ReturnSaveMode {
    New,  // number and record id are taken by the save
    Edit, // an unaudited return: header rewritten (its source stays), lines replaced
};

// Loading, checking, saving and deleting sales returns (BillType 1 rows of
// Xs_ConsignBillMain and Xs_ConsignBillSub). Each writing action is one
// transaction: the return's header row is locked first and read again (one
// booked in a closed sales period is refused there, as a save into one is),
// then the source delivery and its lines in key order, then the checks, then
// the writes. A return line keeps the delivery line it takes back; the save
// refuses a line entered beyond what is left of it.
class ReturnStore : private ConsignBillStore {
public:
    ReturnStore(Connection &conn, ReturnContext ctx);

    // The return as the window shows it (quantities and amounts positive,
    // "005" the source line's received quantity); nullopt when there is no
    // return with that id.
    std::optional<ReturnDraft> load(long long id);

    // The save, in the order the operator is told: `headerFieldChecks` (the
    // window's field checks, which may fill the return from a delivery; false
    // stops after telling the operator), required header fields, lines, rate,
    // sales period, then the transaction. On success `draft` holds the record
    // id, number and row version.
    BillOutcome save(ReturnDraft &draft, ReturnSaveMode mode, const SalesOrderSaveRules &rules,
                     const std::function<bool(ReturnDraft &)> &headerFieldChecks = {});

    // Whether the return may be edited or deleted (not audited); a return
    // that is gone passes.
    BillOutcome editable(long long id);

    // Deletes an unaudited return, lines first.
    BillOutcome remove(long long id);

private:
    BillOutcome checkAndWrite(ReturnDraft &draft, ReturnSaveMode mode, const SalesOrderSaveRules &rules,
                              const std::function<bool(ReturnDraft &)> &headerFieldChecks);
    BillOutcome checkHeader(const ReturnDraft &draft, const QVector<HeaderFieldRule> &rules) const;
    // What the save judges of its source delivery, read inside its
    // transaction after the return's header.
    struct SourceDeliveryRows {
        long long deliveryId = 0;
        bool isDelivery = false; // there, and a delivery
        bool audited = false;
        QString customer;
        QHash<long long, Decimal> left;             // by line id: received plus what other returns took (negative)
        QHash<long long, Decimal> stored;           // by line id: what the stored return takes back (positive)
        QHash<long long, QString> materialOf;       // by line id
        QHash<long long, long long> orderLineOf;    // by line id: the order line it was filled from
    };
    // Inside the save's transaction: the source delivery's header and lines
    // locked in key order, and the other returns' sums of each line and the
    // stored return's own, read.
    void readSourceDelivery(long long deliveryId, long long returnId, SourceDeliveryRows &rows);
    // `allEntered`: a new return, every line of which is entered;
    // `customer` the return's.
    BillOutcome judgeSourceDelivery(const SourceDeliveryRows &rows, const QString &customer, QVector<ReturnLine> &lines,
                                    bool allEntered) const;
    BillOutcome write(ReturnDraft &draft, ReturnSaveMode mode, int year, int period, bool kdflag);
    void insertLines(const ReturnDraft &draft, const QVector<ReturnLine> &lines,
                     const QHash<long long, long long> &orderLineOf, long long id, const QString &number,
                     int &lineNo);
};

} // namespace ly
