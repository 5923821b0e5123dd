#include "app/LoginWindow.h"

#include "widgets/ActionGuard.h"
#include "core/AccountOptions.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "widgets/Calendar.h"
#include "widgets/EnterToTab.h"
#include "widgets/Help.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "core/Password.h"
#include "widgets/TypedField.h"
#include "widgets/WaitWindows.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace ly {

namespace {

const QString kCaption = QStringLiteral("澜岳IC企业销售管理系统");
const QString kConnectFailed = QStringLiteral("帐套数据库连接失败!");

enum Tab { LoginTab = 0, ServerTab = 1, PasswordTab = 2 };

Session &session() { return Session::current(); }

bool sameDatabase(const ConnectionParams &a, const ConnectionParams &b)
{
    return a.engine == b.engine && a.server.trimmed() == b.server.trimmed() &&
           a.database.trimmed().compare(b.database.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString XT_login::connectionFailedMessage(const InstallSettings &settings)
{
    QString text = QStringLiteral("数据服务器连接测试失败!");
    // Without the settings file the program tries SQLite in a folder: a
    // PostgreSQL server in the client file can never be reached that way.
    if (!settings.missingFile.isEmpty())
        text += QStringLiteral("\n\n没有找到设置文件 %1。连接数据服务器所用的数据库引擎、用户和密码都在这个文件里"
                               "（用 lanyue-admin init-settings 写）。")
                    .arg(settings.missingFile);
    return text;
}

XT_login::XT_login(QWidget *parent) : XT_login(InstallSettings::load(), ClientFile(), parent) {}

XT_login::XT_login(const InstallSettings &settings, const ClientFile &clientFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), clientFile_(clientFile), testConn_(std::make_unique<Connection>())
{
    build();

    // Window load: help number, the server from the client file (the list of
    // account sets is still empty), only the server tab open; the connection
    // itself waits for the timer so that the window is on screen first.
    // Without a server line the box stays empty and the timer asks for one.
    setHelpContext(this, kHelpContext);
    ReadClientFile();
    showTab(ServerTab);
    Timer1->start();
}

XT_login::~XT_login() = default;

namespace {

QLabel *caption(const QString &text) { return new QLabel(text); }

// A tab's row of buttons, pushed to the right where `right` says so.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons, bool right)
{
    auto *row = new QHBoxLayout;
    if (right)
        row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace

void XT_login::build()
{
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("XT_login"));

    StTab = new QTabWidget(this);
    StTab->setUsesScrollButtons(false);
    StTab->tabBar()->setElideMode(Qt::ElideNone);
    StTab->tabBar()->setExpanding(false);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(StTab);

    const QStringList captions{QStringLiteral("帐套选择及身份验证"), QStringLiteral("数据服务器连接设置"),
                               QStringLiteral("更改密码")};
    std::array<QGridLayout *, 3> grids{};
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        Frame1[i] = new QFrame(page);
        Frame1[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        pageLayout->addWidget(Frame1[i]);
        grids[i] = new QGridLayout(Frame1[i]);
        StTab->addTab(page, captions.at(i));
    }
    buildLoginPage(grids[LoginTab]);
    buildServerPage(grids[ServerTab]);
    buildPasswordPage(grids[PasswordTab]);

    // The two flags are never shown.
    QdCheck = new QCheckBox(QStringLiteral("是否修改"), this);
    CtdrCheck = new QCheckBox(QStringLiteral("非第一次调入窗体"), this);
    for (QCheckBox *c : {QdCheck, CtdrCheck}) {
        c->setFocusPolicy(Qt::NoFocus);
        c->setVisible(false);
    }

    chainTabs();

    // Wide enough for the three tab captions and the four buttons side by side.
    setMinimumWidth(qMax(minimumSizeHint().width(), StTab->tabBar()->sizeHint().width() + 40));
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);
    connectControls();
}

// Tab 0: account set, year, date, operator, password.
void XT_login::buildLoginPage(QGridLayout *g)
{
    ZtCombo = new QComboBox;
    ZtCombo->setObjectName(QStringLiteral("ZtCombo"));
    KjyearCombo = new QComboBox;
    KjyearCombo->setObjectName(QStringLiteral("KjyearCombo"));
    CzrqText = new QLineEdit;
    CzrqText->setObjectName(QStringLiteral("CzrqText"));
    // At most 10 characters: the filter's, which takes a pasted date whole
    // or not at all.
    attachDataType(CzrqText, TypeDate)->setMaxLength(10);
    CzrqText->installEventFilter(this);
    Rlcommand = new QToolButton;
    Rlcommand->setObjectName(QStringLiteral("Rlcommand"));
    Rlcommand->setText(QStringLiteral("..."));
    Rlcommand->setFocusPolicy(Qt::NoFocus);
    CzyCombo = new QComboBox;
    CzyCombo->setObjectName(QStringLiteral("CzyCombo"));
    CzyCombo->setEditable(true);
    CzyCombo->setInsertPolicy(QComboBox::NoInsert);
    MmText = new QLineEdit;
    MmText->setObjectName(QStringLiteral("MmText"));
    MmText->setEchoMode(QLineEdit::Password);
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"));
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"));
    XgmaCommand = new QPushButton(QStringLiteral("修改密码(&M)"));
    GgszCommand = new QPushButton(QStringLiteral("更改设置(&A)"));

    g->addWidget(caption(QStringLiteral("公司帐套")), 0, 0);
    g->addWidget(ZtCombo, 0, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("会计年度")), 1, 0);
    g->addWidget(KjyearCombo, 1, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("操作日期")), 2, 0);
    g->addWidget(CzrqText, 2, 1);
    g->addWidget(Rlcommand, 2, 2);
    g->addWidget(caption(QStringLiteral("用户名")), 3, 0);
    g->addWidget(CzyCombo, 3, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("密码")), 4, 0);
    g->addWidget(MmText, 4, 1, 1, 2);
    g->addLayout(buttonRow({QdCommand, QxCommand, XgmaCommand, GgszCommand}, false), 5, 0, 1, 3);
}

// Tab 1: the server.
void XT_login::buildServerPage(QGridLayout *g)
{
    ServerText = new QLineEdit;
    ServerText->setObjectName(QStringLiteral("ServerText"));
    LjqdCommand = new QPushButton(QStringLiteral("确 定"));
    LjqxCommand = new QPushButton(QStringLiteral("取 消"));
    Animation1 = new BusyIndicator;
    Animation1->setVisible(false);
    DdtsLabel = new QLabel;
    DdtsLabel->setObjectName(QStringLiteral("DdtsLabel"));
    g->addWidget(caption(QStringLiteral("数据服务器:")), 0, 0);
    g->addWidget(ServerText, 0, 1, 1, 2);
    g->addWidget(Animation1, 1, 0);
    g->addWidget(DdtsLabel, 1, 1, 1, 2);
    g->addLayout(buttonRow({LjqdCommand, LjqxCommand}, true), 2, 0, 1, 3);
}

// Tab 2: the password change.
void XT_login::buildPasswordPage(QGridLayout *g)
{
    const QStringList pwLabels{QStringLiteral("旧密码:"), QStringLiteral("新密码:"), QStringLiteral("确认密码:")};
    for (int i = 0; i < 3; ++i) {
        LrText[i] = new QLineEdit;
        LrText[i]->setObjectName(QStringLiteral("LrText_%1").arg(i));
        LrText[i]->setEchoMode(QLineEdit::Password);
        g->addWidget(caption(pwLabels.at(i)), i, 0);
        g->addWidget(LrText[i], i, 1);
    }
    MmqdCommand = new QPushButton(QStringLiteral("确定(&O)"));
    MmqxCommand = new QPushButton(QStringLiteral("取消(&C)"));
    g->addLayout(buttonRow({MmqdCommand, MmqxCommand}, true), 3, 0, 1, 2);
}

// The login tab's fields and buttons, the server tab's, then the password
// tab's; Enter walks the entry fields up to the OK button, which it then
// presses.
void XT_login::chainTabs()
{
    QWidget *const order[] = {ZtCombo,   KjyearCombo, CzrqText,   CzyCombo,    MmText,      QdCommand,
                              QxCommand, XgmaCommand, GgszCommand, ServerText, LjqdCommand, LjqxCommand,
                              LrText[0], LrText[1],   LrText[2],  MmqdCommand, MmqxCommand};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    installEnterToTab(this, tabIndexOf(this, QdCommand));
}

void XT_login::connectControls()
{
    connect(Timer1, &QTimer::timeout, this, guarded(this, &XT_login::Timer1_Timer));
    connect(ZtCombo, &QComboBox::currentIndexChanged, this, guarded([this] { ZtCombo_Click(); }));
    connect(Rlcommand, &QToolButton::clicked, this, guarded(this, &XT_login::PickLoginDate));
    connect(QdCommand, &QPushButton::clicked, this, guarded(this, &XT_login::QdCommand_Click));
    connect(QxCommand, &QPushButton::clicked, this, guarded(this, &XT_login::QxCommand_Click));
    connect(XgmaCommand, &QPushButton::clicked, this, guarded(this, &XT_login::XgmaCommand_Click));
    connect(GgszCommand, &QPushButton::clicked, this, guarded(this, &XT_login::GgszCommand_Click));
    connect(LjqdCommand, &QPushButton::clicked, this, guarded(this, &XT_login::LjqdCommand_Click));
    connect(LjqxCommand, &QPushButton::clicked, this, guarded(this, &XT_login::LjqxCommand_Click));
    connect(MmqdCommand, &QPushButton::clicked, this, guarded(this, &XT_login::MmqdCommand_Click));
    connect(MmqxCommand, &QPushButton::clicked, this, guarded(this, &XT_login::MmqxCommand_Click));
}

// ---- tabs -------------------------------------------------------------------

void XT_login::setTab(int tab, bool enabled)
{
    StTab->setTabEnabled(tab, enabled);
    Frame1[tab]->setEnabled(enabled);
}

// One tab open and selected, the other two closed.
void XT_login::showTab(int tab)
{
    setTab(tab, true);
    StTab->setCurrentIndex(tab);
    for (int i = 0; i < 3; ++i) {
        if (i != tab)
            setTab(i, false);
    }
}

// ---- start-up and the server -------------------------------------------------

bool XT_login::openMasterConnection()
{
    try {
        session().BaseInfoConnect().open(serverParams_);
        session().BaseInfoConnect().setCatalog(&Catalog::master());
        return true;
    } catch (const DbError &e) {
        ShowMsg(connectionFailureMessage(e, connectionFailedMessage(settings_)), MsgOk, IconStop);
        return false;
    }
}

void XT_login::Timer1_Timer()
{
    Timer1->stop();
    if (!TestServerConnection() || !openMasterConnection())
        return;
    showTab(LoginTab);
    FillAccountSets();
    ReadClientFile();
    if (CzyCombo->isEnabled())
        CzyCombo->setFocus();
}

bool XT_login::TestServerConnection()
{
    if (ServerText->text().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("数据服务器名不能为空!"), MsgOk, IconStop);
        ServerText->setFocus();
        return false;
    }
    serverParams_ = masterConnectionParams(settings_, ServerText->text());
    testConn_->close();
    DdtsLabel->setText(QStringLiteral("系统正在连接数据服务器,请稍等..."));
    Animation1->setVisible(true);
    // The open blocks (at most the connect timeout): paint the notice first.
    if (isVisible())
        repaint();
    bool ok = true;
    std::optional<DbError> failure;
    try {
        testConn_->open(serverParams_);
    } catch (const DbError &e) {
        ok = false;
        failure = e;
    }
    // The shared master connection is opened by the caller; the test one is
    // not kept open beside it.
    testConn_->close();
    Animation1->setVisible(false);
    DdtsLabel->clear();
    if (!ok)
        ShowMsg(connectionFailureMessage(*failure, connectionFailedMessage(settings_)), MsgOk, IconStop);
    return ok;
}

void XT_login::ReadClientFile()
{
    const ClientFileContents file = clientFile_.read();
    if (file.server)
        ServerText->setText(*file.server);
    if (file.accountEntry) {
        QStringList entries;
        for (int i = 0; i < ZtCombo->count(); ++i)
            entries << ZtCombo->itemText(i);
        const int index = accountIndexFor(entries, *file.accountEntry);
        if (index >= 0)
            ZtCombo->setCurrentIndex(index);
    }
}

void XT_login::FillAccountSets()
{
    QVector<AccountSetRow> sets;
    try {
        sets = listAccountSets(session().BaseInfoConnect());
    } catch (const DbError &) {
        // A server without the account-set list offers nothing to choose.
    }
    {
        // Filling selects nothing: only the operator or the client file chooses.
        const QSignalBlocker block(ZtCombo);
        ZtCombo->clear();
        for (const AccountSetRow &s : sets)
            ZtCombo->addItem(s.entry(), s.number);
        ZtCombo->setCurrentIndex(-1);
    }
    resetChoice();
}

void XT_login::GgszCommand_Click()
{
    setTab(LoginTab, false);
    setTab(ServerTab, true);
    StTab->setCurrentIndex(ServerTab);
    ServerText->setFocus();
    ServerText->selectAll();
}

void XT_login::LjqdCommand_Click()
{
    if (!TestServerConnection() || !openMasterConnection())
        return;
    ShowMsg(QStringLiteral("连接测试成功!"), MsgOk, IconInformation);
    showTab(LoginTab);
    FillAccountSets();
    if (ZtCombo->count() > 0)
        ZtCombo->setCurrentIndex(0);
}

void XT_login::LjqxCommand_Click()
{
    QxCommand_Click();
}

// ---- account-set choice --------------------------------------------------------

void XT_login::resetChoice()
{
    choice_ = Choice::None;
    choiceMessage_.clear();
    calendar_ = {};
    onPending_ = false;
    if (Session::hasCurrent())
        session().env.PendingConnect().close();
}

Connection &XT_login::workConnection()
{
    return onPending_ ? session().env.PendingConnect() : session().DataConnect();
}

bool XT_login::TestAccountSetConnection()
{
    Connection &pending = session().env.PendingConnect();
    try {
        pending.open(accountParams_);
        pending.setCatalog(&Catalog::accountSet());
        // A workstation works only on a set of its own schema version: an
        // older program would write a newer set by its old rules, and this
        // one fail on an older set at its first document.
        const QString refusal = schemaVersionRefusal(pending);
        if (!refusal.isEmpty()) {
            pending.close();
            choiceMessage_ = refusal;
            ShowMsg(refusal, MsgOk, IconStop);
            return false;
        }
        return true;
    } catch (const DbError &e) {
        pending.close();
        // The session itself finds a set of another version.
        if (e.isSchemaVersion())
            choiceMessage_ = e.serverReason();
        ShowMsg(connectionFailureMessage(e, kConnectFailed), MsgOk, IconStop);
        return false;
    }
}

void XT_login::ZtCombo_Click()
{
    resetChoice();
    if (ZtCombo->currentIndex() < 0)
        return;
    const auto number = entryNumber(ZtCombo->currentText());
    if (!number)
        return;

    std::optional<QString> database;
    try {
        database = accountSetDatabase(session().BaseInfoConnect(), *number);
    } catch (const DbError &) {
    }
    if (!database) {
        // A set no longer listed on the server has no database to open.
        choice_ = Choice::OpenFailed;
        ShowMsg(kConnectFailed, MsgOk, IconStop);
        return;
    }
    accountParams_ = accountSetConnectionParams(settings_, ServerText->text(), *database);
    if (!TestAccountSetConnection()) {
        choice_ = choiceMessage_.isEmpty() ? Choice::OpenFailed : Choice::OtherVersion;
        return;
    }
    onPending_ = true;
    Connection &conn = session().env.PendingConnect();

    // Any failure of the database on the way ends the choice where it is; the
    // set then counts as not opened, so OK cannot log into it half-read.
    choice_ = Choice::OpenFailed;
    try {
        if (!hasRootFunction(conn)) {
            XgmaCommand->setEnabled(false);
            QdCommand->setEnabled(false);
            CzyCombo->clear();
            CzyCombo->setEnabled(false);
            choice_ = Choice::NoRootFunction;
            ShowMsg(QStringLiteral("请将该系统的操作权限赋予操作员!"), MsgOk, IconInformation);
            return;
        }
        QdCommand->setEnabled(true);
        CzyCombo->setEnabled(true);
        // The password change goes with the login: both need the function row.
        XgmaCommand->setEnabled(true);

        const QVector<OperatorRow> operators = listOperators(conn);
        CzyCombo->clear();
        for (const OperatorRow &op : operators)
            CzyCombo->addItem(op.entry());
        if (operators.isEmpty())
            CzyCombo->setEditText(QString());
        else
            CzyCombo->setCurrentIndex(0);

        calendar_ = readCalendarYears(conn);
        KjyearCombo->clear();
        KjyearCombo->addItems(calendar_.years);
        KjyearCombo->setCurrentIndex(calendar_.defaultIndex);

        AccountSetParams loaded;
        try {
            LoadAccountSetParams(conn, loaded);
        } catch (const AccountSetDataMissing &e) {
            choice_ = Choice::DataMissing;
            choiceMessage_ = e.message();
            ShowMsg(choiceMessage_, MsgOk, IconStop);
            return;
        }
        pendingParams_ = loaded;

        CzrqText->setText(loginDateText(conn.serverDate()));
        choice_ = Choice::Ready;
    } catch (const DbError &) {
    }
}

// ---- login ---------------------------------------------------------------------

bool XT_login::checkAccountSet()
{
    if (ZtCombo->currentIndex() < 0 || ZtCombo->currentText().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("公司帐套不能为空,请先建帐套!"), MsgOk, IconStop);
        ZtCombo->setFocus();
        return false;
    }
    switch (choice_) {
    case Choice::Ready:
        return true;
    case Choice::DataMissing:
    case Choice::OtherVersion:
        ShowMsg(choiceMessage_, MsgOk, IconStop);
        break;
    case Choice::NoRootFunction:
        ShowMsg(QStringLiteral("请将该系统的操作权限赋予操作员!"), MsgOk, IconInformation);
        break;
    case Choice::None:
    case Choice::OpenFailed:
        ShowMsg(kConnectFailed, MsgOk, IconStop);
        break;
    }
    ZtCombo->setFocus();
    return false;
}

bool XT_login::lookUpOperator()
{
    std::optional<OperatorRow> op;
    try {
        op = findOperator(workConnection(), CzyCombo->currentText());
    } catch (const DbError &e) {
        ShowMsg(connectionFailureMessage(e, kConnectFailed), MsgOk, IconStop);
        return false;
    }
    if (!op) {
        ShowMsg(QStringLiteral("无此用户名!"), MsgOk, IconStop);
        return false;
    }
    foundOperator_ = *op;
    CzyCombo->setEditText(op->entry());
    return true;
}

// A password box is judged as every typed text is: the blanks around it
// come off before its length counts (a pasted password with a blank after
// it still fits), and one still longer than a password may be is refused
// whole, not cut to another password.
bool XT_login::passwordFits(QLineEdit *box)
{
    if (typedText(box->text()).size() <= kPasswordLength)
        return true;
    ShowMsg(QStringLiteral("录入数据超出允许范围!"), MsgOk, IconStop);
    box->setFocus();
    box->selectAll();
    return false;
}

bool XT_login::CheckLoginEntries()
{
    if (!checkAccountSet())
        return false;

    const std::optional<QDate> date = readTypedDate(CzrqText->text());
    if (!date) {
        ShowMsg(invalidDateMessage(QDate::currentDate()), MsgOk, IconStop);
        CzrqText->setFocus();
        return false;
    }
    CzrqText->setText(loginDateText(*date));

    // A date no period holds would leave the login without a period and
    // every document refused: the operator learns that the year is missing.
    if (const QString outside = dateOutsideCalendarMessage(calendar_, *date); !outside.isEmpty()) {
        ShowMsg(outside, MsgOk, IconStop);
        CzrqText->setFocus();
        return false;
    }

    if (KjyearCombo->currentIndex() < 0 || date->year() != KjyearCombo->currentText().trimmed().toInt()) {
        ShowMsg(QStringLiteral("所选操作日期与会计年度不一致!"), MsgOk, IconStop);
        CzrqText->setFocus();
        return false;
    }

    // The operator the lookup found, by his code as stored (a code may hold a
    // "-", so it is not cut out of the box's text again).
    std::optional<OperatorRow> op;
    try {
        op = operatorByCode(workConnection(), foundOperator_.code);
    } catch (const DbError &e) {
        ShowMsg(connectionFailureMessage(e, kConnectFailed), MsgOk, IconStop);
        return false;
    }
    if (!op) {
        ShowMsg(QStringLiteral("无此操作员!"), MsgOk, IconStop);
        CzyCombo->setFocus();
        return false;
    }
    foundOperator_ = *op;
    if (!passwordFits(MmText))
        return false;

    PasswordCheck password = PasswordCheck::Refused;
    int wait = 0;
    try {
        password = CheckLoginPassword(workConnection(), op->code, MmText->text(), &wait);
    } catch (const DbError &e) {
        ShowMsg(connectionFailureMessage(e, kConnectFailed), MsgOk, IconStop);
        return false;
    }
    if (password != PasswordCheck::Matches) {
        ShowMsg(password == PasswordCheck::TooEarly ? passwordWaitMessage(wait) : QStringLiteral("操作员密码录入错误!"),
                MsgOk, IconStop);
        MmText->setFocus();
        return false;
    }
    return true;
}

void XT_login::QdCommand_Click()
{
    if (!QdCommand->isEnabled() || CzyCombo->currentText().trimmed().isEmpty())
        return;
    if (!checkAccountSet())
        return;
    if (!lookUpOperator())
        return;
    if (!CheckLoginEntries())
        return;
    acceptLogin(foundOperator_);
}

bool XT_login::pendingIsCurrentSet() const
{
    Connection &data = session().DataConnect();
    return data.isOpen() && sameDatabase(data.params(), session().env.PendingConnect().params());
}

void XT_login::acceptLogin(const OperatorRow &op)
{
    Session &s = session();
    const bool switching = onPending_ && !pendingIsCurrentSet();
    // Windows still working on the old account set must close before its
    // connection goes; one that refuses stops the login with nothing changed.
    if (switching && beforeAccountSetSwitch && !beforeAccountSetSwitch())
        return;

    if (onPending_) {
        if (switching)
            s.env.acceptPending();
        else
            s.env.PendingConnect().close();
        onPending_ = false;
        s.params = pendingParams_;
        applyNumberPrecisions(s.params);
    }

    acceptedOperator_ = op;
    s.ctx.Str_OperatorCode = op.code;
    QdCheck->setChecked(true);
    hide();
    clientFile_.write(ServerText->text(), ZtCombo->currentText());
    CtdrCheck->setChecked(true);
    GgszCommand->setEnabled(false);
    if (onLoginAccepted)
        onLoginAccepted();
}

void XT_login::QxCommand_Click()
{
    if (CtdrCheck->isChecked()) {
        hide();
        return;
    }
    unload();
}

void XT_login::unload()
{
    unloaded_ = true;
    Timer1->stop();
    hide();
    if (onUnload)
        onUnload();
    else
        QCoreApplication::quit();
}

void XT_login::showForRelogin()
{
    show();
    raise();
    activateWindow();
}

void XT_login::PickLoginDate()
{
    Session &s = session();
    const QString picked = pickDate(CzrqText->text().trimmed(), s.ctx.Dat_BusinessDate, this).trimmed();
    if (!picked.isEmpty())
        CzrqText->setText(picked);
    CzrqText->setFocus();
}

// ---- password change -------------------------------------------------------------

void XT_login::XgmaCommand_Click()
{
    if (CzyCombo->currentText().trimmed().isEmpty())
        return;
    if (!checkAccountSet())
        return;
    if (!lookUpOperator())
        return;
    passwordOperatorCode_ = foundOperator_.code;
    setTab(LoginTab, false);
    setTab(PasswordTab, true);
    StTab->setCurrentIndex(PasswordTab);
    LrText[0]->setText(MmText->text().trimmed());
    LrText[1]->clear();
    LrText[2]->clear();
    LrText[0]->setFocus();
}

void XT_login::MmqdCommand_Click()
{
    for (QLineEdit *box : LrText)
        if (!passwordFits(box))
            return;
    const PasswordChangeOutcome out =
        changeOperatorPassword(workConnection(), passwordOperatorCode_, LrText[0]->text(), LrText[1]->text(),
                               LrText[2]->text(), QDate::currentDate());
    if (!out.stored) {
        ShowMsg(out.message, MsgOk, out.icon);
        if (out.focus == PasswordChangeOutcome::OldPassword)
            LrText[0]->setFocus();
        else if (out.focus == PasswordChangeOutcome::NewPassword)
            LrText[1]->setFocus();
        return;
    }
    MmText->setText(out.newPassword);
    ShowMsg(out.message, MsgOk, out.icon);
    showTab(LoginTab);
}

void XT_login::MmqxCommand_Click()
{
    showTab(LoginTab);
}

// ---- window ------------------------------------------------------------------------

void XT_login::reject()
{
    // No control box and no cancel key: only the buttons leave the window.
}

void XT_login::closeEvent(QCloseEvent *event)
{
    if (unloaded_ || (Session::hasCurrent() && session().Bl_SystemExit)) {
        event->accept();
        return;
    }
    // Closing by the window manager counts as Cancel.
    event->ignore();
    QxCommand_Click();
}

void XT_login::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

bool XT_login::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CzrqText && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        runGuarded([this] { PickLoginDate(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ly
