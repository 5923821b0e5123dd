#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseLine.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QVector>
#include <map>
#include <optional>

namespace ly {

class Connection;

inline const QString kMaterialIssueBillCode = QStringLiteral("1204");
inline const QString kMaterialIssueOperType = QStringLiteral("材料出库");
inline const QString kRightMaterialOutEdit = QStringLiteral("Kf_MaterialOut_edit");
inline const QString kRightMaterialOutCheck = QStringLiteral("Kf_MaterialOut_check");
// The list's new and delete.
inline const QString kRightMateOutEdit = QStringLiteral("Kf_MateOut_edit");
inline const QString kRightMaterialOutList = QStringLiteral("Kf_MaterialOutList");

inline const QString kMaterialIssueVanished = QStringLiteral("此材料出库单已被其他用户删除!");
inline const QString kMaterialIssueOverRequested = QStringLiteral("实发数量大于请领数量,不允许超限额领料!");
// The requisition an issue names is gone, not audited or no longer open.
inline const QString kMaterialIssueRequisitionNotOpen = QStringLiteral("领料申请单不存在或未审核!");
// A copied line whose requisition line is gone or holds another material.
inline const QString kMaterialIssueRequisitionLineChanged =
    QStringLiteral("领料申请单已被其他用户修改,请重新选择领料申请单!");
// A red line giving back more than its requisition line has had issued.
inline const QString kMaterialIssueReturnBeyondIssued = QStringLiteral("红字实发数量大于已领数量!");
// An issue saved keeps its requisition, warehouse and number.
inline const QString kMaterialIssueKeyFieldsChanged = QStringLiteral("已保存的材料出库单不能更改领料申请单、仓库或单据号!");

// Header fields of the material issue window, by index.
struct MaterialIssueFields {
    static constexpr int requisition = 0;
    static constexpr int warehouse = 1;
    static constexpr int number = 2;
    static constexpr int dept = 3;
    static constexpr int date = 4;
    static constexpr int inOutClass = 5;
    static constexpr int issueUse = 6;
    static constexpr int person = 7;
    static constexpr int remark = 8;
    static constexpr int maker = 9;
    static constexpr int checker = 10;
    static constexpr int posted = 11;
};

// One line of a material issue: what it is charged to, and the requisition
// line it was copied from (its line number within the issue's requisition;
// 0 = typed by hand, which counts against the first open line of its
// material when the requisition has one).
struct MaterialIssueLine : WarehouseLine {
    long long issueSubId = 0;
    // The stored line it shows (its InOutSubID as loaded or last saved; 0
    // for a line entered), by which a save's stock shortage names its line.
    long long storedSubId = 0;
    QString costObject; // '' = none
    QString project;    // '' = none
    bool operator==(const MaterialIssueLine &) const = default;
};

struct MaterialIssueDraft {
    long long id = 0;      // 0: not saved yet
    long long rowVer = -1; // as loaded; -1: none (a stored one is then refused as changed)
    bool red = false;
    long long issueId = 0; // the requisition (Kf_IssueMain.IssueMainId); 0 = none
    QString issueNum;
    QString warehouse;
    QString number;
    QDate date;
    QString dept, inOutClass, issueUse, person, remark;
    QString maker, checker, posted; // as loaded
    QString priceMode;              // the warehouse's, as loaded or filled
    QVector<MaterialIssueLine> lines;
    // The lines as loaded or last saved (under `rowVer`): a save writes only
    // the lines changed from them (linesChangedSinceLoad).
    QVector<MaterialIssueLine> loadedLines;
    // The decimals the window shows quantities with: a fill's open
    // quantities are rounded to them. -1: the stock scale.
    int quantityDecimals = -1;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
    // The figures typed into the lines as the window's columns take them,
    // judged again by the save.
    TypedLineFigures typedFigures;
};

using MaterialIssueContext = WarehouseContext;

// What an issue does to the requisition lines it counts against, inside the
// save's or the delete's transaction: the requisition's header and lines
// locked (header, then lines in line order) and read once; every posted
// line's move added to its own requisition line's factIssueQuan, and the
// reserved quantity of each material (gy_material.AllocateStorage, while the
// requisition is audited) moved by the change of the open quantities
// max(IssueQuan - factIssueQuan, 0) of its lines, each table in one relative
// update (the reservations in the posting's update of the materials).
class RequisitionIssueCounter {
public:
    struct Line {
        long long subId = 0;
        QString material;
        Decimal requested; // IssueQuan
        Decimal issued;    // factIssueQuan as locked
        Decimal change;    // what this issue moves there
        int lastDraftLine = 0; // the issue line told when the limit is passed
    };

    // Locks requisition `issueId`; false when there is no such requisition.
    bool lock(Connection &conn, long long issueId);
    bool audited() const { return audited_; }
    // The requisition's warehouse and department, as locked.
    const QString &warehouse() const { return warehouse_; }
    const QString &dept() const { return dept_; }
    long long issueId() const { return issueId_; }

    // The line a draft line counts against: its own (must still hold
    // `material`: else -1), or for one typed by hand the first line of its
    // material with something open, `pending` (what the save is about to
    // move on each line: its stored lines taken back, the draft's lines
    // placed before this one) counted, else the first of its material; 0
    // when the requisition has no line of that material.
    long long lineFor(long long issueSubId, const QString &material,
                      const std::map<long long, Decimal> &pending = {}) const;

    // The engine's rule for an issue from a requisition: stock out, and the
    // counter fed with every line's move.
    PostingRule rule();

    // Under the locks, after the posting: no line issued beyond what it asks
    // unless `exceedAllowed` ("(第 n 行分录)-实发数量大于请领数量,不允许超限额领料!"),
    // none given back below zero.
    BillOutcome checkLimits(bool exceedAllowed) const;

    const std::map<long long, Line> &lines() const { return lines_; }

private:
    PostingRule::MaterialChanges count(Connection &conn, const QVector<SourceMove> &moves);

    long long issueId_ = 0;
    bool audited_ = false;
    QString warehouse_, dept_;
    std::map<long long, Line> lines_;
};

// Loading, filling from a requisition, checking, saving, deleting, auditing
// and unauditing material issues (bill code "1204") in Gy_InOutMain and
// Gy_InoutSub. Each writing action is one transaction: the issue's header
// locked and its state checked again (audited, closed, posted, changed since
// loaded, vanished: "此材料出库单已被其他用户删除!"), then the requisition's
// header and lines, then the stock places, the materials and the batches'
// source lines; the stored lines reversed from what is stored, the new ones
// written and posted, the requisition lines' issued quantities and the
// materials' reservations moved by relative updates; over-issue and stock
// re-checked under the locks. Nothing is shown from here except the period
// check's and the right check's own messages.
class MaterialIssueStore {
public:
    MaterialIssueStore(Connection &conn, MaterialIssueContext ctx);

    // The stored issue with its lines, quantities and amounts positive on a
    // red issue too; none when there is no such issue.
    std::optional<MaterialIssueDraft> load(long long id);

    // The requisition field's check: the id of the audited requisition
    // numbered `number`; a new issue takes only one with something left to
    // issue. None when there is no such requisition.
    std::optional<long long> findRequisition(const QString &number, bool newIssue);

    // Replaces the draft's lines (every one) and its warehouse, department
    // and use with those of the audited requisition `issueId`: one line per
    // requisition line with something open (on a red issue: issued beyond
    // what it asks), its open quantity as both requested and issued, its
    // cost object and project, its plan price under a plan-priced warehouse;
    // each line keeps its requisition line.
    BillOutcome fillFromRequisition(long long issueId, MaterialIssueDraft &draft);

    // The checks before the transaction, in the order the operator is told;
    // the lines' checks follow in it (the areas they name read under its
    // locks).
    BillOutcome checkBeforeSave(const MaterialIssueDraft &draft, int &year, int &period);
    // The checks, then the save. On success the draft holds its id, number,
    // lines' requisition lines and row version, and the message is
    // "单据存盘完毕! 单据号:" with the number.
    BillOutcome save(MaterialIssueDraft &draft);

    // Whether the issue may be edited or deleted (the window's early check;
    // every writing action checks again under the lock).
    BillOutcome editable(long long id);
    BillOutcome remove(long long id);
    // One conditional update each, its row count deciding.
    BillOutcome audit(long long id);
    BillOutcome unaudit(long long id);

private:
    BillOutcome checkLines(const MaterialIssueDraft &draft);
    BillOutcome judgeStored(const RecordSet &header, const MaterialIssueDraft *draft);
    bool readRequisition(const MaterialIssueDraft &draft, const StoredDocument &stored,
                         RequisitionIssueCounter &counter);
    BillOutcome checkRequisition(const MaterialIssueDraft &draft, const StoredDocument &stored,
                                 const RequisitionIssueCounter &counter, bool found, QVector<long long> &lineIds);
    long long writeHeader(MaterialIssueDraft &draft, int year, int period);
    void writeLines(long long id, const MaterialIssueDraft &draft, const QVector<long long> &lineIds, int &lineNo,
                    const std::optional<QVector<int>> &only);
    WarehouseAuditRules auditRules() const;

    Connection &conn_;
    MaterialIssueContext ctx_;
};

// ---------------------------------------------------------------- line rules

// One grid line of a material issue by column key: "001" material, "002"
// name, "003" model, "004" unit, "005" area name, "006" batch, "007"
// requested, "008" price, "009" amount, "010" expiry, "011" issued, "012"
// plan price, "013" plan amount, "014" cost object name, "015" project
// name, and the working columns "900" area code, "901" batch flag, "902"
// shelf-life flag ("True" or "False"), "903" cost object code, "904"
// project code.
using MaterialIssueCells = QMap<QString, QString>;

// Where the line is checked: the issue's warehouse, colour and id (an issue
// being edited finds its own issued quantity available again), whether the
// area column is shown, the account set's decimals.
struct MaterialIssueLineContext {
    QString warehouse;
    bool areaColumnShown = false;
    bool red = false;
    long long documentId = 0;
    // The issue's lines as the window shows them, with the line checked: its
    // quantity is judged with them, as the save judges it.
    ShownStockLines shown{};
    int priceDecimals = 4;
    int amountDecimals = 2;
};

// The check of cell `key` after the operator changed it: fills the columns
// it implies (a purchasable material's name, model, unit, flags and plan
// price, typed by its code or name; an area's name and code; a cost
// object's or project's code), recomputes price, amount and plan amount,
// refuses a batch without source lines, a quantity of 0, one beyond what
// the line asks (unless KF_Exceed), one the save would refuse for the stock
// (checkIssueCellStock: a batch always, else unless negative stock is
// allowed); the stock limits only warn (the outcome's
// message, not refused). A refusal's `column` names the cell to correct.
BillOutcome checkMaterialIssueCell(Connection &conn, const MaterialIssueContext &ctx,
                                   const MaterialIssueLineContext &where, MaterialIssueCells &cells,
                                   const QString &key);

// The required cells of a line beyond its layout's own rules, as the
// operator leaves it: the area while areas are managed and the column is
// shown, the batch of a batch-managed material while batches are.
BillOutcome checkMaterialIssueLine(const MaterialIssueContext &ctx, bool areaColumnShown,
                                   const MaterialIssueCells &cells);

} // namespace ly
