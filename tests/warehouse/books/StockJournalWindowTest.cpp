/*
 * Runs the journal window and its query dialog against a database holding three one-line
 * documents. The query helper takes the window from the registry, lets the caller read or change
 * the dialog, and runs it; cell and dataRows then read the grid, while ui() answers the messages
 * and dialogs that come up. The dialog keeps its entries between runs, so a second run in the same
 * test changes only what differs.
 */
#include "warehouse/books/StockJournalWindows.h"

#include "core/FieldChecks.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "templates/CodeTableTestSupport.h"
#include "templates/DocumentWindow.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The journal as the dispatcher opens it: the dialog's entries become the
// conditions, the grid holds the lines and the "合计" row, and a line opens
// its document read-only.
class DbStockJournalWindow : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        // The dialog's default dates follow the business date, so documents 1 and 2 fall within
        // them and document 3, a day later, does not.
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 5);
        registerStockJournalWindows(registry_);
        registerStockInWindows(registry_);
        registerNoSourceWindows(registry_);
        scope_ = std::make_unique<WindowRegistryScope>(registry_);
        Connection &c = conn();
        c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "一号库"}});
        c.insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", "01"}});
        c.insertRow(QStringLiteral("gy_material"), {{"MNumber", "A"}, {"MName", "料A"}});
        doc(1, "1201", QDate(2024, 3, 5), 10, 0, 20, 0);
        doc(2, "1206", QDate(2024, 3, 5), 0, 4, 0, 8);
        doc(3, "1201", QDate(2024, 3, 6), 1, 0, 2, 0); // another day
    }
    // The windows are released first, while the registry scope and everything the base fixture set
    // up still exist; then the scope goes, and the base fixture last.
    void TearDown() override
    {
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        scope_.reset();
        DbCodeTableTest::TearDown();
    }
    // The number is built from the id, so id 2 shows as N2. Year 2024 and period 3 are fixed, so
    // the date has to lie in March 2024 to agree with them.
    void doc(qint64 id, const char *code, const QDate &date, int in, int out, int emoney, int imoney)
    {
        conn().insertRow(QStringLiteral("Gy_InOutMain"),
                         {{"InOutMainID", id}, {"BillCode", code}, {"BillNum", QStringLiteral("N%1").arg(id)},
                          {"BillDate", date}, {"kjYear", 2024}, {"Period", 3}, {"WhCode", "01"}});
        conn().insertRow(QStringLiteral("Gy_InoutSub"),
                         {{"InOutMainID", id}, {"InOutSubID", 1}, {"MNumber", "A"}, {"BatchNum", ""},
                          {"FactReceiptQuan", in}, {"FactIssueQuan", out}, {"Price", 2}, {"EMoney", emoney},
                          {"IssueMoney", imoney}});
    }
    // The fields are laid out before the callback sees the dialog and the run comes last, so the
    // callback can check the defaults as well as replace them.
    KF_FrmGliad *query(const std::function<void(KF_FrmGliadCxtj &)> &conditions = {})
    {
        auto *w = registry_.instance<KF_FrmGliad>(KF_FrmGliadKind.id());
        w->show();
        auto *d = qobject_cast<KF_FrmGliadCxtj *>(w->queryDialog());
        d->fieldLayout();
        if (conditions)
            conditions(*d);
        w->runQuery(0);
        return w;
    }
    static QString cell(KF_FrmGliad &w, int row, const char16_t *key)
    {
        // The row counts from 0 below the heading rows, and the column is found by its layout key,
        // not by its position.
        return w.CxbbGrid->TextMatrix(w.CxbbGrid->FixedRows() + row, w.gridLayout().ColOf(key)).trimmed();
    }
    // Counts the totals row too: two lines give 3.
    static int dataRows(KF_FrmGliad &w) { return w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows(); }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> scope_;
};

TEST_F(DbStockJournalWindow, TheDialogsDefaultsListTheBusinessDaysLinesWithTheirTotals)
{
    KF_FrmGliad *w = query([](KF_FrmGliadCxtj &d) {
        EXPECT_EQ(d.SSTab1->count(), 2);
        EXPECT_EQ(d.text(KF_FrmGliadCxtj::DateFrom), "2024-03-05");
        EXPECT_EQ(d.text(KF_FrmGliadCxtj::DateTo), "2024-03-05");
        for (QCheckBox *b : d.Check1)
            EXPECT_TRUE(b->isChecked());
        EXPECT_TRUE(d.Opt_Check.at(0)->isChecked());
    });
    ASSERT_EQ(dataRows(*w), 3);
    EXPECT_EQ((QStringList{cell(*w, 0, u"003"), cell(*w, 1, u"003")}), (QStringList{"N1", "N2"}));
    EXPECT_EQ(cell(*w, 2, u"001"), "合计");
    EXPECT_EQ(Decimal::fromString(cell(*w, 2, u"013")).toString(), "20");
    EXPECT_EQ(Decimal::fromString(cell(*w, 2, u"019")).toString(), "8");

    // Receipts only, over every date: the issue total is blank.
    auto *d = qobject_cast<KF_FrmGliadCxtj *>(w->queryDialog());
    d->field(KF_FrmGliadCxtj::DateFrom)->clearValue();
    d->field(KF_FrmGliadCxtj::DateTo)->clearValue();
    // Receipt and issue types alternate in Check1, with the issues at the odd places. Unticking
    // them drops N2, the cleared dates bring in N3, and the receipts become 20 + 2 = 22.
    for (int i : {1, 3, 5})
        d->Check1.at(i)->setChecked(false);
    w->runQuery(0);
    ASSERT_EQ(dataRows(*w), 3);
    EXPECT_EQ(cell(*w, 1, u"003"), "N3");
    EXPECT_EQ(Decimal::fromString(cell(*w, 2, u"013")).toString(), "22");
    EXPECT_EQ(cell(*w, 2, u"019"), "");
}

TEST_F(DbStockJournalWindow, ALineOpensItsDocumentReadOnlyAndAVanishedOneIsTold)
{
    KF_FrmGliad *w = query();
    ASSERT_EQ(dataRows(*w), 3);
    w->CxbbGrid->setRow(w->CxbbGrid->FixedRows() + 1);
    qint64 shown = 0;
    QString kind;
    ui().onDialog([&](QDialog &d) {
        kind = d.objectName();
        // The id stays 0 if what opens is not a document window, so the check for 2 below covers
        // the kind of dialog as well.
        if (auto *doc = qobject_cast<DocumentWindow *>(&d))
            shown = doc->billId();
        return int(QDialog::Rejected);
    });
    w->OpenSelectedBill();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(kind, "KF_FrmOtherOut");
    EXPECT_EQ(ui().pendingDialogs(), 0);

    // The lines go before their header. The journal is not run again, so its grid still shows N1,
    // whose document no longer exists.
    conn().execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = 1"));
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = 1"));
    w->CxbbGrid->setRow(w->CxbbGrid->FixedRows());
    ui().answer(ResultOk);
    w->OpenSelectedBill();
    EXPECT_EQ(ui().texts().value(0), "此单据已被其他用户删除!");
    // The totals row opens nothing.
    w->CxbbGrid->setRow(w->CxbbGrid->FixedRows() + 2);
    w->OpenSelectedBill();
    EXPECT_EQ(ui().texts().size(), 1);
}

// Read a line a slice, the journal shows the lines of the moment its run
// began whatever another workstation saves meanwhile, and its totals row
// adds the amounts shown.
TEST_F(DbStockJournalWindow, ARunShowsOneResultThatAddsUp)
{
    KF_FrmGliad *w = query();
    // One row per slice leaves a gap between the two lines in which the other save can fall.
    w->setSliceRows(1);
    int saved = 0;
    // Each save takes a new id, 11, then 12, so repeated saves do not collide. The document lies
    // on the business day and matches the conditions, so it would add 6 to the receipts if the run
    // picked it up.
    test::expectOneResult(test::driveOf(*w), [&] { doc(10 + ++saved, "1201", QDate(2024, 3, 5), 3, 0, 6, 0); },
                          "库存流水帐");
    test::expectTotalsAddUp(*w, "库存流水帐");
}

TEST_F(DbStockJournalWindow, TheDialogRefusesBackwardRangesAndClearsAllButTheDocumentTypes)
{
    KF_FrmGliadCxtj d;
    d.fieldLayout();
    struct Case {
        const char *dateFrom, *dateTo, *numberFrom, *numberTo;
        const char *message; // nothing: OK passes
    };
    // A range with one end open passes, and so do equal ends. "9" to "10" is refused because as
    // text 9 sorts after 1. The 1901 case must stay last, since the check after the loop reads the
    // date it leaves in the dialog.
    const Case cases[] = {
        {"2024-03-06", "2024-03-05", "", "", "查询单据日期应由小到大!"},
        {"2024-03-06", "", "", "", nullptr},
        {"", "2024-03-05", "", "", nullptr},
        {"2024-03-05", "2024-03-05", "9", "10", "查询单据范围应由小到大!"},
        {"2024-03-05", "2024-03-05", "10", "9", nullptr}, // as text "10" comes first
        {"2024-03-05", "2024-03-05", "10", "10", nullptr},
        {"1901-03-15", "2024-03-05", "", "", nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.dateFrom) + " " + k.dateTo + " " + k.numberFrom + " " + k.numberTo);
        d.field(KF_FrmGliadCxtj::DateFrom)->setValue(QString::fromLatin1(k.dateFrom));
        d.field(KF_FrmGliadCxtj::DateTo)->setValue(QString::fromLatin1(k.dateTo));
        d.field(KF_FrmGliadCxtj::NumberFrom)->setValue(QString::fromLatin1(k.numberFrom));
        d.field(KF_FrmGliadCxtj::NumberTo)->setValue(QString::fromLatin1(k.numberTo));
        // The messages of all cases pile up in one list; cutting it at this count leaves those of
        // the current case.
        const qsizetype told = ui().texts().size();
        if (k.message)
            ui().answer(ResultOk);
        EXPECT_EQ(d.CheckQueryRanges(), k.message == nullptr);
        EXPECT_EQ(ui().texts().mid(told), k.message ? QStringList{QString::fromUtf8(k.message)} : QStringList{});
    }
    EXPECT_EQ(d.conditions().dateFrom, QDate(1901, 3, 15));
    // A day no date column holds as one is no date to ask for.
    d.field(KF_FrmGliadCxtj::DateFrom)->setValue(QStringLiteral("1800-03-15"));
    ui().answer(ResultOk);
    EXPECT_FALSE(d.CheckQueryRanges());
    EXPECT_EQ(ui().texts().last(), invalidDateMessage(QDate::currentDate()));

    d.Check1.at(3)->setChecked(false);
    d.field(KF_FrmGliadCxtj::Maker)->setValue(QStringLiteral("王五"));
    // Only the press is sent, so the button has to act without a release. The type unticked just
    // before must still be missing afterwards, which leaves five codes, while the dates and the
    // maker are emptied.
    QTest::mousePress(d.Cmd_Clear, Qt::LeftButton);
    const StockJournalConditions c = d.conditions();
    EXPECT_FALSE(c.dateFrom.isValid());
    EXPECT_FALSE(c.dateTo.isValid());
    EXPECT_EQ(c.maker, "");
    EXPECT_EQ(c.billCodes, (QStringList{"1201", "1204", "1202", "1203", "1206"}));
}

} // namespace

// The whole journal of the business day, as it shows.
TEST_F(DbStockJournalWindow, GoldenRows)
{
    KF_FrmGliad *w = query();
    // The grid is compared as a whole, so the run must have finished filling it.
    w->waitForResult();
    test::expectGoldenRows(*w->CxbbGrid, QStringLiteral("warehouse/books/golden/KF_FrmGliad.txt"));
}
