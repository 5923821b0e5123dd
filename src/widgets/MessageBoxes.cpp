/*
 * Shows the program's messages as Qt message boxes. Once useMessageBoxes has made the seam the
 * default, a request is built into a box, run modally, and its clicked button translated into a
 * result code. Building and translating are separate functions, so a box can be made and read
 * without being run.
 */
#include "widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace ly {

namespace {

class MessageBoxSeam final : public MessageSeam {
public:
    int showMessage(const MessageRequest &request) override
    {
        auto box = makeMessageBox(request, QApplication::activeWindow());
        box->exec();
        return messageBoxResult(*box);
    }

    int execDialog(QDialog &dialog) override { return dialog.exec(); }
};

QMessageBox::Icon boxIcon(int icon)
{
    switch (icon) {
    case IconStop: return QMessageBox::Critical;
    case IconQuestion: return QMessageBox::Question;
    case IconExclamation: return QMessageBox::Warning;
    case IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

void useMessageBoxes()
{
    // Static, so the pointer handed over stays valid after this function returns.
    static MessageBoxSeam boxes;
    MessageSeam::setDefault(&boxes);
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.title);
    // Messages quote operator data (names, codes); a '<' in them must not turn
    // the text into markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    box->setIcon(boxIcon(request.icon));
    switch (request.buttons) {
    case MsgYesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Without an escape button set, Qt takes the only button with the No role, so Escape
        // answers No.
        box->setDefaultButton(QMessageBox::Yes);
        break;
    case MsgOkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        // With Ok as its only button, the box gives ResultOk even when closed by Escape.
        box->setEscapeButton(QMessageBox::Ok);
        break;
    }
    return box;
}

int messageBoxResult(const QMessageBox &box)
{
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return ResultOk;
    case QMessageBox::Yes: return ResultYes;
    case QMessageBox::No: return ResultNo;
    // Also covers a box with no clicked button, where standardButton gives NoButton.
    default: return ResultCancel;
    }
}

} // namespace ly
