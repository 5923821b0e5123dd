#include "warehouse/no-source/NoSourceFixture.h"

#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "support/Waiting.h"
#include "templates/CodeTableTestSupport.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/settings/KF_FrmArea.h"

#include <future>

using namespace ly;

namespace {

const QString kConfirm = QStringLiteral("请确认是否删除当前记录?");
const QString kInUse = QStringLiteral("该货区已经被使用,不能删除!");
const QString kAreaGone = QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!");

} // namespace

// The area window and the other receipt's window on the documents' account
// set (warehouse 01 with areas A1 and A2, stock of M1 in A1 only), operator
// 001 allowed both warehouses. The session waits for a lock as long as a
// loaded machine may need.
class DbStorageAreaInUse : public WarehouseWindowTest<NoSourceDbTest, KF_FrmOtherIn> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        receipt({{"M1", "10", "A1"}});
        patient_ = params();
        patient_.lockTimeoutMs = 300000;
        session_.env.DataConnect().close();
        session_.env.DataConnect().open(patient_);
    }
    void TearDown() override
    {
        areas_.reset();
        WarehouseWindowTest::TearDown();
    }

    KF_FrmArea &openAreas()
    {
        areas_ = std::make_unique<KF_FrmArea>();
        areas_->show();
        EXPECT_TRUE(areas_->isLoaded());
        return *areas_;
    }
    // 删除 on the area's row, confirmed; the messages it showed.
    QStringList deleteArea(KF_FrmArea &w, const QString &code)
    {
        const qsizetype before = ui->texts().size();
        EXPECT_TRUE(DbCodeTableTest::select(w, code)) << code.toStdString();
        ui->answer(ResultOk, 2);
        DbCodeTableTest::press(w, "sc");
        return ui->texts().mid(before);
    }
    // An other receipt of 2 of M1 into `area`, saved on `c`.
    BillOutcome receiptInto(Connection &c, const char *area) const
    {
        NoSourceDraft d = nsDraft();
        d.lines = {nsLine("M1", "2", area)};
        return nsStoreOn(c, otherInKind()).save(d);
    }
    bool areaStands(const char *code)
    {
        return conn().scalar(QStringLiteral("SELECT 1 FROM KF_MArea WHERE MArea = ?"), {QString::fromLatin1(code)})
            .isValid();
    }

    ConnectionParams patient_;
    std::unique_ptr<KF_FrmArea> areas_;
};

// A receipt stored in an area deleted since (before deletes asked for its
// lines) shows the area's code, so its save tells the area gone in the area
// cell's words, at that cell, rather than as an area missing.
TEST_F(DbStorageAreaInUse, AStoredLineWhoseAreaIsGoneIsToldSoInTheAreasWords)
{
    NoSourceDraft d = nsDraft();
    d.lines = {nsLine("M1", "2", "A2")};
    const long long id = nsSaved(otherInKind(), d);
    conn().execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = 'A2'"));

    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmOtherIn &w = open(how);
    const int row = w.entry->rowOfLine(1);
    EXPECT_EQ(w.entry->cell(row, u"005"), QStringLiteral("A2"));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk, 3);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{kAreaGone});
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.WglrGrid->Row(), row);
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"005"));
}

// The area window's delete against a receipt saved into the area on another
// workstation, in both orders: the receipt has read its areas and not yet
// committed, and the delete waits and then finds it; the delete has taken
// the area and deleted it, and the receipt waits and is then refused in the
// area cell's words. Neither leaves a line or stock in an area gone.
TEST_F(DbStorageAreaInUse, TheAreaWindowsDeleteAndAReceiptIntoTheAreaWaitForEachOther)
{
    KF_FrmArea &areas = openAreas();
    std::promise<void> saved;
    auto saving = std::async(std::launch::async, [&, p = patient_] {
        Connection c;
        c.open(p);
        Transaction held(c);
        const BillOutcome o = receiptInto(c, "A2");
        saved.set_value();
        Connection observer;
        observer.open(p);
        EXPECT_TRUE(waitForQueuedSessions(observer, 1)) << "the delete did not wait for the receipt";
        held.commit();
        return o;
    });
    saved.get_future().wait();
    EXPECT_EQ(deleteArea(areas, QStringLiteral("A2")), (QStringList{kConfirm, kInUse}));
    const BillOutcome first = saving.get();
    EXPECT_TRUE(first) << first.message.toStdString();
    EXPECT_TRUE(areaStands("A2"));
    EXPECT_EQ(stock("M1", "A2"), QStringLiteral("2"));

    // A3 fresh; the receipt starts just before the delete commits.
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A3")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区A3")},
                                                 {QStringLiteral("endflag"), 1}});
    DbCodeTableTest::press(areas, "sx");
    std::unique_ptr<Connection> observer = openSecond();
    std::future<BillOutcome> waiting;
    Connection &session = session_.env.DataConnect();
    const qsizetype told = ui->texts().size();
    session.setCommitHook([&] {
        // The delete's own commit: the first once it has been confirmed.
        if (waiting.valid() || !ui->texts().mid(told).contains(kConfirm))
            return;
        waiting = onWorkstation(patient_, [this](Connection &c) { return receiptInto(c, "A3"); });
        EXPECT_TRUE(waitForQueuedSessions(*observer, 1)) << "the receipt did not wait for the delete";
    });
    const QStringList shown = deleteArea(areas, QStringLiteral("A3"));
    session.setCommitHook({});
    EXPECT_EQ(shown, QStringList{kConfirm});
    ASSERT_TRUE(waiting.valid()) << ui->texts().mid(told).join(u'|').toStdString();
    EXPECT_EQ(waiting.get().message, kAreaGone);
    EXPECT_FALSE(areaStands("A3"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan WHERE MArea = 'A3'")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE MArea = 'A3'")).toInt(), 0);
}

// An area with stock and no document line naming it stays, as does one a
// receipt stored before names; an unused one goes.
TEST_F(DbStorageAreaInUse, AnAreaWithStockButNoDocumentLineIsNotDeleted)
{
    conn().execute(QStringLiteral("DELETE FROM Gy_InoutSub"));
    ASSERT_EQ(stock("M1", "A1"), QStringLiteral("10"));
    KF_FrmArea &areas = openAreas();
    EXPECT_EQ(deleteArea(areas, QStringLiteral("A1")), (QStringList{kConfirm, kInUse}));
    EXPECT_TRUE(areaStands("A1"));
    EXPECT_EQ(deleteArea(areas, QStringLiteral("A2")), QStringList{kConfirm});
    EXPECT_FALSE(areaStands("A2"));
}
