#pragma once
#include "core/BillOutcome.h"
#include "db/Decimal.h"
#include "purchasing/plans/PurchasePlan.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ly {

class Connection;

// Split, merge and undo of audited purchase plans. A run writes a batch:
// new plans of one new batch number (SplitUniteNum), a link row per new line
// naming the source plan (Cg_SplitUnite), and its sources flagged taken
// (SplitUniteFlag 2 split, 1 merged). Each run is one transaction that locks
// the headers it works on in id order before it reads them, refuses a month
// purchasing has closed (guardPlanPeriod), claims the sources' flag by a
// conditional update whose row count must match, so of two workstations
// acting on one plan only one run goes through and the other is told why;
// every value is bound.

inline const QString kRightPlanSplitMerge = QStringLiteral("Cg_planch_unit");

// Split
inline const QString kSplitNoLinesMessage = QStringLiteral("单据录入行数为零,不能存盘!");
inline const QString kSplitUnauditedMessage = QStringLiteral("该计划已经被其他人弃审，不能拆分!");
inline const QString kSplitIssuedMessage = QStringLiteral("该计划已经被其他人下达，不能拆分!");
inline const QString kSplitClosedMessage = QStringLiteral("该计划已经被其他人关闭，不能拆分!");
inline const QString kSplitTakenMessage = QStringLiteral("该计划已经被合并或拆分，不能再拆分!");
inline const QString kSplitFailedMessage = QStringLiteral("系统生成出现错误,系统恢复到原来状态!");
inline const QString kSplitSavedMessage = QStringLiteral("单据存盘完毕! ");
inline const QString kSplitMaterialMessage = QStringLiteral("此拆分计划中不存在此物料编码或此物料编码已指定生产厂家!");
inline const QString kSplitNegativeMessage = QStringLiteral("数量不能小于零!");
inline const QString kSplitSupplierMessage = QStringLiteral("此供应商不存在或已经停用!");
inline const QString kSplitAllFactoryMessage = QStringLiteral("该计划的所有物料带有生产厂家，不能拆分!");
// "<material>数量超出计划范围"
QString splitOverPlanMessage(const QString &material);
// Merge
inline const QString kMergePeriodMessage = QStringLiteral("应为同一会计年度和会计月份，请重新选择采购计划!");
inline const QString kMergeUrgencyMessage = QStringLiteral("普通计划和紧急计划不能合并，请重新选择采购计划!");
inline const QString kMergeUnauditedMessage =
    QStringLiteral("已经有选择的计划被其他人弃审,合并生成失败,返回为生成状态!");
inline const QString kMergeIssuedMessage = QStringLiteral("已经有选择的计划被其他人下达,合并生成失败,返回为生成状态!");
inline const QString kMergeClosedMessage = QStringLiteral("已经有选择的计划被其他人关闭,合并生成失败,返回为生成状态!");
inline const QString kMergeTakenMessage = QStringLiteral("已经有选择的计划被合并或拆分,合并生成失败,返回为生成状态!");
inline const QString kMergeFailedMessage = QStringLiteral("合并生成失败，返回为生成状态!");
inline const QString kMergeDoneMessage = QStringLiteral("合并生成完毕!");
inline const QString kMergeTooFewMessage = QStringLiteral("请选择至少两个要合并的采购计划!");
// Undo
inline const QString kRestoreNotGeneratedMessage = QStringLiteral("该计划不是合并或拆分生成，不能恢复!");
inline const QString kRestoreInUseMessage = QStringLiteral("此采购计划已被使用，不能恢复!");
inline const QString kRestoreFailedMessage = QStringLiteral("恢复失败，返回恢复前状态!");
inline const QString kRestoreDoneMessage = QStringLiteral("恢复成功!");
// "已有同时生成计划（计划单号：<number> ）被执行，不能恢复!"
QString restoreIssuedMessage(const QString &planNumber);
// "已有同时生成计划（计划单号：<number> ）被合并或拆分，不能恢复!"
QString restoreTakenMessage(const QString &planNumber);

struct PlanSplitMergeContext {
    QString operatorName;
    QDate businessDate;

    static PlanSplitMergeContext fromSession();
};

// The batch number of a new split or merge, from its counter inside the
// caller's transaction: two runs at once never share one, and a rolled-back
// run gives its number back.
long long takeSplitUniteNum(Connection &conn);

// One row of the split grid: a material of the source plan's lines without a
// manufacturer, the supplier it goes to (empty: none) and its quantity.
struct SplitRow {
    QString material;
    QString supplierCode;
    Decimal quantity;
};

// What a committed run wrote, for the windows and the tests.
struct PlanBatch {
    long long number = 0;
    QVector<long long> planIds; // in creation order
};

class PlanSplitGenerator {
public:
    PlanSplitGenerator(Connection &conn, PlanSplitMergeContext ctx);

    // One plan per row (its supplier, its one line), then the remainder plan
    // holding each material's undistributed rest and copies of the source's
    // lines with a manufacturer, all linked to the source, which is flagged 2.
    // A row is named by its number (from 1) in the outcome's line.
    BillOutcome generate(long long sourceId, const QVector<SplitRow> &rows, PlanBatch *batch = nullptr);

private:
    Connection &conn_;
    PlanSplitMergeContext ctx_;
};

// How a merge groups the ticked plans' lines into new plans.
enum class MergeGrouping {
    SupplierMaterial = 0, // 供应商+物料: a plan per supplier and material (and manufacturer)
    PurchaseClass = 1,    // 采购物料分类
    StockClass = 2,       // 库存物料分类
    ArriveDate = 3,       // 计划到货日期: written on every line
    PlanDate = 4,         // 计划日期: the new plan's date
    Supplier = 5,         // 供应商
    Material = 6,         // 物料编码
};
// The captions of the seven groupings, in their order.
QStringList mergeGroupingCaptions();

class PlanMerger {
public:
    PlanMerger(Connection &conn, PlanSplitMergeContext ctx);

    // Lines without a manufacturer and lines with one never share a plan;
    // within a plan there is a line per material (and manufacturer). A key
    // that is NULL groups with the empty one. Before the commit the
    // per-material sums of the new plans are checked against the sources'.
    BillOutcome merge(QVector<long long> sourceIds, MergeGrouping grouping, PlanBatch *batch = nullptr);

private:
    Connection &conn_;
    PlanSplitMergeContext ctx_;
};

class PlanBatchRestorer {
public:
    explicit PlanBatchRestorer(Connection &conn);

    // Undoes the batch of the generated plan `planId`: frees its sources,
    // deletes its links, lines and plans. Refused while a plan of the batch
    // is issued, split or merged again, or used by another document.
    BillOutcome restore(long long planId);

private:
    Connection &conn_;
};

} // namespace ly
