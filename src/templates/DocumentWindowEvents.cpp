#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "widgets/ActionGuard.h"
#include "core/MessageSeam.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

namespace ly {

using namespace documentwindow;

// --------------------------------------------------------------- keys and events

bool DocumentWindow::handleWindowKey(QWidget *target, QKeyEvent *event)
{
    // The key climbs the parents once per level; only its first delivery acts.
    QWidget *focus = focusWidget();
    if (focus && target != focus)
        return false;
    if (event->text() == QLatin1String("'"))
        return true;
    switch (event->key()) {
    case Qt::Key_F5:
        if (!buttonLive(QStringLiteral("xz")))
            return false;
        runGuarded([this] { NewBill(); });
        return true;
    case Qt::Key_F3:
        if (!buttonLive(QStringLiteral("xg")))
            return false;
        runGuarded([this] { EditBill(); });
        return true;
    case Qt::Key_F6:
        if (!buttonLive(QStringLiteral("bc")))
            return false;
        runGuardedDocumentAction(
            [this] {
                if (FinishCellEdit())
                    SaveBill();
            },
            kSaveFailed);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter moves on as Tab does from a header field whose tab index is
        // below the limit (or from nowhere); elsewhere it is the control's.
        const auto *field = qobject_cast<const EntryField *>(focus);
        if (focus && (!field || field->fieldLayout().tabIndex >= desc_.enterTabLimit))
            return false;
        focusNextChild();
        return true;
    }
    default:
        return false;
    }
}

bool DocumentWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
        auto *target = static_cast<QWidget *>(watched);
        if (target->window() == this)
            return handleWindowKey(target, static_cast<QKeyEvent *>(event));
        return false;
    }
    // The header fields' focus (seen here as the application's events pass).
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched->parent() == this) {
        if (auto *field = qobject_cast<EntryField *>(watched); field && header_ && header_->field(field->fieldIndex()) == field) {
            const auto *fe = static_cast<QFocusEvent *>(event);
            if (type == QEvent::FocusIn) {
                PlaceHeaderLookupButton(field->fieldIndex());
            } else if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason &&
                       Ydcommand1->property("tag").toString() == QString::number(field->fieldIndex())) {
                // A field that fails its check takes the focus back and shows the button again.
                Ydcommand1->hide();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DocumentWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape is no way out of a document: the close box and 退出 are.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DocumentWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (Tlb_Action)
        Tlb_Action->resize(width(), Tlb_Action->sizeHint().height());
    placeGridOnly();
    if (entry && desc_.hasLines)
        entry->PlaceCellEditors();
}

void DocumentWindow::placeGridOnly()
{
    if (!desc_.gridOnly || !WglrGrid || !Tlb_Action)
        return;
    const int top = Tlb_Action->sizeHint().height();
    WglrGrid->setGeometry(0, top, width(), std::max(height() - top, 1));
}

void DocumentWindow::done(int result)
{
    const QString status = operStatus().trimmed();
    if (loaded_ && (status == u"2" || status == u"3") && !desc_.closeDropsUnsavedInput &&
        ShowMsg(QStringLiteral("单据尚未保存,是否退出?"), MsgOkCancel, IconQuestion) != ResultOk)
        return;
    // Whatever the grid and its editors see while the window goes is no
    // operator's move; the next opening starts with the guards down.
    entry->Bl_EditorGuard = true;
    entry->Bl_GridGuard = true;
    entry->HideCellEditors();
    if (pageSetup_)
        delete pageSetup_.data();
    loaded_ = false;
    QDialog::done(result);
}

} // namespace ly
