/*
 * Carries out the audit, unaudit, close and reopen of a document and brings the window back in
 * line with what is stored. An action runs through runStateAction, whose default locks the header
 * row, tests its present state, updates it and commits. The document is read again after a
 * success, and also after a refusal that was told to the operator, since the refusal shows that
 * the window may be out of date. The flag refusalTold_ carries that second case from the action
 * back to runFrameStateAction. A failed reread gets its own message, kept apart from the action's
 * result.
 */
#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "db/Dialect.h"

#include <utility>

namespace ly {

using namespace documentwindow;

// --------------------------------------------------------------- state actions

QString DocumentWindow::committedButUnread(Committed what)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a new Committed value without a text. A value outside the enum gives an empty string.
    switch (what) {
    case Committed::Saved:
        return QStringLiteral("单据已保存,但未能重新读取单据浏览顺序!");
    case Committed::SavedNotShown:
        return QStringLiteral("单据已保存,但未能重新读取单据!");
    case Committed::Deleted:
        return QStringLiteral("单据已删除,但未能读取相邻单据!");
    case Committed::Audited:
        return QStringLiteral("单据已审核,但未能重新读取单据!");
    case Committed::Unaudited:
        return QStringLiteral("单据已弃审,但未能重新读取单据!");
    case Committed::Closed:
        return QStringLiteral("单据已关闭,但未能重新读取单据!");
    case Committed::Reopened:
        return QStringLiteral("单据已打开,但未能重新读取单据!");
    case Committed::Voided:
        return QStringLiteral("单据已作废,但未能重新读取单据!");
    case Committed::Activated:
        return QStringLiteral("单据已激活,但未能重新读取单据!");
    case Committed::Posted:
        return QStringLiteral("单据已记帐,但未能重新读取单据!");
    case Committed::Undone:
        return QStringLiteral("单据已恢复,但未能重新读取单据!");
    case Committed::Issued:
        return QStringLiteral("单据已下达,但未能重新读取单据!");
    case Committed::Recalled:
        return QStringLiteral("单据已收回,但未能重新读取单据!");
    }
    return {};
}

void DocumentWindow::AuditBill() { runFrameStateAction(StateAction::Audit); }

void DocumentWindow::UnauditBill() { runFrameStateAction(StateAction::Unaudit); }

void DocumentWindow::CloseBill() { runFrameStateAction(StateAction::Close); }

void DocumentWindow::OpenClosedBill() { runFrameStateAction(StateAction::Reopen); }

void DocumentWindow::runFrameStateAction(StateAction action)
{
    // Cleared first, so that a refusal left over from an earlier action cannot cause a reload now.
    refusalTold_ = false;
    if (runStateAction(action)) {
        Bl_BillChanged = true;
        switch (action) {
        case StateAction::Audit:
            return showDocumentOnFile(Committed::Audited);
        case StateAction::Unaudit:
            return showDocumentOnFile(Committed::Unaudited);
        case StateAction::Close:
            return showDocumentOnFile(Committed::Closed);
        case StateAction::Reopen:
            return showDocumentOnFile(Committed::Reopened);
        }
    } else if (std::exchange(refusalTold_, false)) {
        // Reached when the action returned false after telling a refusal; the flag is cleared in
        // the same step. A missing right, or an audit failure already reported, leaves the flag
        // down and the window as it is.
        showDocumentAfterRefusal();
    }
}

void DocumentWindow::showDocumentOnFile(Committed what)
{
    // The values the version belongs to come with it: what the window showed
    // before the action may be older than what is stored. The action is on
    // file: a read that fails is told as what it is, never as the action
    // failing.
    try {
        LoadBill();
    } catch (const std::exception &) {
        ShowMsg(committedButUnread(what), MsgOk, IconInformation);
    }
    // A state action runs while browsing; should a copy's key run it during
    // an entry, the window leaves the entry as a reload leaves it.
    if (operStatus().trimmed() != u"1") {
        // Status and toolbar change together. This follows the load because state "10" sets the
        // audit and close buttons from the header texts.
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    }
}

QString DocumentWindow::refusedButUnread() { return QStringLiteral("操作未执行,且未能重新读取单据!"); }

void DocumentWindow::showDocumentAfterRefusal()
{
    // The refusal has been told: a read that fails after it is no failure
    // of the action, which wrote nothing.
    try {
        LoadBill();
    } catch (const std::exception &) {
        ShowMsg(refusedButUnread(), MsgOk, IconInformation);
    }
    if (operStatus().trimmed() != u"1") {
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    }
}

bool DocumentWindow::tellStateAction(const BillOutcome &outcome, Committed what)
{
    // The outcome's message is shown before the reload, so the operator reads the result first and
    // any complaint about the reread second.
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return showStateActionOutcome(outcome, what);
}

// Success rereads the document, and so does a refusal that has a message. A failure with an empty
// message leaves the window untouched. The return value is the action's own result, whether or not
// the reread worked.
bool DocumentWindow::showStateActionOutcome(const BillOutcome &outcome, Committed what)
{
    if (outcome)
        showDocumentOnFile(what);
    else if (!outcome.message.isEmpty())
        showDocumentAfterRefusal();
    return outcome.ok;
}

bool DocumentWindow::runStateAction(StateAction action) { return defaultStateAction(action); }

bool DocumentWindow::defaultStateAction(StateAction action)
{
    const bool audit = action == StateAction::Audit || action == StateAction::Unaudit;
    // Without a closer column a document cannot be closed or reopened, so both actions end here
    // without a message and before the rights are asked.
    if (!audit && desc_.closerColumn.isEmpty())
        return false;
    if (!granted(audit ? desc_.rightCheck : desc_.rightClose))
        return false;
    const qint64 id = billId();
    Connection &c = conn();
    const QString &checker = desc_.checkerColumn;
    const QString &closer = desc_.closerColumn;
    QString done;
    try {
        Transaction t(c);
        const QString columns = closer.isEmpty() ? checker : checker + QStringLiteral(", ") + closer;
        // The dialect's locking clause holds the row until the transaction ends, so the state
        // tested below is still the state when the UPDATE runs.
        RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns, desc_.headerTable, desc_.idColumn) +
                                   c.dialect().forUpdate(),
                               {id});
        const auto refuse = [this, &t](const QString &message) {
            // The rollback comes before the message: the dialog waits for the operator, and the
            // row lock must not be held for that long.
            t.rollback();
            ShowMsg(message, MsgOk, IconInformation);
            refusalTold_ = true;
            return false;
        };
        if (rs.recordCount() == 0)
            return refuse(kVanished);
        // A state is read from its name column: text means set, blank means not set. Checker "A"
        // with an empty closer is audited and open, so Unaudit and Close pass while Audit and
        // Reopen are refused.
        const bool audited = !rs.trimmed(checker).isEmpty();
        const bool closed = !closer.isEmpty() && !rs.trimmed(closer).isEmpty();
        QString set;
        QVariantList args;
        switch (action) {
        case StateAction::Audit:
            if (audited)
                return refuse(QStringLiteral("该单据已审核确认,不能再审核!"));
            set = checker + QStringLiteral(" = ?");
            args << login().Str_OperatorName;
            done = QStringLiteral("审核完毕!");
            break;
        case StateAction::Unaudit:
            if (!audited)
                return refuse(QStringLiteral("该单据已弃审,不能再弃审!"));
            if (closed)
                return refuse(QStringLiteral("该单据已关闭,不能再弃审!"));
            set = checker + QStringLiteral(" = ''");
            done = QStringLiteral("弃审完毕!");
            break;
        case StateAction::Close:
            if (!audited)
                return refuse(QStringLiteral("该单据没有审核,不能关闭!"));
            if (closed)
                return refuse(QStringLiteral("该单据已关闭,不能再关闭!"));
            set = closer + QStringLiteral(" = ?");
            args << login().Str_OperatorName;
            // The close date is optional. With it the arguments are name, date, id, in the order
            // of the placeholders; without it they are name, id.
            if (!desc_.closeDateColumn.isEmpty()) {
                set += QStringLiteral(", ") + desc_.closeDateColumn + QStringLiteral(" = ?");
                args << login().Dat_BusinessDate;
            }
            done = QStringLiteral("关闭完毕!");
            break;
        case StateAction::Reopen:
            if (!closed)
                return refuse(QStringLiteral("该单据已打开,不能再打开!"));
            set = closer + QStringLiteral(" = ''");
            if (!desc_.closeDateColumn.isEmpty())
                set += QStringLiteral(", ") + desc_.closeDateColumn + QStringLiteral(" = NULL");
            done = QStringLiteral("打开完毕!");
            break;
        }
        args << id;
        // Exactly one row must change. Any other count is rolled back and told as a vanished
        // document.
        if (c.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(desc_.headerTable, set, desc_.idColumn), args) != 1)
            return refuse(kVanished);
        t.commit();
    } catch (const std::exception &e) {
        // Audit and unaudit failures are told here and end as a plain false, without a reload.
        // Close and reopen failures go on to the caller, whose guard reports them.
        if (action == StateAction::Audit || action == StateAction::Unaudit) {
            ShowMsg(documentFailureMessage(e, action == StateAction::Audit ? kAuditFailed : kUnauditFailed), MsgOk,
                    IconStop);
            return false;
        }
        throw;
    }
    // Told after the commit, so the message stands for a stored change and no lock is held while
    // it is open.
    ShowMsg(done, MsgOk, IconInformation);
    return true;
}

} // namespace ly
