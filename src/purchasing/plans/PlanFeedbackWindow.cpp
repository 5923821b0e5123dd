/*
 * Puts the feedback notes on the code table window: it describes fields and list columns, fills
 * the plan's facts when a plan is chosen, and passes saves and deletes to PlanFeedbackStore.
 * Choosing a plan runs CheckHeaderField and then FillFromPlan, which only displays facts, since
 * the store copies them again under its lock. ShowRecord remembers the shown note's id in
 * editedId_, and SaveRecord updates by that id. The list is refreshed after the store has reported
 * success.
 */
#include "purchasing/plans/PlanFeedbackWindow.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "templates/CodeTableParts.h"
#include "widgets/Grid.h"

namespace ly {

namespace {

// Read as every date field reads it (its check has told a text that is no
// date before the save reads it).
QDate typedDate(const QString &text) { return readTypedDate(text).value_or(QDate()); }

} // namespace

CodeTableDescription Cg_PlanFeedback::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Cg_PlanFeedback");
    d.caption = QStringLiteral("采购情况反馈单");
    d.reportTitle = d.caption;
    d.textGroupCode = QStringLiteral("Cg_PlanFeedBack");
    d.rightEdit = kRightFeedbackEdit;
    d.table = QStringLiteral("Cg_PlanFeedback");
    d.view = QStringLiteral("Cg_V_PlanFeedBack");
    d.codeColumn = QStringLiteral("PlanFeedbackNum");
    d.entityWord = QStringLiteral("反馈单");
    d.messages.deleteFailed = kFeedbackDeleteFailedMessage;
    d.enterTabLimit = 11;
    d.editRefusalShown = true;
    // Each entry starts with its enum value, so the order here may differ from the enum, as
    // FeedbackDate shows. Where a second column is given it holds the id or code behind the shown
    // text, such as PurPlanMainID behind PurPlanNum.
    d.fields = {{Number, QStringLiteral("反馈单号:"), {}, QStringLiteral("PlanFeedbackNum"), QStringLiteral("PlanFeedbackID")},
                {Plan, QStringLiteral("计划单号:"), {}, QStringLiteral("PurPlanNum"), QStringLiteral("PurPlanMainID")},
                {PlanDate, QStringLiteral("计划日期:"), {}, QStringLiteral("PlanDate")},
                {Department, QStringLiteral("计划部门:"), {}, QStringLiteral("DeptName"), QStringLiteral("PlanDept")},
                {Buyer, QStringLiteral("采购员:"), {}, QStringLiteral("PersonName"), QStringLiteral("Buyer")},
                {FeedbackDate, QStringLiteral("反馈日期:"), {}, QStringLiteral("PlanFeedbackDate")},
                {FinishCircs, QStringLiteral("完成情况:"), {}, QStringLiteral("FinishCircs")},
                {ExistIssue, QStringLiteral("存在问题:"), {}, QStringLiteral("ExistIssue")},
                {SettleWay, QStringLiteral("处理办法:"), {}, QStringLiteral("SettleWay")},
                {Remark, QStringLiteral("备注:"), {}, QStringLiteral("Remark")}};
    const char *columns[] = {"PlanFeedbackNum", "PurPlanNum", "PlanDate",   "DeptName",         "FinishCircs",
                             "ExistIssue",      "SettleWay",  "PersonName", "PlanFeedbackDate", "Remark"};
    // Column codes are the position padded to three digits: index 0 gives "001" and index 9 gives
    // "010". The bound 10 has to match the length of the array above.
    for (int i = 0; i < 10; ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::fromLatin1(columns[i])});
    return d;
}

Cg_PlanFeedback::Cg_PlanFeedback() : CodeTableWindow(description()) {}

QString Cg_PlanFeedback::listQuery() const
{
    return QStringLiteral("SELECT * FROM Cg_V_PlanFeedBack ORDER BY PlanFeedbackID");
}

// Disables the fields the user may not type in. It has to run again after base class code that may
// enable the panel, which is why ShowRecord and EditRecord both call it.
void Cg_PlanFeedback::lockPlanFacts()
{
    for (int f : {Number, PlanDate, Department, Buyer})
        if (EntryField *e = field(f))
            e->setEnabled(false);
}

void Cg_PlanFeedback::AddRecord()
{
    if (!checkEditRight(true))
        return;
    if (EditState != Browse)
        return;
    EnterEditState();
    // Set after EnterEditState and before the panel is cleared; SaveRecord later reads New here to
    // choose insert over update.
    EditState = New;
    ShowRecord(ClearForNew);
    focusField(Plan);
}

bool Cg_PlanFeedback::ShowRecord(int mode)
{
    if (!CodeTableWindow::ShowRecord(mode))
        return false;
    // The note read whole: its id (the number field's tag) is the one an edit writes.
    editedId_ = mode == ClearForNew ? 0 : fieldTag(Number).toLongLong();
    // Runs after the base class has shown the record, so the plan's facts end up disabled in each
    // mode.
    lockPlanFacts();
    if (mode == ClearForNew) {
        // Only a preview: the save takes the number that is next then.
        setFieldValue(Number, PlanFeedbackStore(Session::current().DataConnect()).previewNumber());
        setFieldValue(FeedbackDate, Session::current().ctx.Dat_BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    return true;
}

void Cg_PlanFeedback::EditRecord()
{
    CodeTableWindow::EditRecord();
    // The base class may have declined to start the edit, in which case the fields are left as
    // they are.
    if (EditState == Edit)
        lockPlanFacts();
}

// The plan's facts are filled only once the base check has accepted the field, because
// FillFromPlan relies on the plan id in the field's tag.
bool Cg_PlanFeedback::CheckHeaderField(int index)
{
    if (!CodeTableWindow::CheckHeaderField(index))
        return false;
    FillFromPlan(index);
    return true;
}

void Cg_PlanFeedback::FillFromPlan(int index)
{
    if (index != Plan)
        return;
    const qint64 plan = fieldTag(Plan).toLongLong();
    // A cleared plan, or a text with no plan id behind it, must not keep the facts of the plan
    // chosen before.
    if (fieldText(Plan).isEmpty() || plan <= 0) {
        for (int f : {PlanDate, Department, Buyer})
            setFieldValue(f, QString(), QString());
        return;
    }
    const std::optional<FeedbackPlanFacts> facts = PlanFeedbackStore(Session::current().DataConnect()).planFacts(plan);
    // A plan deleted in the meantime changes nothing on the panel; the save then meets it in
    // lockPlan.
    if (!facts)
        return;
    // An invalid plan date gives an empty string, so the field is simply blank.
    setFieldValue(PlanDate, facts->date.toString(QStringLiteral("yyyy-MM-dd")));
    setFieldValue(Department, facts->departmentName, facts->department);
    setFieldValue(Buyer, facts->buyerName, facts->buyer);
}

bool Cg_PlanFeedback::checkOwnRules()
{
    const QString feedback = fieldText(FeedbackDate);
    // Compares text, which orders dates rightly as long as both are written yyyy-MM-dd with
    // leading zeros. An empty plan date lets any feedback date pass, and lockPlan repeats the rule
    // on real dates.
    if (!feedback.isEmpty() && feedback < fieldText(PlanDate)) {
        ShowMsg(kFeedbackBeforePlanMessage, MsgOk, IconStop);
        focusField(FeedbackDate);
        return false;
    }
    return true;
}

// Leaves out the plan's number, date, department and buyer, which lockPlan fills in, and the kept
// rows, which SaveRecord adds.
PlanFeedbackNote Cg_PlanFeedback::noteFromPanel() const
{
    PlanFeedbackNote n;
    n.id = fieldTag(Number).toLongLong();
    n.number = fieldText(Number);
    n.planId = fieldTag(Plan).toLongLong();
    n.finishCircs = fieldText(FinishCircs);
    n.existIssue = fieldText(ExistIssue);
    n.settleWay = fieldText(SettleWay);
    n.remark = fieldText(Remark);
    n.feedbackDate = typedDate(fieldText(FeedbackDate));
    return n;
}

bool Cg_PlanFeedback::SaveRecord()
{
    // The field checks come first so that checkOwnRules works on texts that have already been
    // accepted.
    if (!checkPanelFields() || !checkOwnRules())
        return false;
    // Remembered before anything is written, since it decides both the store call and how the list
    // is refreshed.
    const bool adding = EditState == New;
    PlanFeedbackNote note = noteFromPanel();
    note.kept = panelKeptRows();
    // An edit writes the note the panel read, by its id.
    if (!adding)
        note.id = editedId_;
    if (note.planId <= 0) {
        // A note without a chosen plan cannot be written.
        ShowMsg(kFeedbackSaveFailedMessage, MsgOk, IconStop);
        return false;
    }
    PlanFeedbackStore store(Session::current().DataConnect());
    const BillOutcome o = adding ? store.insert(note) : store.update(note);
    if (!o) {
        ShowMsg(o.message, MsgOk, o.icon);
        // Brings the user to the field at fault, for example the feedback date when lockPlan finds
        // it earlier than the plan.
        if (o.focus == BillOutcome::HeaderField)
            focusField(o.field);
        return false;
    }
    // The note is committed: the list follows as far as it can.
    try {
        if (adding) {
            // Falls back to reading the whole list when the new row could not be added by itself.
            if (!addSavedRow(note.number, true))
                LoadRecords();
            ShowMsg(CodeTableText::Saved, MsgOk, IconInformation);
            ShowRecord(ClearForNew);
            focusField(Plan);
            sortListByCode(*CzxsGrid, gridLayout_, SortStringAscending, note.number);
        } else if (!refreshSavedRow(note.number)) {
            LoadRecords();
        }
    } catch (const std::exception &) {
    }
    // True even when refreshing the list threw: the note is stored, and false would make it look
    // unsaved.
    return true;
}

void Cg_PlanFeedback::DeleteRecord()
{
    if (!checkEditRight(true) || !isDataRow())
        return;
    if (ShowMsg(CodeTableText::ConfirmDelete, MsgOkCancel, IconQuestion) != ResultOk)
        return;
    const QString number = currentCode();
    // The list identifies a row by its number while the store deletes by id, so the row is read
    // first to get PlanFeedbackID. No row found is treated like a delete that came too late.
    const RecordSet row = readRow(Session::current().DataConnect(), number);
    const BillOutcome o = row.recordCount() == 0 ? BillOutcome::told(kFeedbackVanishedMessage)
                                                 : PlanFeedbackStore(Session::current().DataConnect())
                                                       .remove(row.toInt64(0, row.fieldIndex(u"PlanFeedbackID")));
    // The outcome is told apart by its message, so remove and this test have to share the same
    // constant. Any other failure keeps the row in the list.
    if (!o && o.message != kFeedbackVanishedMessage) {
        ShowMsg(o.message, MsgOk, o.icon);
        return;
    }
    // A note another user deleted first leaves the list as well.
    if (!o)
        ShowMsg(o.message, MsgOk, o.icon);
    rowDeleted(number);
}

void registerPlanFeedbackWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_PlanFeedbackKind, [] { return freshWindow<Cg_PlanFeedback>(); });
}

} // namespace ly
