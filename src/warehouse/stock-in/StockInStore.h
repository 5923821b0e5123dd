#pragma once
#include "core/BillOutcome.h"
#include "core/Conversions.h"
#include "core/KeptRows.h"
#include "warehouse/posting/WarehouseLine.h"
#include "warehouse/posting/SourceShares.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <map>
#include <optional>

namespace ly {

class Connection;

inline const QString kStockInBillCode = QStringLiteral("1201");
inline const QString kRightStockInEdit = QStringLiteral("Kf_StockIn_edit");
inline const QString kRightStockInCheck = QStringLiteral("Kf_StockIn_check");
inline const QString kRightStockInList = QStringLiteral("Kf_StockInList");

// Bill codes of the notices a receipt is made from: a blue receipt takes a
// receipt notice, a red one a return notice.
inline const QString kReceiptNoticeCode = QStringLiteral("1104");
inline const QString kReturnNoticeCode = QStringLiteral("1105");
inline QString noticeCodeFor(bool red) { return red ? kReturnNoticeCode : kReceiptNoticeCode; }

inline const QString kStockInSettledMessage = QStringLiteral("该单据已结算,不能修改或删除!");
inline const QString kStockInBatchIssuedMessage = QStringLiteral("该单据的批次已有出库,不能修改或删除!");
inline const QString kStockInNoticeNotOpenMessage =
    QStringLiteral("收料通知单不存在、未审核或与入库单的红蓝字不符!");
inline const QString kStockInNotOnNoticeMessage = QStringLiteral("此物料不在所选收料通知单中!");

// One line of a purchase receipt, with the notice line it counts against.
struct StockInLine : WarehouseLine {
    long long noticeSubId = 0; // the notice line copied from; 0 = typed by hand
    // The stored line it shows (its InOutSubID as loaded or last saved; 0
    // for a line entered), by which a re-save finds what its batch gave out.
    long long storedSubId = 0;
    bool operator==(const StockInLine &) const = default;
};

struct StockInDraft {
    long long id = 0; // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    bool red = false;
    long long noticeId = 0; // receipt notice (blue) or return notice (red); 0 = none
    QString noticeNum;
    QString number;
    QDate date;
    QString warehouse, supplier, inOutClass, dept, person, transferWay, carrier, remark;
    QString maker, checker, posted; // as loaded
    QVector<StockInLine> lines;
    // The lines as loaded or last saved (under `rowVer`): a save writes only
    // the lines changed from them (linesChangedSinceLoad).
    QVector<StockInLine> loadedLines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
    // The decimals quantities are entered with, at which a notice line's
    // whole is counted in stock units; -1: the stored 6.
    int quantityDecimals = -1;
};

using StockInContext = WarehouseContext;

// The caption of a receipt's number column by its key ("007" 应收数量 to
// "013" 计划金额), as its refusals name it; an unknown key is itself.
QString stockInNumberCaption(const QString &key);
// The header values every purchase receipt writes: the warehouse
// document's (warehouseHeaderRow) with the supplier, person, transport and
// carrier.
QVariantMap purchaseReceiptHeaderRow(const StockInDraft &d, int year, int period, const QString &maker);
// The Gy_InoutSub columns every purchase receipt writes for a line, and a
// line's values for them (document `id`, line `lineNo` from 1): signed by
// the colour, the plan price and money only in a warehouse priced by plan.
const QStringList &receiptLineColumns();
QVariantList receiptLineValues(long long id, int lineNo, const StockInLine &l, bool red, bool plan);
// The Gy_InoutSub rows of a purchase receipt's lines (`only`: those
// numbered in it alone), many to a statement, `lineNo` naming the line being
// written: each line's receiptLineValues followed by `own(i, line)`, the
// values of the receipt's own `columns` after those.
template <class Draft, class Own>
void writeReceiptLines(Connection &conn, long long id, const Draft &draft, const QStringList &columns, int &lineNo,
                       const std::optional<QVector<int>> &only, Own own)
{
    if (only && only->isEmpty())
        return;
    const bool plan = warehousePricedByPlan(conn, draft.warehouse);
    QVector<QVariantList> rows;
    QVector<int> numbers; // each row's line
    rows.reserve(draft.lines.size());
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (only && !only->contains(i + 1))
            continue;
        rows.append(receiptLineValues(id, i + 1, draft.lines.at(i), draft.red, plan) + own(i, draft.lines.at(i)));
        numbers.append(i + 1);
    }
    writeNumberedRows(numbers, lineNo,
                      [&](int &rowNo) { insertValueRows(conn, QStringLiteral("Gy_InoutSub"), columns, rows, rowNo); });
}

// What the purchase receipts other than `except` (0: none; an edited
// receipt counts its own back) took of the lines of notice `noticeId` in
// stock units (signed like the notice), each counted on the notice line it
// posted to (a line that keeps none on the notice's first line of its
// material; `materialOf`: each line's material in upper case), read in one
// statement.
struct NoticeTaken {
    std::map<long long, Decimal> byLine;
    Decimal of(long long line) const
    {
        const auto t = byLine.find(line);
        return t == byLine.end() ? Decimal() : t->second;
    }
};
NoticeTaken receiptsTakenOf(Connection &conn, long long noticeId, long long except,
                            const std::map<long long, QString> &materialOf);
// The materials of the lines of kf_V_PurRecipt rows `rs` by line, in upper case.
std::map<long long, QString> noticeMaterials(RecordSet &rs);
// The notice lines' purchase factor as their shares convert it: notice row
// `rs` (of kf_V_PurRecipt) with its material's factors.
SourceUnitConversion noticeLineConversion(const QString &material, const UnitFactors &factors);
// What is open on the line of notice row `rs` for a receipt, in stock units
// at `decimals` (sourceOpenInStock), once the other receipts took `taken`,
// positive for the receipt's colour `red`; 0 when nothing. Throws
// ConversionError when the quantity cannot be converted.
Decimal noticeLineOpen(const RecordSet &rs, const Decimal &taken, bool red, int decimals);
// A line for what notice row `rs` still has open (`open`, in stock units):
// its due and received quantity, and its plan price and money where the
// warehouse prices by plan.
StockInLine noticeOpenLine(const RecordSet &rs, const Decimal &open, bool plan);

// The batch and shelf-life flags of the lines' materials, by code in upper
// case, read a chunk at a time: every material there is, bought or not (a
// material entered since the document was loaded is confirmed as its cell
// takes it with the cells kept; one the notice filled in or stored before
// stays what it was).
struct ReceiptMaterialFlags {
    bool batch = false;
    bool shelfLife = false;
};
std::map<QString, ReceiptMaterialFlags> receiptMaterialFlags(Connection &conn, const QVector<StockInLine> &lines);

// A purchase receipt, or a receipt stored like one, with its lines as `view`
// (one of the receipt views, one row per line) shows them.
std::optional<StockInDraft> loadReceiptDraft(Connection &conn, const QString &view, long long id);

// Loading, filling from a notice, checking, saving, deleting, auditing and
// unauditing purchase receipts (bill code "1201") in Gy_InOutMain and
// Gy_InoutSub. Each writing action is one transaction that locks the
// receipt's header, then its notice's header, then the stock places, the
// materials and the notice lines it counts against, reads its state again
// and checks it there, reverses the stored lines (stock, NowStorage and
// batch register through StockPosting; the notice lines' received quantity
// as each line kept it) and writes and posts the new ones. The lines are
// written many to a statement and every notice line's change goes in one
// update of its notice, so that a save sends as many statements for many
// lines as for few. Nothing
// is shown from here except the period check's and the right check's own
// messages.
class StockInStore {
public:
    StockInStore(Connection &conn, StockInContext ctx);

    std::optional<StockInDraft> load(long long id);

    // The notice number field's check: the id of the audited notice numbered
    // `number` of the receipt's colour; for a new receipt only one with a
    // line still open.
    std::optional<long long> findNotice(const QString &number, bool red, bool newReceipt);

    // Replaces the draft's warehouse, supplier, transport and lines by the
    // notice's: every line is blanked first, then one line per notice line
    // with something still to receive, that quantity in stock units as due
    // and received. An edited receipt counts what it posted itself to the
    // notice back as open.
    BillOutcome fillFromNotice(long long noticeId, StockInDraft &draft);

    // The checks before the transaction, in the order the operator is told;
    // the lines' checks follow in it (the areas they name read under its
    // locks).
    BillOutcome checkBeforeSave(const StockInDraft &draft, int &year, int &period);
    // The checks, then the save. On success the draft holds its id, number
    // and row version and the message is "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(StockInDraft &draft);

    // Whether the receipt may be edited or deleted; the guard's message when not.
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    // The lines of a notice as an action reads them once: each line's
    // material and the purchase factors of the notice's materials, by
    // material in upper case.
    struct NoticeLines {
        std::map<long long, QString> materialOf;
        std::map<QString, UnitFactors> factorsOf;
        // Each line's material as stored, quantity and received quantity
        // (factreceiptquan), in the notice's unit.
        struct Line {
            QString material;
            Decimal quantity, received;
        };
        std::map<long long, Line> lines;
        // What the other receipts took of each line in stock units (read
        // with the lines, under the notice's lock).
        NoticeTaken taken;
        // The line `line` counts against: its own, or for a line typed by
        // hand (0) the first line of `material`; 0 when there is none.
        long long lineFor(long long line, const QString &material) const;
    };

    // A notice's header as its lock read it.
    struct NoticeHeader {
        bool found = false;
        bool audited = false;
        QString billCode;
        QString number;
        QString supplier, warehouse;
    };

    BillOutcome checkLines(const StockInDraft &draft);
    BillOutcome judgeStored(long long id, long long rowVer, const RecordSet &header);
    BillOutcome guardLines(long long id);
    BillOutcome guardResavedLines(long long id, const StoredDocument &stored, const StockInDraft &next,
                                  const QVector<StockLine> &posted);
    NoticeLines readNoticeLines(long long noticeId);
    NoticeHeader lockNotice(long long noticeId);
    NoticeHeader readNotices(const StoredDocument &stored, long long noticeId, long long receiptId, NoticeLines &lines);
    BillOutcome checkNotice(const NoticeHeader &head, const NoticeLines &lines, StockInDraft &draft);
    void lockNoticeLines(const StoredDocument &stored, const StockInDraft &next);
    Decimal onNotice(const StockLine &l, const NoticeLines &lines);
    std::optional<QString> shareOnNotice(const StoredDocument &stored, long long noticeId, const NoticeLines &lines,
                                         int decimals, QVector<StockLine> &posted);
    NoticeLines storedNoticeLines(const StoredDocument &stored, long long noticeId, const NoticeLines &lines);
    void moveNoticeLines(const StoredDocument &stored, const NoticeLines &storedLines, long long noticeId,
                         const QVector<StockLine> &posted);
    long long writeHeader(StockInDraft &draft, int year, int period);
    void writeLines(long long id, const StockInDraft &draft, const QVector<StockLine> &posted, int &lineNo,
                    const std::optional<QVector<int>> &only);
    WarehouseAuditRules auditRules() const;

    Connection &conn_;
    StockInContext ctx_;
};

} // namespace ly
