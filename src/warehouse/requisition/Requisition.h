#pragma once
#include "core/BillOutcome.h"
#include "core/DocumentContext.h"
#include "core/KeptRows.h"
#include "core/PeriodGuard.h"
#include "core/DocumentSaveRules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace ly {

class Connection;

// The material requisition (bill code "1209", Kf_IssueMain / Kf_IssueSub): a
// department's request for materials from one warehouse. Its audit reserves
// every line's open quantity max(IssueQuan - factIssueQuan, 0) on the
// line's material (gy_material.AllocateStorage); the material issue
// ("1204") names the requisition in Gy_InOutMain.IssueID, issues against its
// lines (Gy_InoutSub.IssueSubID, factIssueQuan) and takes the reservation
// down as the open quantity shrinks. Held as its window shows it: header
// fields by index with a shown text and a hidden code, lines by column code,
// all as text.

inline const QString kRequisitionBillCode = QStringLiteral("1209");
inline const QString kRightRequisitionEdit = QStringLiteral("KF_IssueApply_edit");
inline const QString kRightRequisitionCheck = QStringLiteral("KF_IssueApply_check");

inline const QString kRequisitionVanishedMessage = QStringLiteral("此领料申请单已被其他用户删除!");
inline const QString kRequisitionUsedMessage = QStringLiteral("该单据已被使用,不能修改或删除!");
inline const QString kRequisitionUsedUnauditMessage = QStringLiteral("该单据已被使用,不能弃审!");
inline const QString kRequisitionAuditedEditMessage = QStringLiteral("该单据已审核或记帐,不能修改或删除!");
inline const QString kRequisitionPassedEditMessage = QStringLiteral("该单据是系统传递单据,不能修改或删除!");
inline const QString kRequisitionPassedAuditMessage = QStringLiteral("该单据是系统传递单据,不能审核!");
inline const QString kRequisitionPassedUnauditMessage = QStringLiteral("该单据是系统传递单据,不能弃审!");

// Header field indexes of the requisition.
enum RequisitionField {
    ReqFieldNumber = 0,
    ReqFieldWarehouse = 1, // tag: WhCode
    ReqFieldDate = 2,      // "yyyy-mm-dd"
    ReqFieldDept = 3,      // tag: DeptCode
    ReqFieldUse = 4,       // tag: IssueUse
    ReqFieldRemark = 5,
    ReqFieldPosted = 6,    // ChalkItupMan
    ReqFieldChecker = 7,
    ReqFieldMaker = 8,
    ReqFieldPerson = 9,    // tag: PersonCode
    RequisitionFieldCount = 10
};

struct RequisitionHeader {
    QString text[RequisitionFieldCount];
    QString tag[RequisitionFieldCount];

    QString fieldText(int index) const;
    QString fieldTag(int index) const;
    void setField(int index, const QString &text, const QString &tag = {});
};

// Grid column codes of the requisition's lines, in the order the window loads
// them; "901" and "902" are the hidden grid columns 1 and 2 (the line's cost
// object and project codes).
const QStringList &requisitionColumnCodes();

struct RequisitionLine {
    QString MNumber;         // "001"
    QString MName;           // "002"
    QString Model;           // "003"
    QString PrimaryUnitName; // "004"
    QString IssueQuan;       // "005"
    QString Price;           // "006"
    QString IssueMoney;      // "007"
    QString CostObjectName;  // "008"
    QString ProjectName;     // "009"
    QString CostObjectCode;  // "901", grid column 1 (hidden)
    QString ProjectCode;     // "902", grid column 2 (hidden)

    // The cell of a column code; "" and false for a code the line has not.
    QString cell(QStringView code) const;
    bool setCell(QStringView code, const QString &text);
};

struct RequisitionDraft {
    long long id = 0;         // IssueMainId; 0 for one not saved yet
    long long rowVersion = -1; // RowVer as loaded (-1: not read)
    bool passedIn = false;    // mrpflag
    RequisitionHeader header;
    QVector<RequisitionLine> lines;
    // The rows the fields and cells keep as their checks confirmed them in
    // the window, confirmed again inside the save's transaction.
    KeptRows kept;
};

// Who works on requisitions and with which digits; read once when the window opens.
struct RequisitionContext : DocumentContext {
    static RequisitionContext fromSession();
};

struct RequisitionSaveRules {
    QVector<HeaderFieldRule> header;
    QVector<LineColumnRule> columns;
};

// The requisition header's state, read under its row lock inside the
// caller's transaction (the requisition's own actions and the material
// issue's save, which lock the requisition they count against).
struct RequisitionState {
    bool exists = false;
    bool passedIn = false; // mrpflag
    QString checker;       // trimmed; '' = not audited
    QString posted;        // ChalkItupMan, trimmed
    QString whCode;
    QString billNum;
    long long rowVersion = 0;
    int year = 0, period = 0; // Kjyear, Period: the stock period it was saved in
    QDate date;               // BillDate
    // Read for an operator: its warehouse one of his, or none
    // (core/OperatorRange.h). True when not asked.
    bool inRange = true;
    bool audited() const { return !checker.isEmpty(); }
};

// Inside the caller's transaction: the header row of requisition `id`
// locked (the dialect's row lock; SQLite's writing transaction) and read,
// with `rangeOf` also whether that operator may use its warehouse.
RequisitionState lockRequisition(Connection &conn, long long id, const std::optional<QString> &rangeOf = std::nullopt);
// Where Kf_IssueMain keeps a requisition's booking (Kjyear, Period, BillDate,
// Whcode).
extern const BookingColumns kRequisitionBooking;
// Inside the caller's transaction, before lockRequisition (the order of
// core/PeriodGuard.h): requisition `id`'s stored stock period, read and
// guarded: still open for stock and for its warehouse (the calendar row and
// the warehouse share-locked). The verdict, refused with the warehouse
// documents' messages, is told once the requisition is locked and checked;
// requireGuardedRequisition then asks that it was not moved meanwhile.
GuardedBooking guardRequisitionPeriod(Connection &conn, long long id);
void requireGuardedRequisition(const GuardedBooking &guarded, const RequisitionState &state);
// Whether a warehouse document names requisition `id` in Gy_InOutMain.IssueID.
// Asked after lockRequisition, in a statement of its own.
bool requisitionUsed(Connection &conn, long long id);

// Loading, saving, deleting, auditing and unauditing requisitions. Each
// writing action is one transaction: the header locked, its state read again
// and checked, then written; the audit and unaudit are conditional updates of
// Checker (and mrpflag) whose row count decides before the reservations move.
// Every action refuses, inside its transaction, a requisition stored in a
// closed stock period (or one its warehouse closed), and a save refuses a
// new date in one.
// Every outcome comes back to the window, nothing is shown from here.
class RequisitionStore {
public:
    RequisitionStore(Connection &conn, RequisitionContext ctx);

    // The requisition with its lines in line order as the window shows it;
    // nullopt when it no longer exists.
    std::optional<RequisitionDraft> load(long long id);

    // Checks and writes the requisition: header rules, date, stock period,
    // the warehouse's close, lines (rules, material there, quantity above 0,
    // numbers), then one transaction. A new one takes its number and id; an
    // edited one is locked, found unaudited, not passed in, not used and
    // unchanged since `draft.rowVersion`, its header rewritten and its lines
    // replaced. On success `draft` holds the id, number and row version, and
    // the outcome's message is "单据存盘完毕! 单据号:" + the number.
    BillOutcome save(RequisitionDraft &draft, SaveMode mode, const RequisitionSaveRules &rules,
                     const std::function<bool(RequisitionDraft &)> &headerFieldChecks = {});

    // Deletes a requisition that is not passed in, audited, posted or used,
    // lines first, in one transaction (the window's and the list's delete).
    BillOutcome remove(long long id);

    // Audit: Checker set where it was empty and mrpflag is 0, then every
    // line's open quantity added to AllocateStorage of its material, one
    // grouped relative update. Refusals: kRequisitionVanishedMessage,
    // kRequisitionPassedAuditMessage, and a requisition audited meanwhile.
    BillOutcome audit(long long id);
    // Unaudit: refused while used (kRequisitionUsedUnauditMessage) or passed
    // in; Checker emptied where it was filled, then the open quantities taken
    // off again.
    BillOutcome unaudit(long long id);

    // The window's edit lock (before edit and delete), read afresh: passed
    // in, audited or posted, used; the first that applies refuses.
    BillOutcome checkEditable(long long id);

private:
    BillOutcome checkDraft(RequisitionDraft &draft, const RequisitionSaveRules &rules,
                           const std::function<bool(RequisitionDraft &)> &headerFieldChecks, int &year,
                           int &period);
    BillOutcome checkLines(const RequisitionDraft &draft, const QVector<LineColumnRule> &rules);
    BillOutcome write(RequisitionDraft &draft, SaveMode mode, int year, int period);
    BillOutcome editableUnderLock(long long id, const RequisitionState &state);
    BillOutcome lockEditable(long long id, const GuardedBooking &booked, RequisitionState &state);
    // The locked header and whether a material issue draws on it.
    struct EditableRows {
        RequisitionState state;
        bool used = false;
    };
    EditableRows readEditable(long long id);
    static BillOutcome editableVerdict(const EditableRows &rows, const GuardedBooking &booked);
    BillOutcome moveReservation(long long id, bool audit);
    BillOutcome changeAudit(long long id, bool audit, const std::function<BillOutcome()> &takeRow);

    Connection &conn_;
    RequisitionContext ctx_;
};

} // namespace ly
