#include "sales/deliveries/RoadLadingFixture.h"

#include "app/Dispatcher.h"
#include "sales/deliveries/RoadLadingList.h"
#include "sales/deliveries/RoadLadingWindow.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ly;

namespace {

std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

using Q = Tr_Roadlad_listQuery;

} // namespace

// Ladings saved through their store, listed through the real list and its
// query dialog from the desktop; the lading window is the real one, shown
// modally through the scripted seam.
class DbRoadLadingList : public RoadLadingSessionTest {
protected:
    void SetUp() override
    {
        RoadLadingSessionTest::SetUp();
        useWindows([](WindowRegistry &r) {
            registerRoadLadingListWindows(r);
            registerRoadLadingWindow(r);
        });
    }
    void TearDown() override
    {
        if (list_)
            list_->close();
        RoadLadingSessionTest::TearDown();
    }
    // The list from the desktop with the dialog's OK after `entries`.
    Tr_Roadlad_list *dispatchList(const std::function<void(Q &)> &entries = {})
    {
        ui->onDialog([entries](QDialog &d) {
            auto &q = dynamic_cast<Q &>(d);
            if (entries)
                entries(q);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Tr_Roadlad_list")), DispatchOutcome::Done);
        list_ = registry_.existing<Tr_Roadlad_list>(QStringLiteral("Tr_Roadlad_list"));
        if (list_) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
        }
        return list_;
    }
    // 查询 again with the dialog as `entries` leave it.
    void query(const std::function<void(Q &)> &entries)
    {
        ui->onDialog([entries](QDialog &d) {
            auto &q = static_cast<Q &>(d);
            entries(q);
            q.QdCommand->click();
            return d.result();
        });
        list_->action(QStringLiteral("cx"))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    }
    QStringList column(const QString &key)
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    void selectRowOf(long long id)
    {
        const int row = list_->CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, 0);
        list_->CxbbGrid->setRow(row);
    }
    // Saved with the number given (the numbering's counter then stays where it was).
    long long ladingNumbered(const char *number, RoadLadingDraft d)
    {
        const long long id = saved(d);
        conn().execute(QStringLiteral("UPDATE Tr_roadlading SET roadladingnum = ? WHERE roadladingId = ?"),
                       {QString::fromLatin1(number), id});
        return id;
    }

    QPointer<Tr_Roadlad_list> list_;
};

// Every lading with the dialog left empty, by send date and number, each
// column from the view; no return date is an empty cell. Then each condition
// of the dialog on its own: names typed into the coded fields compare the
// code their check found, the material its code, the number a prefix, dates
// as dates, the audit state by the auditor.
TEST_F(DbRoadLadingList, ListsLadingsAndFiltersByEachCondition)
{
    RoadLadingDraft x = lading("2024-04-10", "2024-04-12");
    x.sourceCode = QStringLiteral("S02");
    x.carrierCode = QStringLiteral("02");
    x.materialCode = QStringLiteral("M02");
    x.quantity = QStringLiteral("2.5");
    x.remark = QStringLiteral("急");
    const long long b = ladingNumbered("TD-B", x);
    const long long a = ladingNumbered("TD-A", lading("2024-04-10"));
    const long long c = ladingNumbered("XD-C", lading("2024-04-01", "2024-04-20"));
    ASSERT_TRUE(RoadLadingStore(conn(), auditor()).audit(c).ok);

    Tr_Roadlad_list *list = dispatchList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("汽运提货单列表"));
    EXPECT_EQ(str(column(QStringLiteral("id"))), str({QString::number(c), QString::number(a), QString::number(b)}));
    EXPECT_EQ(str(column(QStringLiteral("001"))), "2024-04-01,2024-04-10,2024-04-10");
    EXPECT_EQ(str(column(QStringLiteral("002"))), "XD-C,TD-A,TD-B");
    EXPECT_EQ(str(column(QStringLiteral("003"))), "深圳艾睿,深圳艾睿,上海安富利");
    EXPECT_EQ(str(column(QStringLiteral("004"))), "LM358,LM358,LM358");
    EXPECT_EQ(str(column(QStringLiteral("005"))), "SOIC8,SOIC8,DIP8");
    EXPECT_EQ(str(column(QStringLiteral("006"))), "100,100,2.5");
    EXPECT_EQ(str(column(QStringLiteral("007"))), "顺丰速运,顺丰速运,德邦物流");
    EXPECT_EQ(str(column(QStringLiteral("008"))), "粤B12345,粤B12345,粤B12345");
    EXPECT_EQ(str(column(QStringLiteral("009"))), "王师傅,王师傅,王师傅");
    EXPECT_EQ(str(column(QStringLiteral("010"))), "2024-04-20,,2024-04-12");
    EXPECT_EQ(str(column(QStringLiteral("011"))), ",,急");
    EXPECT_EQ(str(column(QStringLiteral("012"))), "李调度,李调度,李调度");
    EXPECT_EQ(str(column(QStringLiteral("013"))), "张经理,,");

    struct Case {
        int field; // -1: none
        const char *typed;
        int audit;
        const char *numbers;
    } cases[] = {
        {Q::SendFrom, "2024-04-10", 0, "TD-A,TD-B"},
        {Q::SendTo, "2024-4-9", 0, "XD-C"},
        {Q::Number, "td", 0, "TD-A,TD-B"},
        {Q::Number, "TD-%", 0, ""},
        {Q::Source, "上海安富利", 0, "TD-B"},
        {Q::Source, "S01", 0, "XD-C,TD-A"},
        {Q::Material, "M02", 0, "TD-B"},
        {Q::Carrier, "顺丰速运", 0, "XD-C,TD-A"},
        {Q::ReturnFrom, "2024-04-13", 0, "XD-C"},
        {Q::ReturnTo, "2024-04-12", 0, "TD-B"},
        {-1, "", 1, "TD-A,TD-B"},
        {-1, "", 2, "XD-C"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        query([&k](Q &q) {
            QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
            if (k.field >= 0)
                q.LrText[k.field]->insert(QString::fromUtf8(k.typed));
            q.Opt_Check[k.audit]->setChecked(true);
        });
        EXPECT_EQ(str(column(QStringLiteral("002"))), k.numbers);
    }
    EXPECT_TRUE(ui->texts().isEmpty()) << str(ui->texts());

    // A supplier's code left behind in an emptied field filters nothing; a
    // name typed over the field's earlier one compares the new code.
    query([](Q &q) {
        QTest::mousePress(q.Cmd_Clear, Qt::LeftButton);
        q.LrText[Q::Source]->insert(QStringLiteral("上海安富利"));
    });
    EXPECT_EQ(str(column(QStringLiteral("002"))), "TD-B");
    query([](Q &q) {
        q.LrText[Q::Source]->selectAll();
        q.LrText[Q::Source]->insert(QStringLiteral("深圳艾睿"));
    });
    EXPECT_EQ(str(column(QStringLiteral("002"))), "XD-C,TD-A");
    query([](Q &q) { q.LrText[Q::Source]->setText(QString()); });
    EXPECT_EQ(str(column(QStringLiteral("002"))), "XD-C,TD-A,TD-B");
}

// Delete: an audited lading is refused and stays; one deleted by another
// user meanwhile is said so and leaves the grid; an unaudited one goes.
// Opening a lading another user deleted says so and keeps its row; opening
// one shows it in the lading window, which steps over the list's ladings
// only; a change there asks whether to refresh.
TEST_F(DbRoadLadingList, DeletesAndOpensLadings)
{
    const long long audited = ladingNumbered("TD-1", lading("2024-04-10"));
    const long long gone = ladingNumbered("TD-2", lading("2024-04-11"));
    const long long open = ladingNumbered("TD-3", lading("2024-04-12"));
    const long long other = ladingNumbered("TD-4", lading("2024-04-13"));
    const long long outside = ladingNumbered("XD-9", lading("2024-04-14"));
    ASSERT_TRUE(RoadLadingStore(conn(), auditor()).audit(audited).ok);
    Tr_Roadlad_list *list = dispatchList([](Q &q) { q.LrText[Q::Number]->insert(QStringLiteral("TD")); });
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(str(column(QStringLiteral("002"))), "TD-1,TD-2,TD-3,TD-4");

    selectRowOf(audited);
    ui->answer(ResultOk, 2);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该提货单已审核确认,不能删除!"));
    EXPECT_EQ(row(audited).recordCount(), 1);

    conn().execute(QStringLiteral("DELETE FROM Tr_roadlading WHERE roadladingId = ?"), {gone});
    selectRowOf(gone);
    ui->answer(ResultOk);
    list->action(QStringLiteral("Bill"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此提货单已被其他用户删除!"));
    EXPECT_EQ(str(column(QStringLiteral("002"))), "TD-1,TD-2,TD-3,TD-4");
    ui->answer(ResultOk, 2);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此提货单已被其他用户删除!"));
    EXPECT_EQ(str(column(QStringLiteral("002"))), "TD-1,TD-3,TD-4");

    // Opened: it shows the lading and steps over the list's ladings alone.
    selectRowOf(open);
    QStringList seen;
    ui->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<Tr_RoadLading &>(d);
        seen << QString::number(w.billId());
        for (const char *key : {"next", "next", "first", "next"}) {
            w.runToolbarAction(QString::fromLatin1(key));
            seen << QString::number(w.billId());
        }
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("shsh")); // a change the list is told of
        return int(QDialog::Accepted);
    });
    ui->answer(ResultOk); // refresh
    list->action(QStringLiteral("Bill"))->trigger();
    EXPECT_EQ(str(seen), str({QString::number(open), QString::number(other), QString::number(other),
                              QString::number(audited), QString::number(open)}));
    EXPECT_EQ(row(open).trimmed(u"Checker"), QStringLiteral("张经理"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("提货单发生变化,是否刷新提货单列表?"));
    EXPECT_EQ(row(outside).recordCount(), 1);

    selectRowOf(other);
    ui->answer(ResultOk);
    list->action(QStringLiteral("sc"))->trigger();
    EXPECT_EQ(row(other).recordCount(), 0);
    EXPECT_EQ(str(column(QStringLiteral("002"))), "TD-1,TD-3");
}
