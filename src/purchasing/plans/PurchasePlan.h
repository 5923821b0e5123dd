#pragma once
#include "core/InputFilters.h"
#include "core/KeptRows.h"
#include "purchasing/HeaderFields.h"
#include "core/BillOutcome.h"
#include "core/PeriodGuard.h"
#include "core/DocumentFailure.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

class Connection;

// The purchase plan (bill code "1101") as its window holds it: 13 header
// fields by index with the text shown and the hidden code of a code field,
// the urgency box, and the lines with their cells by column code. Everything
// is text, as shown; the store checks and writes plans from these values.

inline const QString kPurchasePlanBillCode = QStringLiteral("1101");
inline const QString kRightPlanEdit = QStringLiteral("Cg_planinput_edit");
inline const QString kRightPlanCheck = QStringLiteral("Cg_planinput_check");
inline const QString kRightPlanExec = QStringLiteral("Cg_planinput_exec");
inline const QString kRightPlanClose = QStringLiteral("Cg_planinput_close");
inline const QString kRightPlanList = QStringLiteral("Cg_planlist");
inline const QString kRightRequirementsList = QStringLiteral("Cg_scxqcx");

// Plan types, as PurPlanType stores them.
inline const QString kPlanTypeManual = QStringLiteral("手工录入");
inline const QString kPlanTypeSplit = QStringLiteral("拆分生成");
inline const QString kPlanTypeMerge = QStringLiteral("合并生成");
inline const QString kPlanTypeMrp = QStringLiteral("MRP生成");

inline const QString kPlanUrgentText = QStringLiteral("紧急计划");
inline const QString kPlanNormalText = QStringLiteral("正常计划");

inline const QString kPlanAuditedMessage = QStringLiteral("该单据已审核确认,不能修改或删除!");
inline const QString kPlanNotManualMessage = QStringLiteral("该计划不是手工录入,不能修改或删除!");
inline const QString kPlanListAuditedMessage = QStringLiteral("该采购计划已审核确认,不能删除!");
inline const QString kPlanListNotManualMessage = QStringLiteral("该计划不是手工录入,不能删除!");
inline const QString kPlanVanishedMessage = QStringLiteral("此采购计划已被其他用户删除!");
inline const QString kPlanStateChangedMessage = QStringLiteral("单据状态已被其他用户改变,请刷新!");
inline const QString kPlanGeneratedUnauditMessage = QStringLiteral("该计划是合并或拆分生成，不能放弃审核!");
inline const QString kPlanUsedByOrderMessage = QStringLiteral("该采购计划已被订单使用，不能收回!");
inline const QString kPlanUsedByNoticeMessage = QStringLiteral("该采购计划已被收料通知单使用，不能收回!");
inline const QString kPlanUsedByFeedbackMessage = QStringLiteral("该采购计划已生成采购情况反馈单，不能收回!");
// A new order or receipt notice whose plan is gone, no longer issued and
// open, or used up by a split or merge since its plan field was checked: the
// save tells it in that field's own words, as the field would have.
inline const QString kPlanFieldRefusal = QStringLiteral("此采购计划不存在、未下达或已关闭!");

enum PurchasePlanField {
    PpFieldYear = 0,
    PpFieldPeriod = 1,
    PpFieldNumber = 2,
    PpFieldDate = 3,
    PpFieldType = 4,
    PpFieldDepartment = 5, // tag: DeptCode
    PpFieldPerson = 6,     // tag: PersonCode
    PpFieldSupplier = 7,   // tag: SupplierCode
    PpFieldRemark = 8,
    PpFieldMaker = 9,
    PpFieldChecker = 10,
    PpFieldTransmitter = 11,
    PpFieldUrgency = 12,
    PurchasePlanFieldCount = 13
};

struct PurchasePlanHeader : HeaderFields<PurchasePlanFieldCount> {};

// Grid column codes "001".."009" of a line: material, name, model, purchase
// unit, quantity, arrival date, manufacturer, remark, buyer name.
const QStringList &purchasePlanColumnCodes();

struct PurchasePlanLine {
    std::array<QString, 9> cells;
    QString buyerCode; // as stored; not written by the save

    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
    QString material() const { return cells[0].trimmed(); }
};

struct PurchasePlanDraft {
    long long id = 0; // 0 for a plan not saved yet
    // The header's RowVer as loaded (db/RowVersion.h), which an edit is held to;
    // -1: never read (the edit then only locks). A save sets what it left.
    long long rowVersion = -1;
    PurchasePlanHeader header;
    bool urgent = false;
    QVector<PurchasePlanLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

struct PurchasePlanContext {
    QString operatorCode;
    QString operatorName;
    QDate businessDate = {};
    int quantityDecimals = 4;
    int quantityWidth = 16; // decimal point included

    // The digit counts a typed figure of a plan is judged by
    // (typedFigureTaken): a plan's lines hold quantities only, so no other
    // figure has any bound here.
    NumberPrecisions precisions() const { return {{}, {quantityWidth, quantityDecimals}, {}}; }

    static PurchasePlanContext fromSession();
};

// The stored state columns of one plan, from which its state, what may be
// done with it and the window's buttons follow.
struct PlanStateRow {
    QString checker;
    QString transmitter;
    int finishFlag = 0;
    QString type;
    int splitUniteNum = 0;
    int splitUniteFlag = 0;
    int style = 2;
};

enum class PlanState { Entered, Audited, Issued, Closed };
PlanState planState(const PlanStateRow &row);

// Which state buttons the plan window offers for a stored plan, and how the
// two-state buttons stand (exec pressed = 收回, close pressed = 恢复).
struct PlanButtons {
    bool edit = false;   // 修改 and 删除
    bool audit = false;
    bool unaudit = false;
    bool exec = false;
    bool execPressed = false;
    bool close = false;
    bool closePressed = false;
};
PlanButtons planButtons(const PlanStateRow &row);

std::optional<PlanStateRow> readPlanState(Connection &conn, long long id);

inline const QString kPlanPeriodClosedMessage =
    QStringLiteral("所录入计划会计年度和会计月份已经结帐，不能录入计划!");
// Inside a writing action on plans, after the plans' row locks (their months'
// taken before them, lockDocumentBooking): refuses a
// plan's accounting year and month (its KjYear and Period) when purchasing
// has closed them, with kPlanPeriodClosedMessage. The calendar row stays
// share-locked to the commit, so a close under way is waited for; a month
// the calendar does not hold is not refused here.
BillOutcome guardPlanPeriod(Connection &conn, int year, int period);
// Where Cg_PurPlanMain keeps a plan's booking (its month): an action on a
// stored plan locks it first (lockDocumentBooking), then the plan.
const BookingColumns &planBooking();

// A plan's header as a document made from it judges it, read under its lock.
struct PlanUseRow {
    bool found = false;
    QString checker;
    QString transmitter;
    int finishFlag = 0;
    int splitUniteFlag = 0;
    QString supplier; // the one proposed; empty: none
};
// The read step of lockPlanForUse, for a save that reads every row it judges
// before it judges any: the plan header locked and read.
PlanUseRow lockPlanRowForUse(Connection &conn, long long planId);
// Its decide step: empty while the plan is still issued, open and unused by
// a split or merge, otherwise the plan field's refusal (kPlanFieldRefusal).
std::optional<BillOutcome> planUseRefusal(const PlanUseRow &row);

// A document made from a plan (purchase order, receipt or return notice)
// calls this inside its save's transaction: the plan header is locked and
// re-read; an empty result means it is still issued, open and unused by a
// split or merge, otherwise the refusal to tell.
std::optional<BillOutcome> lockPlanForUse(Connection &conn, long long planId);

} // namespace ly
