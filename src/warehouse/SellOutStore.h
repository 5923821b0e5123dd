#pragma once
#include "db/Decimal.h"
#include "core/BillOutcome.h"
#include "warehouse/WarehouseLine.h"
#include "warehouse/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

class Connection;

inline const QString kSellOutBillCode = QStringLiteral("1205");
inline const QString kRightSellOutEdit = QStringLiteral("Kf_SellOut_edit");
inline const QString kRightSellOutCheck = QStringLiteral("Kf_SellOut_check");

// One line of a sales issue, with the delivery (or return) line it was
// copied from.
struct SellOutLine : WarehouseLine {
    long long consignSubId = 0; // the delivery (or return) line copied from; 0 = typed by hand
};

struct SellOutDraft {
    long long id = 0; // 0: not saved yet
    long long rowVer = 0;
    bool red = false;
    long long consignBillId = 0; // delivery (blue) or return (red); 0 = none
    QString consignBillNum;
    QString warehouse;
    QString number;
    QString customer;
    QDate date;
    QString inOutClass, dept, transferWay, carrier, busNum, remark;
    QString maker, checker; // as loaded
    QVector<SellOutLine> lines;
};

using SellOutContext = WarehouseContext;

// Loading, copying from a delivery, checking, saving, deleting, auditing and
// unauditing sales issues (bill code "1205") in Gy_InOutMain and Gy_InoutSub.
// Each writing action is one transaction: the issue's header locked, its
// state read again and checked, its stored lines reversed (stock, NowStorage,
// batch sources, the delivery lines' EmergeQuantity), then the lines written
// and posted through StockPosting; the stock, batch and delivery limits are
// checked there, under the row locks. Nothing is shown from here except the
// period check's and the right check's own messages.
class SellOutStore {
public:
    SellOutStore(Connection &conn, SellOutContext ctx);

    std::optional<SellOutDraft> load(long long id);

    // The delivery number field's check: the id of the audited source
    // numbered `number` of the issue's colour (a delivery for blue, a return
    // for red) that a new issue may still take (something left to issue) or
    // that an edited issue keeps; none when there is no such source.
    std::optional<long long> findSource(const QString &number, bool red, bool newIssue);

    // Replaces the draft's warehouse, customer and lines with those of the
    // audited delivery (blue) or return (red) `consignBillId`: one line per
    // source line with something left to issue, its open quantity in stock
    // units as both due and issued. Refused when the source is not open for
    // an issue of this colour.
    BillOutcome fillFromSource(long long consignBillId, SellOutDraft &draft);

    // The checks before saving, then the save. On success the draft holds
    // its id, number and row version and the message is
    // "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(SellOutDraft &draft);

    // Whether the issue may be edited or deleted; the guard's message when not.
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

    // Checks before the transaction, in the order the operator is told.
    BillOutcome checkBeforeSave(const SellOutDraft &draft, int &year, int &period);

private:
    BillOutcome checkLines(const SellOutDraft &draft);
    BillOutcome guardStored(long long id, const SellOutDraft *draft);
    BillOutcome checkSource(const SellOutDraft &draft);
    void lockDeliveryLines(long long consignBillId);
    long long writeHeader(SellOutDraft &draft, int year, int period);
    void writeLines(long long id, const SellOutDraft &draft, int &lineNo);
    BillOutcome checkDeliveryLimits(long long consignBillId);
    WarehouseAuditRules auditRules() const;

    Connection &conn_;
    SellOutContext ctx_;
};

} // namespace ly
