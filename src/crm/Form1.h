#pragma once
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

namespace ly {

class Connection;

// The e-mail list window (caption "E_Mail"): the collected addresses in the
// text box Text1, which the operator may edit, and the menu 菜单 with
// 保存E_Mail, which saves the text as a .txt file (GBK). One instance at a
// time, released when it is closed.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    QPlainTextEdit *Text1 = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *CaiDan = nullptr;       // "菜单"
    QAction *BaoCun_Mail = nullptr; // "保存E_Mail"

    // 保存E_Mail: the file chosen in the save dialog (Cancel: nothing), the
    // text written; a failure is told ("E_Mail导出错误!") and the text stays.
    void BaoCun_Mail_Click();

    // The window open now, nullptr when none.
    static Form1 *instance();
    // "导出E_Mail": the addresses of the operator's own customers' contacts
    // replace the window's text (a list collected twice holds every address
    // once); the window opens, modeless, when there is any. Returns the
    // window, nullptr when nothing was found and none is open.
    static Form1 *DaoChu_Mail(Connection &conn, const QString &operatorCode, QWidget *parent = nullptr);
};

} // namespace ly
