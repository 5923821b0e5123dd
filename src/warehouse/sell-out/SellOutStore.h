#pragma once
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "core/BillOutcome.h"
#include "warehouse/posting/WarehouseLine.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <map>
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
    // The stored line it shows (its InOutSubID as loaded or last saved; 0
    // for a line entered), by which a save's stock shortage names its line.
    long long storedSubId = 0;
    bool operator==(const SellOutLine &) const = default;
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
    // The lines as loaded or last saved (under `rowVer`): a save writes only
    // the lines changed from them (linesChangedSinceLoad).
    QVector<SellOutLine> loadedLines;
    // The decimals the window shows quantities with, at which a delivery
    // line's whole is counted in stock units (what a copy proposes, what goes
    // beyond, what completes it). -1: the stock scale.
    int quantityDecimals = -1;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

using SellOutContext = WarehouseContext;

// Loading, copying from a delivery, checking, saving, deleting, auditing and
// unauditing sales issues (bill code "1205") in Gy_InOutMain and Gy_InoutSub.
// Each writing action is one transaction: the issue's header locked, its
// state read again and checked, then the delivery's header and lines locked
// and checked (audited, of the issue's colour, every copied line still a line
// of that material) with what its issues took in stock units, by which each
// line's share of its delivery line is worked out; its stored lines reversed (stock, NowStorage, batch
// sources through StockPosting; the delivery lines' EmergeQuantity by what
// each line kept of its posting), then the lines written and posted, the
// delivery lines moved in one relative update; the stock, batch and delivery
// limits are checked under the row locks. Nothing is shown from here except
// the period check's and the right check's own messages.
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
    // The lines' checks, which the save runs in its transaction (the areas
    // they name read under its locks).
    BillOutcome checkLines(const SellOutDraft &draft);

    // One delivery (or return) line as the save finds it under its lock.
    struct DeliveryLine {
        long long id = 0;
        QString material;
        Decimal quantity; // sales units, signed like the source
        Decimal issued;   // EmergeQuantity
        // What the issues took of it in stock units (their FactIssueQuan),
        // and of that the saved issue's stored lines.
        Decimal taken;
        Decimal ownTaken;
    };
    // What a save or delete moves on the delivery lines: per line of the
    // draft the delivery line it counts against (0: none) and what it adds
    // there (signed like the source, in sales units, kept with the line so
    // that a reversal takes back exactly that); per delivery line the net
    // change, stored lines taken back included.
    struct DeliveryPosting {
        QVector<long long> lineIds;
        QVector<Decimal> moved;
        std::map<long long, Decimal> change;
    };

private:
    // A save's delivery as read under its locks: open (audited, of the
    // issue's colour), its customer and warehouse, and its lines.
    struct DeliverySource {
        bool open = false;
        QString customer, warehouse;
        QVector<DeliveryLine> lines;
    };

    BillOutcome judgeStored(const RecordSet &header, const SellOutDraft *draft);
    DeliverySource readSource(const SellOutDraft &draft, const StoredDocument &stored, DeliveryPosting &posting);
    BillOutcome checkSource(const SellOutDraft &draft, const DeliverySource &source, DeliveryPosting &posting,
                            const std::optional<QVector<int>> &only);
    QVector<DeliveryLine> lockDeliveryLines(long long consignBillId);
    void readIssued(long long consignBillId, long long own, QVector<DeliveryLine> &lines, DeliveryPosting *posting,
                    const std::optional<QVector<int>> &ownLines = std::nullopt,
                    const std::optional<QVector<long long>> &deliveryLines = std::nullopt);
    BillOutcome postDraftLines(const SellOutDraft &draft, const QVector<DeliveryLine> &lines,
                               DeliveryPosting &posting, const std::optional<QVector<int>> &only);
    void writeDeliveryChange(long long consignBillId, const DeliveryPosting &posting);
    long long writeHeader(SellOutDraft &draft, int year, int period);
    void writeLines(long long id, const SellOutDraft &draft, const DeliveryPosting &posting, int &lineNo,
                    const std::optional<QVector<int>> &only);
    WarehouseAuditRules auditRules() const;

    Connection &conn_;
    SellOutContext ctx_;
};

} // namespace ly
