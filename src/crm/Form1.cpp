/*
 * Shows the collected mail addresses in an editable text window and saves them to a text file.
 * DaoChu_Mail is the way in: it collects the addresses, reuses the window that is open or makes
 * one, and replaces its text. openForm holds the one shared pointer to that window, and saving
 * works on the text as it stands in the box.
 */
#include "crm/Form1.h"

#include "core/MessageSeam.h"
#include "crm/MailingList.h"
#include "print/PrivateFolder.h"

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ly {

namespace {

QPointer<Form1> &openForm()
{
    // A QPointer turns null when its window is deleted, so after closing, which deletes the form,
    // the next call makes a new one instead of using a dead pointer.
    static QPointer<Form1> form;
    return form;
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("E_Mail"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar = new QMenuBar(this);
    CaiDan = menuBar->addMenu(QStringLiteral("菜单"));
    CaiDan->setObjectName(QStringLiteral("CaiDan"));
    BaoCun_Mail = CaiDan->addAction(QStringLiteral("保存E_Mail"));
    BaoCun_Mail->setObjectName(QStringLiteral("BaoCun_Mail"));
    connect(BaoCun_Mail, &QAction::triggered, this, &Form1::BaoCun_Mail_Click);
    layout->setMenuBar(menuBar);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    layout->addWidget(Text1);
    resize(480, 240);
}

void Form1::BaoCun_Mail_Click()
{
    QFileDialog fd(this);
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setFileMode(QFileDialog::AnyFile);
    fd.setNameFilter(QStringLiteral("文本文件   (*.txt)"));
    fd.setDirectory(documentsFolder());
    if (execModal(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return;
    const QString path = fd.selectedFiles().first();
    if (path.trimmed().isEmpty())
        return;
    if (!saveMailList(path, Text1->toPlainText()))
        ShowMsg(QStringLiteral("E_Mail导出错误!"), MsgOk, IconStop);
}

Form1 *Form1::instance()
{
    return openForm().data();
}

Form1 *Form1::DaoChu_Mail(Connection &conn, const QString &operatorCode, QWidget *parent)
{
    const QString addresses = collectMailAddresses(conn, operatorCode);
    Form1 *form = openForm().data();
    // With no address and no window there is nothing to show; a window already open is still
    // updated below.
    if (addresses.isEmpty() && !form)
        return nullptr;
    if (!form) {
        form = new Form1(parent);
        openForm() = form;
    }
    // Replaces what the operator typed, also with an empty text when no address was found.
    form->Text1->setPlainText(addresses);
    // An empty result leaves an open window where it is, without bringing it to the front.
    if (!addresses.isEmpty()) {
        form->show();
        form->raise();
    }
    return form;
}

} // namespace ly
