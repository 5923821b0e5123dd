#include "templates/CodeTableTestSupport.h"

#include "basedata/Contacts.h"
#include "core/BusinessClock.h"
#include "sales/platform/CustomerEventDemo.h"
#include "sales/platform/CustomerEvents.h"
#include "sales/platform/Xs_SSGZ.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The default locale for one scope, restored after it.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(before_); }

private:
    const QLocale before_;
};

// As the program sets it at start.
const QLocale kProgramLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);

} // namespace

// The event entry on a test account set: two customers (one with two
// contacts, and a contact of a supplier under the same code), two event
// types, the business date fixed apart from the workstation's, and the
// program's locale.
class DbCustomerEvent : public DbCodeTableTest {
protected:
    const BusinessClock::Override clock_{QDate(2026, 12, 28)};
    const LocaleScope locale_{kProgramLocale};

    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Dat_BusinessDate = QDate(2026, 3, 9);
        for (const auto &[code, name] : {std::pair{"K1", "甲电子"}, std::pair{"K2", "乙科技"}})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", name}});
        for (const auto &[code, name] : {std::pair{"01", "客户拜访"}, std::pair{"02", "电话沟通"}})
            conn().insertRow(QStringLiteral("Gy_ShiJianLeiXing"), {{"ShiJianCode", code}, {"ShiJianName", name}});
        for (const auto &[kind, name] : {std::pair{OwnerKind::Customer, "张三"}, std::pair{OwnerKind::Customer, "李四"},
                                         std::pair{OwnerKind::Supplier, "王五"}}) {
            ContactFields f;
            f.linkmanName1 = QString::fromUtf8(name);
            f.xingbie = QStringLiteral("男");
            ASSERT_EQ(ContactBook::add(conn(), kind, QStringLiteral("K1"), f), ContactBook::Outcome::Saved);
        }
    }
    std::unique_ptr<Xs_SSGZ> openEntry(const EventEntryParams &p)
    {
        auto w = std::make_unique<Xs_SSGZ>();
        w->setWindowParams(p);
        w->show();
        return w;
    }
    std::unique_ptr<Xs_SSGZ> openNew(const char *code = "K1", const char *name = "甲电子")
    {
        return openEntry({.SheZhiCode = EventEntryMode::New,
                          .customerCode = QString::fromUtf8(code),
                          .customerName = QString::fromUtf8(name)});
    }
    // Saves and returns the one message it told (answered OK).
    QString save(Xs_SSGZ &w)
    {
        ui().answer(ResultOk);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        const QStringList told = newMessages();
        EXPECT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(ui().messages().last().title, "系统提示");
        return told.value(0);
    }
    int events() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Sjgz")).toInt(); }
};

// A new event starts on the workstation's date (not the login's business
// date) with the operator as recorder,
// stores its date as a date and its texts trimmed under an id of its own;
// changed later, it is found again by id and customer; one that another
// user deleted meanwhile is told so and nothing is written.
TEST_F(DbCustomerEvent, SaveChangeAndAVanishedEvent)
{
    auto w = openNew();
    EXPECT_EQ(w->windowTitle(), "事件跟踪");
    EXPECT_EQ(w->LrText[Xs_SSGZ::Date]->text(), "2026/12/28"); // the locale's short form
    EXPECT_EQ(w->LrText[Xs_SSGZ::Recorder]->text(), "测试员");
    EXPECT_FALSE(w->LrText[Xs_SSGZ::Customer]->isEnabled());
    EXPECT_FALSE(w->Ydcommand1[Xs_SSGZ::Customer]->isEnabled());
    EXPECT_TRUE(w->Ydcommand1[Xs_SSGZ::Contact]->isVisibleTo(w.get()));
    w->LrText[Xs_SSGZ::Date]->setText(QStringLiteral(" 2026/3/7 "));
    w->LrText[Xs_SSGZ::Type]->setValue(QStringLiteral("客户拜访"), QStringLiteral("01"));
    w->LrText[Xs_SSGZ::Start]->setText(QStringLiteral(" 9:30 "));
    w->LrText[Xs_SSGZ::Content]->setText(QStringLiteral("  介绍新品  "));
    EXPECT_EQ(save(*w), "事件添加成功！");
    EXPECT_TRUE(w->windowResult().saved);
    EXPECT_FALSE(w->isVisible());

    const RecordSet row = conn().query(QStringLiteral("SELECT * FROM Xs_Sjgz"));
    ASSERT_EQ(row.recordCount(), 1);
    const long long id = row.toInt64(u"ShiJianId");
    EXPECT_GT(id, 0);
    EXPECT_EQ(row.date(u"SJ_Date"), QDate(2026, 3, 7));
    EXPECT_EQ(row.text(u"ShiJianCode"), "01");
    EXPECT_EQ(row.text(u"KaiShiTime"), "9:30");
    EXPECT_EQ(row.text(u"ShiJianNeiRong"), "介绍新品");
    EXPECT_EQ(row.text(u"CusCode"), "K1");
    EXPECT_EQ(row.text(u"JianDangRen"), "测试员");

    auto e = openEntry({.SheZhiCode = EventEntryMode::Edit, .Lab_BiaoShi = id, .JL_CusCode = "K1"});
    EXPECT_EQ(e->LrText[Xs_SSGZ::Date]->text(), "2026-03-07");
    EXPECT_EQ(e->LrText[Xs_SSGZ::Type]->text(), "客户拜访");
    EXPECT_EQ(e->LrText[Xs_SSGZ::Type]->tag(), "01");
    EXPECT_EQ(e->LrText[Xs_SSGZ::Customer]->text(), "甲电子");
    EXPECT_EQ(e->LrText[Xs_SSGZ::Customer]->tag(), "K1");
    e->LrText[Xs_SSGZ::Type]->setValue(QStringLiteral("电话沟通"), QStringLiteral("02"));
    e->LrText[Xs_SSGZ::Content]->setText(QStringLiteral("电话确认交期"));
    EXPECT_EQ(save(*e), "事件修改成功！");
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ShiJianNeiRong FROM Xs_Sjgz WHERE ShiJianId = ?"), {id}).toString(),
              "电话确认交期");
    EXPECT_EQ(events(), 1);

    // The id of the event under another customer names no event.
    auto other = openEntry({.SheZhiCode = EventEntryMode::View, .Lab_BiaoShi = id, .JL_CusCode = "K2"});
    EXPECT_EQ(other->LrText[Xs_SSGZ::Content]->text(), "");
    EXPECT_FALSE(other->Command1->isEnabled());

    auto stale = openEntry({.SheZhiCode = EventEntryMode::Edit, .Lab_BiaoShi = id, .JL_CusCode = "K1"});
    openSecond()->execute(QStringLiteral("DELETE FROM Xs_Sjgz WHERE ShiJianId = ?"), {id});
    stale->LrText[Xs_SSGZ::Content]->setText(QStringLiteral("改了"));
    EXPECT_EQ(save(*stale), "该记录已经被其他人删除,请刷新当前数据!");
    EXPECT_TRUE(stale->isVisible());
    EXPECT_FALSE(stale->windowResult().saved);
    EXPECT_EQ(events(), 0);
}

// Ids are 64-bit: an event whose id passes 32 bits loads and changes.
TEST_F(DbCustomerEvent, AnIdBeyond32Bits)
{
    conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = ? WHERE BillCode = '2801'"), {5000000000LL});
    auto w = openNew("K2", "乙科技");
    EXPECT_EQ(save(*w), "事件添加成功！");
    const long long id = conn().scalar(QStringLiteral("SELECT ShiJianId FROM Xs_Sjgz")).toLongLong();
    EXPECT_GT(id, 4294967296LL);
    auto e = openEntry({.SheZhiCode = EventEntryMode::Edit, .Lab_BiaoShi = id, .JL_CusCode = "K2"});
    EXPECT_EQ(e->LrText[Xs_SSGZ::Customer]->text(), "乙科技");
    EXPECT_EQ(save(*e), "事件修改成功！");
}

// A new event's date is proposed in the locale's short form when the save
// reads that form back as the same day, else as yyyy-MM-dd; saved as it
// stands, each stores the workstation's day.
TEST_F(DbCustomerEvent, TheProposedDateSavesAsTheWorkstationsDay)
{
    const struct {
        QLocale locale;
        const char *proposed;
    } cases[] = {
        {kProgramLocale, "2026/12/28"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2026-12-28"}, // 12/28/26: the year last
        {QLocale::c(), "2026-12-28"},                                     // 28 Dec 2026: a month name
    };
    for (const auto &c : cases) {
        const LocaleScope locale(c.locale);
        auto w = openNew();
        EXPECT_EQ(w->LrText[Xs_SSGZ::Date]->text(), c.proposed) << c.locale.name().toStdString();
        EXPECT_EQ(save(*w), "事件添加成功！");
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Sjgz WHERE SJ_Date = ?"), {QDate(2026, 12, 28)})
                  .toInt(),
              int(std::size(cases)));
}

// The entry's refusals in their order; an empty type is no type.
TEST_F(DbCustomerEvent, Refusals)
{
    const struct {
        const char *customerCode, *customerName, *date, *message;
    } cases[] = {
        {"", "", "2026-03-09", "此客户不存在!"},
        {"", "甲电子", "2026-03-09", "此客户不存在!"},     // a name alone is no customer
        {"K9", "甲电子", "2026-03-09", "此客户不存在!"},   // the code decides, not the name
        {"K1", "甲电子", "2026-13-01", "日期格式不对!"},
        {"K1", "甲电子", "2026-02-30", "日期格式不对!"},
        {"K1", "甲电子", "", "日期格式不对!"},
        {"K1", "甲电子", "1900-01-01", "日期格式不对!"}, // a date no date column holds as one
        {"K9", "甲电子", "abc", "此客户不存在!"},          // the customer is checked first
        {"K1", "乙科技", "2026-3-1", "事件添加成功！"},     // the code is stored, whatever name shows
    };
    for (const auto &c : cases) {
        auto w = openNew(c.customerCode, c.customerName);
        w->LrText[Xs_SSGZ::Date]->setText(QString::fromUtf8(c.date));
        EXPECT_EQ(save(*w), QString::fromUtf8(c.message)) << c.customerCode << " " << c.date;
        EXPECT_EQ(ui().messages().last().icon, IconNone);
    }
    EXPECT_EQ(events(), 1);
    const RecordSet row = conn().query(QStringLiteral("SELECT CusCode, ShiJianCode FROM Xs_Sjgz"));
    EXPECT_EQ(row.text(u"CusCode"), "K1");
    EXPECT_TRUE(row.isNull(u"ShiJianCode"));

    // A type that no longer exists fails the insert, which is rolled back.
    auto w = openNew();
    w->LrText[Xs_SSGZ::Type]->setValue(QStringLiteral("旧类型"), QStringLiteral("99"));
    EXPECT_EQ(save(*w), "事件添加失败！");
    EXPECT_EQ(ui().messages().last().icon, IconStop);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(events(), 1);
}

// The contact lookup waits for a customer and then lists that customer's
// contacts only.
TEST_F(DbCustomerEvent, ContactLookupIsTheCustomersOwn)
{
    auto none = openNew("", "");
    ui().answer(ResultOk);
    QTest::mouseClick(none->Ydcommand1[Xs_SSGZ::Contact], Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{"请先选择客户!"});
    EXPECT_TRUE(ui().dialogs().isEmpty());

    auto w = openNew();
    QStringList listed;
    ui().onDialog([&listed](QDialog &d) {
        auto &lookup = static_cast<LookupDialogBase &>(d);
        const Grid &g = *lookup.CzxsGrid;
        const int col = lookup.gridLayout().ColOf(u"001");
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            listed << g.TextMatrix(r, col);
        lookup.CzxsGrid->setRow(g.Rows() - 1);
        QTest::mouseClick(lookup.QdCommand, Qt::LeftButton);
        return d.result();
    });
    QTest::mouseClick(w->Ydcommand1[Xs_SSGZ::Contact], Qt::LeftButton);
    EXPECT_EQ(listed, (QStringList{"张三", "李四"}));
    EXPECT_EQ(w->LrText[Xs_SSGZ::Contact]->text(), "李四");
}

// The demo gives the event types and the events of the demo customers on
// file, once.
TEST_F(DbCustomerEvent, DemoEvents)
{
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C001"}, {"CusName", "华强电子"}});
    conn().execute(QStringLiteral("DELETE FROM Gy_ShiJianLeiXing"));
    for (int run = 0; run < 2; ++run)
        addCustomerEventDemoData(conn(), QStringLiteral("销售员"), QDate(2026, 3, 9));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_ShiJianLeiXing")).toInt(), 4);
    const RecordSet rows = conn().query(
        QStringLiteral("SELECT SJ_Date, ShiJianName, CusName, JianDangRen FROM Gy_V_ShiJianLeiXing ORDER BY SJ_Date"));
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.date(u"SJ_Date"), QDate(2026, 3, 4));
    EXPECT_EQ(rows.text(u"ShiJianName"), "客户拜访");
    EXPECT_EQ(rows.text(u"CusName"), "华强电子");
    EXPECT_EQ(rows.text(u"JianDangRen"), "销售员");
}

// A type typed by name finds its code; an unknown one is refused and
// nothing is written.
TEST_F(DbCustomerEvent, TypedEventType)
{
    auto w = openNew();
    type(w->LrText[Xs_SSGZ::Type], QStringLiteral("无此类型"));
    ui().answer(ResultOk);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_EQ(newMessages(), QStringList{"此事件类型不存在!"});
    EXPECT_EQ(events(), 0);
    type(w->LrText[Xs_SSGZ::Type], QStringLiteral("电话沟通"));
    EXPECT_EQ(save(*w), "事件添加成功！");
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ShiJianCode FROM Xs_Sjgz")).toString(), "02");
}

// A change waiting on a row another workstation holds, or losing its
// connection, says what every state action says; nothing is changed.
TEST_F(DbCustomerEvent, ChangeFailuresTellTheSharedMessages)
{
    const CustomerEventEntry entry{.dateText = "2026-03-09", .customerCode = "K1", .content = "初稿"};
    const CustomerEventOutcome added = CustomerEventStore::add(conn(), entry);
    ASSERT_TRUE(added) << added.message.toStdString();
    CustomerEventEntry changed = entry;
    changed.content = QStringLiteral("改稿");
    const auto waiting = openImpatient();
    {
        const auto holder = openSecond();
        Transaction hold(*holder);
        holder->execute(QStringLiteral("UPDATE Xs_Sjgz SET Tel = Tel WHERE ShiJianId = ?"), {added.id});
        const CustomerEventOutcome o = CustomerEventStore::change(*waiting, added.id, "K1", changed);
        EXPECT_EQ(o.kind, CustomerEventOutcome::Failed);
        EXPECT_EQ(o.message, "其他用户正在处理该单据,请稍后再试!");
    }
    if (isPostgres()) {
        loseConnection(*waiting);
        EXPECT_EQ(CustomerEventStore::change(*waiting, added.id, "K1", changed).message, "帐套数据库连接失败!");
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ShiJianNeiRong FROM Xs_Sjgz")).toString(), "初稿");
}
