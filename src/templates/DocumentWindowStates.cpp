#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "db/Dialect.h"

namespace ly {

using namespace documentwindow;

// --------------------------------------------------------------- state actions

void DocumentWindow::AuditBill()
{
    if (runStateAction(StateAction::Audit))
        stateActionDone();
}

void DocumentWindow::UnauditBill()
{
    if (runStateAction(StateAction::Unaudit))
        stateActionDone();
}

void DocumentWindow::CloseBill()
{
    if (runStateAction(StateAction::Close))
        stateActionDone();
}

void DocumentWindow::OpenClosedBill()
{
    if (runStateAction(StateAction::Reopen))
        stateActionDone();
}

void DocumentWindow::stateActionDone()
{
    Bl_BillChanged = true;
    showDocumentOnFile();
}

void DocumentWindow::showDocumentOnFile()
{
    // The values the version belongs to come with it: what the window showed
    // before the action may be older than what is stored.
    LoadBill();
    // A state action runs while browsing; should a copy's key run it during
    // an entry, the window leaves the entry as a reload leaves it.
    if (operStatus().trimmed() != u"1") {
        setOperStatus(QStringLiteral("1"));
        SetToolbarState(QStringLiteral("10"));
    }
}

bool DocumentWindow::tellStateAction(const BillOutcome &outcome)
{
    tellOutcome(outcome);
    if (outcome)
        showDocumentOnFile();
    return outcome.ok;
}

bool DocumentWindow::runStateAction(StateAction action) { return defaultStateAction(action); }

bool DocumentWindow::defaultStateAction(StateAction action)
{
    const bool audit = action == StateAction::Audit || action == StateAction::Unaudit;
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
        RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns, desc_.headerTable, desc_.idColumn) +
                                   c.dialect().forUpdate(),
                               {id});
        const auto refuse = [&t](const QString &message) {
            t.rollback();
            ShowMsg(message, MsgOk, IconInformation);
            return false;
        };
        if (rs.recordCount() == 0)
            return refuse(kVanished);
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
        if (c.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(desc_.headerTable, set, desc_.idColumn), args) != 1)
            return refuse(kVanished);
        t.commit();
    } catch (const std::exception &e) {
        if (action == StateAction::Audit || action == StateAction::Unaudit) {
            ShowMsg(documentFailureMessage(e, action == StateAction::Audit ? kAuditFailed : kUnauditFailed), MsgOk,
                    IconStop);
            return false;
        }
        throw;
    }
    ShowMsg(done, MsgOk, IconInformation);
    return true;
}

} // namespace ly
