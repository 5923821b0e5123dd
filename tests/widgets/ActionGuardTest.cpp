#include "widgets/ActionGuard.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

const QString kGeneral = QStringLiteral("操作过程中出现错误，数据已恢复到操作前的状态!");

// What the program writes to its diagnostic output while it lives.
class LoggedLines {
public:
    LoggedLines() : previous_(qInstallMessageHandler(&LoggedLines::take)) { current_ = this; }
    ~LoggedLines()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    const QStringList &lines() const { return lines_; }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (current_)
            current_->lines_ << text;
    }
    static inline LoggedLines *current_ = nullptr;
    QtMessageHandler previous_;
    QStringList lines_;
};

} // namespace

// Whatever a window action throws, the operator reads it in a message of the
// program's own words, the failure's own text going to the log, and the
// window goes on working.
TEST(ActionGuard, AFailingActionShowsItsMessageAndTheWindowGoesOn)
{
    ScriptedResponder ui;
    const LoggedLines log;
    QPushButton button;
    std::function<void()> fault;
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([&] {
                         ++runs;
                         if (fault)
                             fault();
                     }));
    const struct {
        std::function<void()> fault;
        QString message;
        const char *logged; // what the log holds of it
    } cases[] = {
        {[] { RecordSet().value(u"Qty"); }, kGeneral, "no column Qty in the result"},
        {[] { (void)(Decimal::fromString(u"99999999999999999999") * Decimal::fromString(u"99999999999999999999")); },
         kGeneral, "decimal overflow"},
        {[] { throw DbError(DbError::ConnectionLost, QStringLiteral("server closed the connection")); },
         QStringLiteral("帐套数据库连接失败!"), "server closed the connection"},
        {[] { throw DbError(DbError::Busy, QStringLiteral("deadlock detected")); },
         QStringLiteral("其他用户正在使用这些数据，请稍后再试!"), "deadlock detected"},
        {[] { throw DbError::connectionLimit(QStringLiteral("FATAL: too many connections"), QStringLiteral("too many connections for role \"ws\"")); },
         QStringLiteral("数据服务器连接数已满,请稍后再试或请系统管理员加大连接数!\ntoo many connections for role \"ws\""),
         "FATAL: too many connections"},
        // The server's first line, without the key's values it repeats below.
        {[] { throw DbError(DbError::Duplicate, QStringLiteral("duplicate key value\nDETAIL: Key (code)=(C001) already exists.")); },
         kGeneral, "duplicate: duplicate key value"},
        {[] { throw 42; }, kGeneral, "(unknown exception)"},
    };
    for (const auto &c : cases) {
        fault = c.fault;
        ui.answer(ResultOk);
        const qsizetype logged = log.lines().size();
        button.click();
        ASSERT_FALSE(ui.messages().isEmpty());
        EXPECT_EQ(ui.messages().last().text, c.message);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_TRUE(log.lines().mid(logged).join(u'|').contains(QString::fromUtf8(c.logged)))
            << log.lines().mid(logged).join(u'|').toStdString();
    }
    EXPECT_FALSE(log.lines().join(u'|').contains(QStringLiteral("C001")));
    fault = nullptr;
    button.click();
    EXPECT_EQ(runs, int(std::size(cases)) + 1);
    EXPECT_EQ(ui.messages().size(), int(std::size(cases)));
}

// A window's own failure message, a member slot, a slot taking fewer arguments
// than its signal, and an exception that reaches the event loop.
TEST(ActionGuard, OwnMessagesMemberSlotsAndTheEventLoopBackstop)
{
    ScriptedResponder ui;
    struct Window : QComboBox {
        int index = -1;
        void pick(int i)
        {
            index = i;
            throw std::out_of_range("row");
        }
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("from an event handler");
            return QComboBox::event(e);
        }
    } w;
    w.addItems({QStringLiteral("a"), QStringLiteral("b")});
    QObject::connect(&w, &QComboBox::currentIndexChanged, &w, guarded(&w, &Window::pick));
    ui.answer(ResultOk);
    w.setCurrentIndex(1);
    EXPECT_EQ(w.index, 1);
    EXPECT_EQ(ui.texts().last(), kGeneral);

    const QString save = QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!");
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { throw std::out_of_range("x"); }, save));
    ui.answer(ResultOk, 2);
    button.click();
    EXPECT_EQ(ui.texts().last(), save);
    EXPECT_FALSE(runGuarded([] { throw std::logic_error("y"); }, save));
    EXPECT_TRUE(runGuarded([] {}));

    // A document's writing action tells the documents' shared failures by
    // their own texts, anything else by its own message.
    const struct {
        std::function<void()> fault;
        const char *message;
    } document[] = {
        {[] { throw DbError(DbError::Busy, QStringLiteral("lock timeout")); }, "其他用户正在处理该单据,请稍后再试!"},
        {[] { throw DbError(DbError::Conflict, QStringLiteral("RowVer")); }, "该单据已被其他用户修改,请重新打开!"},
        {[] { throw DbError(DbError::ConnectionLost, QStringLiteral("gone")); }, "帐套数据库连接失败!"},
        {[] { throw DbError::connectionLimit(QStringLiteral("FATAL"), QStringLiteral("sorry, too many clients already")); },
         "数据服务器连接数已满,请稍后再试或请系统管理员加大连接数!\nsorry, too many clients already"},
        {[] { throw std::out_of_range("x"); }, "存盘过程中出现未知错误,程序自动恢复保存前状态!"},
    };
    for (const auto &c : document) {
        ui.answer(ResultOk);
        EXPECT_FALSE(runGuardedDocumentAction(c.fault, save));
        EXPECT_EQ(ui.texts().last(), QString::fromUtf8(c.message));
    }

    // The test program runs under GuardedApplication, as the program does.
    ASSERT_NE(dynamic_cast<GuardedApplication *>(QCoreApplication::instance()), nullptr);
    ui.answer(ResultOk);
    QEvent user(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&w, &user));
    EXPECT_EQ(ui.texts().last(), kGeneral);
    EXPECT_TRUE(w.isEnabled()); // still a working window
}

// No half-done write: what the action wrote is rolled back, whether it used a
// Transaction guard or began by hand; levels open before it stay open.
class DbActionGuard : public DbSessionTest {
protected:
    int currencies()
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_ForeignCurrency WHERE ForeignCurrCode LIKE 'T%'")).toInt();
    }
    static void addCurrency(const QString &code)
    {
        Session::current().DataConnect().execute(
            QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName) VALUES (?, ?)"), {code, code});
    }
};

// What a record window tells of a failed write, by the failure's kind: a
// figure its column cannot hold as every figure check tells it.
TEST(ActionGuard, ARecordWindowTellsAFailedWriteByItsKind)
{
    const struct {
        DbError::Kind kind;
        const char *told;
    } cases[] = {
        {DbError::OutOfRange, "录入数据超出允许范围!"},
        {DbError::Busy, "其他用户正在使用这些数据，请稍后再试!"},
        {DbError::Duplicate, "存盘过程中出现错误,程序自动恢复保存前状态!"},
        {DbError::Other, "存盘过程中出现错误,程序自动恢复保存前状态!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordSaveFailureMessage(DbError(c.kind, QStringLiteral("x"))), QString::fromUtf8(c.told))
            << DbError::kindName(c.kind);
}

TEST_F(DbActionGuard, AFailedActionLeavesNoHalfDoneWrite)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 3);
    Connection &c = session_.DataConnect();
    EXPECT_FALSE(runGuarded([&] {
        Transaction t(c);
        addCurrency(QStringLiteral("T1"));
        RecordSet().toInt64(u"Id");
        t.commit();
    }));
    EXPECT_FALSE(runGuarded([&] {
        c.beginTrans();
        addCurrency(QStringLiteral("T2"));
        c.beginTrans();
        throw std::runtime_error("left open");
    }));
    EXPECT_EQ(c.transDepth(), 0);
    EXPECT_EQ(currencies(), 0);

    c.beginTrans();
    addCurrency(QStringLiteral("T3"));
    EXPECT_FALSE(runGuarded([&] {
        Transaction t(c);
        addCurrency(QStringLiteral("T4"));
        throw std::runtime_error("inner");
    }));
    EXPECT_EQ(c.transDepth(), 1);
    c.commitTrans();
    EXPECT_EQ(currencies(), 1);
    EXPECT_EQ(ui.messages().size(), 3);
}
