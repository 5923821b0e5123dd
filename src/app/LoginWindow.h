#pragma once
#include "app/ClientFile.h"
#include "app/LoginRules.h"
#include "core/Session.h"
#include "db/Settings.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace ly {

class BusyIndicator;
class Connection;

// The login window: the first window of the program and the one every
// re-login shows again. Tab 0 chooses the account set and logs an operator in,
// tab 1 names and tests the database server, tab 2 changes a password.
//
// The chosen account set is opened on the pending connection and its
// parameters are loaded into a pending copy; both replace the ones in use only
// when a login is accepted, so a re-login that is cancelled or refused leaves
// the operator who is working, his account set and its parameters as they were.
class XT_login : public QDialog {
    Q_OBJECT
public:
    // Reads the installation's settings and uses the client file beside the program.
    explicit XT_login(QWidget *parent = nullptr);
    XT_login(const InstallSettings &settings, const ClientFile &clientFile, QWidget *parent = nullptr);
    ~XT_login() override;

    // Set by the frame. beforeAccountSetSwitch runs when an accepted login
    // changes the account set: it closes the windows working on the old one and
    // returns false when one of them refuses (the login then stops, nothing
    // changed). onLoginAccepted runs at the end of every accepted login (the
    // frame shows the main window and rebuilds the desktop's tree). onUnload
    // runs when Cancel closes the window before any login: the program ends
    // (by default the application quits).
    std::function<bool()> beforeAccountSetSwitch;
    std::function<void()> onLoginAccepted;
    std::function<void()> onUnload;

    // Shows the window again, as it was left, for a re-login: no new server
    // test, no new account-set list, no new reading of the client file.
    void showForRelogin();
    // Whether Cancel has closed the window before any login.
    bool isUnloaded() const { return unloaded_; }
    // The operator the last accepted login let in (his code as stored, even
    // when it holds a "-").
    QString acceptedOperatorCode() const { return acceptedOperator_.code; }
    QString acceptedOperatorName() const { return acceptedOperator_.name; }

    // Handlers, public so that the frame and the tests can drive them.
    void Timer1_Timer();
    bool TestServerConnection();
    void ReadClientFile();
    void FillAccountSets();
    void GgszCommand_Click();
    void LjqdCommand_Click();
    void LjqxCommand_Click();
    void ZtCombo_Click();
    void QdCommand_Click();
    static constexpr int kPasswordLength = 20;
    bool passwordFits(QLineEdit *box);
    bool CheckLoginEntries();
    // Opens the chosen set on the pending connection; false after telling
    // why: it could not be opened, or its schema is not this program's
    // version (that message is kept for OK).
    bool TestAccountSetConnection();
    void QxCommand_Click();
    void PickLoginDate();
    void XgmaCommand_Click();
    void MmqdCommand_Click();
    void MmqxCommand_Click();

    // Controls, named as the rest of the program knows them.
    QTabWidget *StTab = nullptr;
    std::array<QWidget *, 3> Frame1{};
    // Tab 0 "帐套选择及身份验证"
    QComboBox *ZtCombo = nullptr;
    QComboBox *KjyearCombo = nullptr;
    QLineEdit *CzrqText = nullptr;
    QToolButton *Rlcommand = nullptr;
    QComboBox *CzyCombo = nullptr;
    QLineEdit *MmText = nullptr;
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;
    QPushButton *XgmaCommand = nullptr;
    QPushButton *GgszCommand = nullptr;
    // Tab 1 "数据服务器连接设置"
    QLineEdit *ServerText = nullptr;
    QPushButton *LjqdCommand = nullptr;
    QPushButton *LjqxCommand = nullptr;
    BusyIndicator *Animation1 = nullptr;
    QLabel *DdtsLabel = nullptr;
    // Tab 2 "更改密码"
    std::array<QLineEdit *, 3> LrText{};
    QPushButton *MmqdCommand = nullptr;
    QPushButton *MmqxCommand = nullptr;
    // Flags: a login has just been accepted (the main window clears it);
    // a login has been accepted in this run.
    QCheckBox *QdCheck = nullptr;
    QCheckBox *CtdrCheck = nullptr;
    QTimer *Timer1 = nullptr;

    static constexpr qint64 kHelpContext = 3311001;
    // "数据服务器连接测试失败!", naming the settings file when there was none.
    static QString connectionFailedMessage(const InstallSettings &settings);

public slots:
    void reject() override; // Esc does not close the login window

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the chosen account set stands.
    enum class Choice {
        None,          // nothing chosen
        Ready,         // open, lists and parameters loaded
        OpenFailed,    // its database could not be opened or read
        NoRootFunction,// its function table lacks the row "01"
        DataMissing,   // it lacks data a login needs (message kept)
        OtherVersion,  // its schema is not this program's version (message kept)
    };

    void build();
    void buildLoginPage(QGridLayout *g);
    void buildServerPage(QGridLayout *g);
    void buildPasswordPage(QGridLayout *g);
    void chainTabs();
    void connectControls();
    // Opens the master connection on the server just tested; false (after the
    // message) when that fails.
    bool openMasterConnection();
    void setTab(int tab, bool enabled);
    void showTab(int tab);
    void resetChoice();
    // The connection that holds the chosen account set: the pending one while
    // a newly chosen set waits for OK, else the one in use.
    Connection &workConnection();
    // Step 2 of OK: an account set is chosen and usable; tells why not.
    bool checkAccountSet();
    // The operator a typed text names; completes the box to his entry.
    bool lookUpOperator();
    void acceptLogin(const OperatorRow &op);
    void unload();
    bool pendingIsCurrentSet() const;

    InstallSettings settings_;
    ClientFile clientFile_;
    std::unique_ptr<Connection> testConn_;
    ConnectionParams serverParams_;   // the master connection last tested
    ConnectionParams accountParams_;  // the account set last chosen
    Choice choice_ = Choice::None;
    QString choiceMessage_;
    CalendarYears calendar_;          // the chosen set's calendar, as its choice read it
    bool onPending_ = false;
    AccountSetParams pendingParams_;
    OperatorRow foundOperator_;       // the row the operator box names
    OperatorRow acceptedOperator_;
    QString passwordOperatorCode_;    // the operator whose password tab is open
    bool unloaded_ = false;
    bool centred_ = false;
};

} // namespace ly
