#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>

namespace ly {

namespace transfer {
struct LineCodes; // TransferParts.h
}

class Connection;
class RecordSet;

inline const QString kTransferBillCode = QStringLiteral("1207");
inline const QString kTransferInOperType = QStringLiteral("调拨入库");
inline const QString kTransferOutOperType = QStringLiteral("调拨出库");
inline const QString kTransferRightEdit = QStringLiteral("Kf_DBD_edit");
inline const QString kTransferRightCheck = QStringLiteral("Kf_DBD_check");

inline const QString kTransferSameAsInMessage = QStringLiteral("所选仓库与转入仓库相同!");
inline const QString kTransferSameAsOutMessage = QStringLiteral("所选仓库与转出仓库相同!");
inline const QString kTransferNoOutWarehouse = QStringLiteral("调出仓库不能为空!");
inline const QString kTransferNoInWarehouse = QStringLiteral("调入仓库不能为空!");
inline const QString kTransferOutClosedMessage = QStringLiteral("调出仓库在所选会计期间已经结帐,不能再填制单据!");
inline const QString kTransferInClosedMessage = QStringLiteral("调入仓库在所选会计期间已经结帐,不能再填制单据!");
inline const QString kTransferFrozenMessage = QStringLiteral("该单据已审核或记帐,不能修改或删除!");
inline const QString kTransferGeneratedFrozenMessage =
    QStringLiteral("该单据的系统生成单据已审核或记帐,不能修改或删除!");
inline const QString kTransferBatchIssuedMessage = QStringLiteral("该单据的批次已有出库,不能修改或删除!");
inline const QString kTransferNegativeMessage = QStringLiteral("调拨数量不能为负数!");
inline const QString kTransferAreaMessage = QStringLiteral("此货区不存在或不属于本仓库或不是末级货区!");
inline const QString kTransferPostedUnauditMessage = QStringLiteral("该单据已记帐,不能弃审!");
inline const QString kTransferVanishedMessage = QStringLiteral("该单据可能被其他用户删除!");

// Header field indexes of the transfer window, where a refusal sends the focus.
enum TransferField {
    TransferNumberField = 0,
    TransferDateField = 1,
    TransferDept1Field = 2,
    TransferDept2Field = 3,
    TransferWarehouse1Field = 4,
    TransferWarehouse2Field = 5,
    TransferOutClassField = 6,
    TransferInClassField = 7,
    TransferPersonField = 8,
    TransferRemarkField = 9,
    TransferPostedField = 10,
    TransferCheckerField = 11,
    TransferMakerField = 12,
};

// One transfer line: out of `area1` of the sending warehouse into `area2` of
// the receiving one ('' = none), the operator's positive quantity.
struct TransferLine {
    QString material;
    QString area1, area2;
    QString batch;
    Decimal quantity;
    Decimal planPrice, price, planMoney, money;
    QDate invalidDate;
    // Shown only (the view's names and flags).
    QString materialName, model, unit, areaName1, areaName2;
    bool batchManaged = false, shelfLife = false;
    // The key of the first number cell whose text is no number ('' = none).
    QString unreadNumber;
    // The operator typed into one of its cells (the window tells): a re-save
    // checks and writes the line whatever its values compare, as a new save
    // would; so it does a line with a number cell it cannot read.
    bool typed = false;
    // The stored line it shows (its MoveSubID, the number of its generated
    // documents' lines too, as loaded or last saved; 0 for a line entered),
    // by which a save's stock shortage names its line.
    long long storedSubId = 0;
};

struct TransferDraft {
    long long id = 0;      // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    QString number;
    QDate date;
    QString dept1, dept2;
    QString warehouse1, warehouse2; // sending, receiving
    QString outClass, inClass, person;
    QString remark;
    QString maker, checker, posted; // as loaded
    // As loaded, for the window (the store reads the stored ones itself).
    long long inMainId = 0, outMainId = 0;
    QString priceMode2;
    bool areas1 = false, areas2 = false;
    // Names as loaded.
    QString deptName1, deptName2, whName1, whName2, outClassName, inClassName, personName;
    QVector<TransferLine> lines;
    // The lines as loaded (with rowVer): a save of the unchanged transfer
    // finds the lines the window changed from them and reads only those of
    // the stored ones. Empty: the save compares with every stored line.
    QVector<TransferLine> loadedLines;
    // The warehouses as loaded: the lines' checks before the save's
    // transaction skip the lines unchanged since only while both stay.
    QString loadedWarehouse1, loadedWarehouse2;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

// Saving, deleting, auditing and unauditing transfers. A save is one
// transaction: the transfer header locked and checked, then both generated
// documents' headers, the stock rows of every place either side touches
// (stored and new, warehouse by warehouse in code order), the batches'
// source lines the issue draws on, and the receipt's stored lines (none of
// whose batches may have been issued onward); the stored lines reversed from
// what is stored, never the screen; every table written set-based. The
// issue posting draws on the batches of the sending warehouse, the receipt
// registers them in the receiving one; NowStorage, the company's total,
// stays as it is. Every action also guards, under the share locks a close
// waits for, the stored transfer's stock period and, for a save, the new
// date's: closed for stock, or by either warehouse, it is refused and
// nothing moves.
class TransferStore {
public:
    TransferStore(Connection &conn, WarehouseContext ctx);

    std::optional<TransferDraft> load(long long id);
    // The number a new transfer would get now (takes nothing).
    QString previewNumber();

    // On success the draft holds its id, number, generated ids and row
    // version and the message is "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(TransferDraft &draft);

    // The window's early check; every action checks again under the locks.
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    struct Stored; // the transfer and its generated documents under lock
    struct Guards; // what an action reads before its documents
    // What a save checks before it writes, in the transaction, on the rows
    // its guards read: the new date's period and each side's close (`year`
    // and `period` receive the period), the remark and the lines (those
    // numbered in `toCheck`, or every line) against the codes read for them.
    BillOutcome checkBeforeSave(const TransferDraft &draft, const Guards &g, const transfer::LineCodes &codes,
                                const std::optional<QVector<int>> &toCheck, int &year, int &period);
    // The codes of the lines numbered in `only`, or of every line.
    transfer::LineCodes readLineCodes(const TransferDraft &draft, const QVector<int> *only);
    // Every line, or those numbered in `only`, against `codes`.
    BillOutcome checkLines(const TransferDraft &draft, const Guards &g, const transfer::LineCodes &codes,
                           const QVector<int> *only = nullptr);
    // `lines`: the stored lines of the generated documents to read with
    // their headers.
    Guards readGuards(long long id, const TransferDraft *next, const QVector<int> &lines = {});
    void readStoredHeaders(long long id, Guards &g, bool allLines);
    BillOutcome judgeStored(long long rowVer, Stored &stored, const Guards &g);
    BillOutcome lockStored(long long id, Stored &stored, Guards &g);
    // The stored lines of both generated documents (those numbered in
    // `only`, or all), from `read` when they were read already.
    void readStoredLines(Stored &stored, const QVector<int> *only, const RecordSet *read = nullptr);
    BillOutcome guardPeriods(const Guards &g);
    BillOutcome changeState(long long id, bool auditing, const QString &update, const QVariantList &args);
    BillOutcome guardReceiptLines(long long receiptId, const std::optional<QVector<int>> &only);
    // The same for every line of the receipt, all of them read with `stored`.
    BillOutcome guardAllReceiptLines(const Stored &stored);
    void writeHeaders(TransferDraft &draft, const Stored &stored, int year, int period);
    void updateGenerated(const QVariantMap &in, const QVariantMap &out, const Stored &stored);
    std::optional<QVector<int>> changedLines(const TransferDraft &next, const Stored &stored);
    std::optional<QVector<int>> changedFromLoaded(const TransferDraft &next, const Stored &stored,
                                                  const std::optional<QVector<int>> &loadedChange) const;
    std::optional<QVector<int>> linesToRewrite(const TransferDraft &next, Stored &stored, bool fromLoaded,
                                               const std::optional<QVector<int>> &loadedChange, const Guards &g);
    // The lines numbered in `only`, or every line.
    void writeLines(const TransferDraft &draft, bool receipt, long long documentId, const QVector<int> *only);
    void writeTransferLines(const TransferDraft &draft, const QVector<int> *only);
    // The transfer's own lines numbered in `only` changed in place, keeping
    // their keys.
    void updateLines(const TransferDraft &draft, long long documentId, const QVector<int> &only);
    BillOutcome updateGeneratedLines(const TransferDraft &draft, long long issueId, long long receiptId,
                                     const QVector<int> &only);
    BillOutcome refusedState(long long id, bool auditing);

    Connection &conn_;
    WarehouseContext ctx_;
    int lineNo_ = 0; // the line being written, for a refusal of its values
};

} // namespace ly
