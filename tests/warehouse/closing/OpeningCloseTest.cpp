#include "warehouse/closing/OpeningFixture.h"

#include "db/Connection.h"
#include "templates/WarehouseBatchActionWindow.h"
#include "warehouse/closing/KF_FrmStartEnd.h"
#include "warehouse/closing/OpeningProcedures.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using ly::Connection;

namespace {

const QString kCloseFailed = QStringLiteral("结帐失败,系统恢复到初始状态!\n");

QString judge(Connection &c, const char *warehouse, const char *op = "001")
{
    try {
        c.callProc(QStringLiteral("KF_SP_JudgeStart"), {QString::fromLatin1(warehouse), QString::fromLatin1(op)});
        return QStringLiteral("ok");
    } catch (const ly::DbError &e) {
        return e.message();
    }
}

} // namespace

class DbOpeningClose : public OpeningDbTest {};

// The close tab offers the operator's open warehouses, the undo tab his
// closed ones; a run moves the flag both ways and each tab follows.
TEST_F(DbOpeningClose, ClosesAndUndoesInOneRunAndTheTabsFollow)
{
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("03")}, {QStringLiteral("WhName"), QStringLiteral("外协库")}});
    EXPECT_EQ(listed(1), QStringList({"01", "02"})); // 03 is not his
    EXPECT_EQ(listed(0), QStringList());

    EXPECT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    EXPECT_EQ(flags(), "01=1 02=1 03=0");
    EXPECT_EQ(listed(1), QStringList());
    EXPECT_EQ(listed(0), QStringList({"01", "02"}));
    // Another's closed warehouse is not his to undo either.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '03'"));
    EXPECT_EQ(listed(0), QStringList({"01", "02"}));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE WhCode = '03'"));

    EXPECT_EQ(run(0, {"02"}), QStringLiteral("恢复结帐成功!"));
    EXPECT_EQ(flags(), "01=1 02=0 03=0");
    EXPECT_EQ(listed(1), QStringList({"02"}));
    EXPECT_EQ(listed(0), QStringList({"01"}));

    // A stale list: the state moved since it was read.
    EXPECT_EQ(run(1, {"01"}), kCloseFailed + QStringLiteral("仓库01的期初已经结帐!"));
    EXPECT_EQ(run(0, {"02"}), QStringLiteral("恢复结帐失败,系统恢复到初始状态!\n仓库02的期初尚未结帐!"));
    EXPECT_EQ(flags(), "01=1 02=0 03=0");
}

// A close refuses a warehouse whose opening lines lack what the options ask;
// the warehouses of the same run closed before it stay open.
TEST_F(DbOpeningClose, IncompleteOpeningLinesRefuseTheWholeRun)
{
    struct Case {
        const char *name;
        OpeningLine line;
        const char *warehouse;
        int batchOption, areaOption;
        const char *refusal; // nullptr: closes
    };
    const Case cases[] = {
        {"batch missing", {"M2", "5", "A1", ""}, "01", 1, 1, "期初单据QC1中物料M2没有批号,不能期初结帐!"},
        {"area missing in an area warehouse", {"M1", "5", "", ""}, "01", 1, 1, "期初单据QC1中物料M1没有货区,不能期初结帐!"},
        {"no area where none is kept", {"M1", "5", "", ""}, "02", 1, 1, nullptr},
        {"batch option off", {"M2", "5", "A1", ""}, "01", 0, 1, nullptr},
        {"area option off", {"M1", "5", "", ""}, "01", 1, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(QStringLiteral("DELETE FROM Kf_StartSub"));
        conn().execute(QStringLiteral("DELETE FROM Kf_StartMain"));
        conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
        setOption("KF_Batch", c.batchOption);
        setOption("KF_Area", c.areaOption);
        openingBill(1, c.warehouse, {c.line});
        // The other warehouse first, in the same run.
        const QString other = QString::fromLatin1(c.warehouse) == u"01" ? QStringLiteral("02") : QStringLiteral("01");
        const QStringList both = other < QString::fromLatin1(c.warehouse)
                                     ? QStringList{other, QString::fromLatin1(c.warehouse)}
                                     : QStringList{QString::fromLatin1(c.warehouse), other};
        if (c.refusal) {
            EXPECT_EQ(run(1, both), kCloseFailed + QString::fromUtf8(c.refusal));
            EXPECT_EQ(flags(), "01=0 02=0");
        } else {
            EXPECT_EQ(run(1, both), QStringLiteral("结帐成功!"));
            EXPECT_EQ(flags(), "01=1 02=1");
        }
    }
}

// Nothing chosen asks first and begins nothing; the progress counts every
// entry, chosen or not, and only the chosen ones are closed.
TEST_F(DbOpeningClose, RunsOnlyTheChosenAndCountsEveryEntry)
{
    const ly::WarehouseBatchActionDesign d = ly::KF_FrmStartEnd::description();
    const auto statements = conn().statementCount();
    EXPECT_EQ(ly::runWarehouseBatch(conn(), session_.ctx, d, 0, {{"01", false}, {"02", false}}).message,
              QStringLiteral("您没有选仓库,请先选择!"));
    EXPECT_EQ(ly::runWarehouseBatch(conn(), session_.ctx, d, 0, {}).message, QStringLiteral("您没有选仓库,请先选择!"));
    EXPECT_EQ(conn().statementCount(), statements);

    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("03")}, {QStringLiteral("WhName"), QStringLiteral("外协库")}});
    QStringList shown;
    const ly::BillOutcome o = ly::runWarehouseBatch(conn(), session_.ctx, d, 0, {{"01", false}, {"02", false}, {"03", true}},
                                                    [&](int done, int total) {
                                                        shown << ly::warehouseRunProgressText(done, total);
                                                    });
    EXPECT_EQ(o.message, QStringLiteral("结帐成功!"));
    EXPECT_EQ(shown, QStringList({"已完成33%", "已完成66%", "已完成100%"}));
    EXPECT_EQ(flags(), "01=0 02=0 03=1");
}

// Whether a warehouse still takes opening entries, by the procedure the
// opening stock window asks.
TEST_F(DbOpeningClose, JudgeStartRefusesClosedForeignAndCompleted)
{
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("03")}, {QStringLiteral("WhName"), QStringLiteral("外协库")}});
    ASSERT_EQ(run(1, {"02"}), QStringLiteral("结帐成功!"));
    EXPECT_EQ(judge(conn(), "01"), "ok");
    EXPECT_EQ(judge(conn(), " 01 "), "ok"); // codes are trimmed
    EXPECT_EQ(judge(conn(), "02"), QStringLiteral("该仓库期初数据已经结帐,不允许进行期初数据录入操作!"));
    EXPECT_EQ(judge(conn(), "03"), QStringLiteral("您没有仓库03的操作权限!"));
    EXPECT_EQ(judge(conn(), "09"), QStringLiteral("仓库09不存在!"));
    // Without an operator argument the logged-in one counts.
    EXPECT_THROW(conn().callProc(QStringLiteral("KF_SP_JudgeStart"), {QStringLiteral("03")}), ly::OpeningRefusal);
    setOption("KFInit", 1);
    EXPECT_EQ(judge(conn(), "01"), QStringLiteral("系统已经完成初始化操作,不允许进行期初数据录入操作!"));
}

// The window: entries keep their code beside the text, the select-all button
// alternates, a tab change lists afresh with the button reset, a run closes
// what is chosen and lists again.
TEST_F(DbOpeningClose, WindowChoosesByCodeAndResetsOnTabChange)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET WhName = ? WHERE WhCode = '02'"), {QStringLiteral("备品库  ")});
    ly::KF_FrmStartEnd w;
    ASSERT_EQ(w.Lst_Check->count(), 2);
    EXPECT_EQ(w.Lst_Check->item(1)->text(), QStringLiteral("02-备品库"));
    EXPECT_EQ(w.entryCode(0, 1), QStringLiteral("02"));

    w.QdAll->click();
    EXPECT_EQ(w.QdAll->text(), QStringLiteral("全消"));
    EXPECT_TRUE(w.Lst_Check->item(0)->isSelected() && w.Lst_Check->item(1)->isSelected());
    w.QdAll->click();
    EXPECT_EQ(w.QdAll->text(), QStringLiteral("全选"));
    EXPECT_FALSE(w.anyChosen(0));

    ui->answer(ly::ResultOk);
    w.QdOk->click();
    ASSERT_FALSE(ui->messages().isEmpty());
    EXPECT_EQ(ui->messages().last().text, QStringLiteral("您没有选仓库,请先选择!"));

    w.Lst_Check->item(1)->setSelected(true);
    ui->answer(ly::ResultOk);
    w.QdOk->click();
    EXPECT_EQ(ui->messages().last().text, QStringLiteral("结帐成功!"));
    EXPECT_EQ(flags(), "01=0 02=1");
    ASSERT_EQ(w.Lst_Check->count(), 1);
    EXPECT_FALSE(w.PB->isVisible());

    w.QdAll->click(); // 全消 now
    w.showTab(1);
    EXPECT_EQ(w.QdAllU->text(), QStringLiteral("全选"));
    ASSERT_EQ(w.Lst_Uncheck->count(), 1);
    EXPECT_EQ(w.entryCode(1, 0), QStringLiteral("02"));
    w.showTab(0);
    EXPECT_EQ(w.QdAll->text(), QStringLiteral("全选"));
    EXPECT_FALSE(w.anyChosen(0));
}
