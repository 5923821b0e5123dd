#pragma once
#include "db/StoredQuery.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/plans/PurchasePlan.h"

#include <functional>
#include <map>
#include <optional>

namespace ly {

class Connection;

inline const QString kRtReceiptRefused = QStringLiteral("此收料通知单不存在或未审核!");
inline const QString kRtPlanRefused = QStringLiteral("此采购计划不存在或未下达!");
inline const QString kRtOrderRefused = kNoticeOrderRefused;
inline const QString kRtReceiptLineChanged = QStringLiteral("此分录对应的收料通知单分录已被修改,请重新选择收料通知单!");
inline const QString kRtOverReturn = QStringLiteral("退货数量不能大于收料通知单的剩余数量!");
inline const QString kRtBatchRequired = QStringLiteral("物料设置为批次管理，批号不能为空!");

// What naming a source document puts into a return notice: header fields by
// index (text and tag; an emptied field has both empty) and one line per
// source line with what identifies its goods and the keys of the source line
// (the receipt notice line and its order line; the order line; none from a
// plan). Quantities, prices and batches are the operator's to enter.
struct ReturnSourceFill {
    struct Field {
        int index = 0;
        QString text;
        QString tag;
    };
    QVector<Field> header;
    QVector<ReceiptNoticeLine> lines;
};

// Reads the source named by header field `field` (RtFieldReceipt,
// RtFieldPlan or RtFieldOrder) with record id `id`; nothing when the field is
// no source field or the source has no line.
std::optional<ReturnSourceFill> readReturnSource(Connection &conn, int field, long long id);
// Writes a fill into a draft: its header fields, and its lines in place of
// the draft's.
void applyReturnSource(ReceiptNoticeDraft &draft, const ReturnSourceFill &fill);

// The check of a source field in new and edit state alike: the receipt
// notices (bill code "1104") that are audited, the plans that were issued and
// neither split nor merged, the audited orders, each found by its number
// ("@"), with the record id in the first column and the number in the second.
// Empty for any other field.
StoredQuery returnSourceCheck(int field);

// Loading, checking and saving return notices (bill code "1105") in the
// receipt notices' tables; delete, the edit guard, audit and unaudit are the
// receipt notice store's of the return kind, so that one posting keeps the
// orders' arrival totals and the quantity on order right for both kinds.
class ReturnNoticeStore : public NoticeStore {
public:
    ReturnNoticeStore(Connection &conn, ReceiptNoticeContext ctx);

    // The notice as the window shows it (quantities and money positive);
    // nothing when there is no return notice of that id.
    std::optional<ReceiptNoticeDraft> load(long long id);

    // Required fields, the window's own field checks (`headerFieldChecks`,
    // which may fill from a source), the purchasing period, the lines; then
    // one transaction: the edited notice locked and found unaudited, unposted
    // and unused by stock; the source receipt notice and its lines locked and
    // found still audited (the order and the plan re-checked as well); no line
    // returning more of a receipt notice line than other return notices left
    // of it; number and id for a new notice; header, lines.
    BillOutcome save(ReceiptNoticeDraft &draft, SaveMode mode, const ReceiptNoticeSaveRules &rules,
                     const std::function<bool(ReceiptNoticeDraft &)> &headerFieldChecks = {}) override;

    BillOutcome remove(long long id) override;
    BillOutcome checkEditable(long long id) override;
    BillOutcome audit(long long id) override;
    BillOutcome unaudit(long long id) override;
    QString previewNumber();

private:
    BillOutcome checkLines(const ReceiptNoticeDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(ReceiptNoticeDraft &draft, SaveMode mode, int year, int period);
    // Every row the save judges, read inside its transaction in the lock
    // order before any of it is judged.
    struct SaveRows {
        std::optional<StoredNoticeRows> stored; // an edit: the notice as stored
        LockedPeriod newPeriod;                 // the period it is saved into
        bool receiptUsable = false;             // the receipt notice named: an audited receipt notice
        QString receiptSupplier;                // and its supplier
        std::optional<NoticeOrderRows> order;
        std::optional<PlanUseRow> plan;
        // Per line of the receipt notice named: its material and what it may still give back.
        std::map<int, std::pair<QString, Decimal>> left;
        // Per line of the order named: what the other return notices not yet
        // audited will take back of it (positive).
        std::map<int, Decimal> held;
        bool warehouseTaken = true; // the warehouse it names is one of the operator's, or none
    };
    bool lockSourceReceipt(long long receipt, QString &supplier);
    SaveRows readForSave(const ReceiptNoticeDraft &draft, SaveMode mode, long long id, int year, int period);
    BillOutcome judgeSave(const SaveRows &r, const ReceiptNoticeDraft &draft);
    std::map<int, std::pair<QString, Decimal>> readReturnableQuantities(const ReceiptNoticeDraft &draft,
                                                                       long long ownId);
    static BillOutcome judgeReturnedQuantities(const ReceiptNoticeDraft &draft,
                                               const std::map<int, std::pair<QString, Decimal>> &left);
    std::map<int, Decimal> readHeldByOtherReturns(long long order, long long ownId);
    static BillOutcome judgeArrivedQuantities(const ReceiptNoticeDraft &draft, const SaveRows &r);
    QVariantMap headerColumns(const ReceiptNoticeDraft &draft, int year, int period) const;
    ReceiptNoticeStore shared() const;

    Connection &conn_;
    ReceiptNoticeContext ctx_;
};

} // namespace ly
