/*
 * Runs the stock summary windows and their query dialogs against a small seeded database. SetUp
 * writes the calendar, warehouses, rights, a material and two documents; a dialog then turns its
 * entries into SummaryConditions, and a window runs from these, either handed over directly or
 * through its refresh action. What comes out is read back from the grid, the labels or a golden
 * file. Dialogs are fetched from registry_, so the registration in SetUp has to come before any of
 * them is asked for. Where a message is expected, a ScriptedResponder must exist before the call
 * that raises it.
 */
#include "warehouse/books/StockListSummaryWindows.h"

#include "db/Connection.h"
#include "support/DbSessionTest.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// Operator 007 may use warehouses W1 and W2 (not W3); one issue and one
// receipt of 2025.02, each with a batch.
class DbStockListSummaryWindows : public DbSessionTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the lines after it work on the session and the
        // connections it provides.
        DbSessionTest::SetUp();
        session_.ctx.Str_OperatorCode = QStringLiteral("007");
        session_.ctx.Int_AccYear = 2025;
        session_.ctx.Int_AccPeriod = 2;
        // Two decimals for quantities and one for amounts, unequal on purpose of the checks below:
        // 3 and 30 must show as 3.00 and 30.0, so a column formatted with the wrong setting is
        // noticed.
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_AmountDecimals = 1;
        registerStockListSummaryWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        // Emptied first, so that the calendar holds just the twelve periods of 2025. Each end date
        // is the first of the following month less one day, which gives period 2 the end
        // 2025-02-28 without a table of month lengths.
        conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
        for (int p = 1; p <= 12; ++p)
            conn().insertRow(QStringLiteral("gy_kjrlb"), {{"KjYear", 2025}, {"Period", p}, {"qsrq", QDate(2025, p, 1)},
                                                         {"zzrq", QDate(2025, p, 1).addMonths(1).addDays(-1)},
                                                         {"BeginFlag", p == 1 ? 1 : 0}});
        for (const char *w : {"W1", "W2", "W3"})
            conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", w}, {"WhName", QStringLiteral("仓库") + w}});
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "007"}, {"czymc", "王"}});
        // W3 has a row in gy_warehouse but gets no right here. That lets the tests tell a
        // warehouse that exists from one the operator may use.
        for (const char *w : {"W1", "W2"})
            conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "007"}, {"whcode", w}});
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "料一"}});
        // The two documents differ in warehouse, quantity and money, so a summary that picks up
        // the wrong one shows it: 3 for 30 is issued from W1, 8 for 80 received into W2.
        document(1, "1205", "W1", "3", "30");
        document(2, "1201", "W2", "8", "80");
    }
    // Saves a document of a single line. The id is at once the bill number and the link between
    // head and line, so a repeated id would tie two documents together; the callers pass a new one
    // each time.
    void document(long long id, const char *bill, const char *wh, const char *quantity, const char *money)
    {
        // The codes are compared as text, which orders them like numbers as long as they have the
        // same length: "1201" sorts before "1204" and is a receipt, "1205" sorts after it and is
        // an issue.
        const bool receipt = QString::fromLatin1(bill) < QStringLiteral("1204");
        conn().insertRow(QStringLiteral("Gy_InOutMain"),
                         {{"InOutMainID", id}, {"BillCode", bill}, {"BillNum", QString::number(id)},
                          {"BillDate", QDate(2025, 2, 10)}, {"kjYear", 2025}, {"Period", 2}, {"WhCode", wh},
                          {"InOutFlag", receipt ? 1 : 0}});
        // The same flag picks the columns: a receipt fills FactReceiptQuan and EMoney, an issue
        // FactIssueQuan and IssueMoney. The other pair is left out of the insert rather than
        // written as zero.
        conn().insertRow(QStringLiteral("Gy_InoutSub"),
                         {{"InOutMainID", id}, {"InOutSubID", 1}, {"MNumber", "M1"}, {"BatchNum", "B1"},
                          {receipt ? "FactReceiptQuan" : "FactIssueQuan", quantity},
                          {receipt ? "EMoney" : "IssueMoney", money}});
    }
    template <class D> D *dialog(const QString &kind) { return registry_.instance<D>(kind); }
    // Reads the rows below the fixed heading rows, each as the texts of the asked columns joined
    // with a bar. Columns are found by layout key and not by position, and an empty cell still
    // leaves its bar, as in "合计||3.00|30.0".
    static std::vector<std::string> grid(const Grid &g, std::initializer_list<const char *> keys)
    {
        std::vector<std::string> out;
        for (int r = g.FixedRows(); r < g.Rows(); ++r) {
            QStringList cells;
            for (const char *k : keys)
                cells << g.TextMatrix(r, g.ColIndex(QString::fromLatin1(k)));
            out.push_back(s(cells.join(u'|')));
        }
        return out;
    }

    // The whole run of a summary with its dialog's conditions as they load,
    // held against the golden file of the window's name.
    template <class W> void expectGolden(const char *dialogKind, const char *file)
    {
        W w;
        // The window lives on the stack, so Qt must not delete it when it closes.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.loadWindow();
        auto *d = registry_.instance<SummaryQueryDialog>(QString::fromLatin1(dialogKind));
        // A failed ASSERT leaves this function alone and not the calling test, which is harmless
        // as the callers do nothing after it.
        ASSERT_TRUE(d);
        test::expectGoldenRun(test::driveOf(w, d->conditions()),
                              QStringLiteral("warehouse/books/golden/%1.txt").arg(QString::fromLatin1(file)));
    }

    // Declared before the scope built on it: members are destroyed in reverse order, so the scope
    // ends while the registry still exists.
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

// The issue summary runs from its dialog's entries: the operator's
// warehouses ticked at load, the grouping chosen; 刷新 with no warehouse
// ticked asks for one and leaves the grid; the title strip and the printed
// heading carry the period range.
TEST_F(DbStockListSummaryWindows, IssueSummaryRunsFromTheDialog)
{
    KF_FrmOutList w;
    w.loadWindow();
    // The registry hands out the very dialog the window works with: unticking the warehouses on d
    // further down changes what the window's next refresh does.
    auto *d = dialog<KF_FrmOutListQuery>(QStringLiteral("KF_FrmOutListQuery"));
    ASSERT_TRUE(d);
    w.runAction(QStringLiteral("sx"));
    // Three warehouses exist, but W3 is not offered because the operator has no right to it.
    EXPECT_EQ(d->warehouses->Lst_Check->count(), 2);
    // The receipt of 8 for 80 lies in the same period and must not appear here; the total row
    // therefore repeats the one issue.
    EXPECT_EQ(grid(*w.CxbbGrid, {"003", "004", "007", "008"}),
              (std::vector<std::string>{"M1|料一|3.00|30.0", "合计||3.00|30.0"}));
    EXPECT_EQ(s(w.label(QStringLiteral("Label1"))->text()), "会计期间:   2025.01----2025.02");

    d->warehouses->tickAll(false);
    ScriptedResponder ui;
    ui.answer(ResultOk);
    w.runAction(QStringLiteral("sx"));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("请选择仓库!")});
    // The two rows are the material and the total of the first run.
    EXPECT_EQ(w.CxbbGrid->Rows() - w.CxbbGrid->FixedRows(), 2) << "the last run stays on screen";
}

// The receipt dialog loads with 按物料 shown and 全选(&A) beside 全清; OK
// refuses in its order, each with its message: with every entry wrong at
// once, the field first, then the warehouses, the periods and the dates, as
// each is mended in turn.
TEST_F(DbStockListSummaryWindows, ReceiptDialogLoadsItsDefaultsAndRefusesInItsOrder)
{
    auto *d = dialog<KF_FrmInListQuery>(QStringLiteral("KF_FrmInListQuery"));
    ASSERT_TRUE(d);
    d->conditions(); // loads the dialog
    d->show();
    EXPECT_EQ(s(d->Lrcomb.at(0)->currentText()), "按物料");
    EXPECT_EQ(d->Lrcomb.at(0)->objectName(), QStringLiteral("Combo1"));
    ASSERT_TRUE(d->Command1);
    EXPECT_EQ(s(d->Command1->text()), "全选(&A)");
    EXPECT_GT(d->Command1->x(), d->Cmd_Clear->x());
    EXPECT_LT(d->Command1->x(), d->QdCommand->x());

    // Each call has its own responder, so the first text is the first message of that call. A
    // refusal without a message gives an empty string through value(0), which matches neither
    // "passed" nor an expected message.
    const auto ok = [&] {
        ScriptedResponder ui;
        ui.answer(ResultOk, 2);
        const bool passed = d->CheckQueryRanges();
        return passed ? std::string("passed") : s(ui.texts().value(0));
    };
    QTest::mouseClick(d->Cmd_Clear, Qt::LeftButton);
    EXPECT_TRUE(d->warehouses->tickedCodes().isEmpty());
    EXPECT_EQ(s(d->Lrcomb.at(0)->currentText()), "按物料");
    d->periods->Combo_Kjqj2->setCurrentIndex(0);
    // The start period has to lie after the end period. 2025.03 is appended and then picked as the
    // last entry, whatever the length of the list.
    d->periods->Combo_Kjqj1->addItem(QStringLiteral("2025.03"));
    d->periods->Combo_Kjqj1->setCurrentIndex(d->periods->Combo_Kjqj1->count() - 1);
    d->field(InOutListQuery::Partner)->setText(QStringLiteral("没有的供应商"));
    d->field(InOutListQuery::DateFrom)->setText(QStringLiteral("2025-03-01"));
    d->field(InOutListQuery::DateTo)->setText(QStringLiteral("2025-02-01"));
    // Each step pairs the message expected now with the change that removes its cause, so the next
    // call has to reach the next check. The second one mends by clicking 全选, which tests that
    // button as well.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"此供应商不存在!", [&] { d->field(InOutListQuery::Partner)->clear(); }},
        {"请选择仓库!", [&] { QTest::mouseClick(d->Command1, Qt::LeftButton); }},
        {"会计期间范围应由小到大!", [&] { d->periods->Combo_Kjqj1->setCurrentIndex(0); }},
        {"查询日期范围应由小到大!", [&] { d->field(InOutListQuery::DateTo)->clear(); }},
    };
    for (const auto &[told, mend] : steps) {
        EXPECT_EQ(ok(), told);
        mend();
    }
    EXPECT_EQ(d->warehouses->tickedCodes(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_EQ(ok(), "passed");
    const SummaryConditions c = d->conditions();
    // The last step emptied the end date, so the start date stands alone: it is carried over,
    // while the empty one leaves no key at all.
    EXPECT_EQ(c.own.value(QStringLiteral("dateFrom")).toDate(), QDate(2025, 3, 1));
    EXPECT_FALSE(c.own.contains(QStringLiteral("dateTo")));
}

// The batch dialog takes a warehouse only among the operator's; the window
// shows the batch rows by layout key with the material merged over its block.
TEST_F(DbStockListSummaryWindows, BatchSummaryFromItsDialog)
{
    auto *d = dialog<KF_FrmMateBatchQuery>(QStringLiteral("KF_FrmMateBatchQuery"));
    ASSERT_TRUE(d);
    d->conditions();
    const auto ok = [&] {
        ScriptedResponder ui;
        ui.answer(ResultOk, 2);
        const bool passed = d->CheckQueryRanges();
        return passed ? std::string("passed") : s(ui.texts().value(0));
    };
    // W3 exists, yet it is refused with the same message as an unknown warehouse because the
    // operator has no right to it.
    d->field(BatchSummaryQuery::Warehouse)->setText(QStringLiteral("W3"));
    EXPECT_EQ(ok(), "此仓库不存在!");
    d->field(BatchSummaryQuery::Warehouse)->setText(QStringLiteral("仓库W2"));
    EXPECT_EQ(ok(), "passed");
    // A name is accepted as well as a code; the check leaves the code W2 in the field's tag.
    EXPECT_EQ(s(d->tag(BatchSummaryQuery::Warehouse)), "W2");
    // The material's checked code shows its name beside it until 全清.
    d->field(BatchSummaryQuery::Material)->setText(QStringLiteral("M1"));
    EXPECT_EQ(ok(), "passed");
    EXPECT_EQ(s(d->Label2->text()), "料一");
    const SummaryConditions withMaterial = d->conditions();
    EXPECT_EQ(s(withMaterial.mnumber), "M1");
    // Only a press is sent, without a release, so the clearing must not wait for a full click.
    QTest::mousePress(d->Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(s(d->Label2->text()), "");
    EXPECT_TRUE(d->conditions().mnumber.isEmpty());

    KF_FrmMateBatch w;
    // Starts from the conditions taken before 全清 and empties just the material, so the other
    // entries stay as they were checked.
    SummaryConditions c = withMaterial;
    c.mnumber.clear();
    w.runReport(c);
    // The receipt of 8 appears in 008 and again in 010, while 007 and 009 stay blank instead of
    // showing 0.00.
    EXPECT_EQ(grid(*w.CxbbGrid, {"001", "005", "006", "007", "008", "009", "010"}),
              (std::vector<std::string>{"M1|B1|仓库W2||8.00||8.00", "小计||||8.00||8.00", "合计||||8.00||8.00"}));
    EXPECT_EQ(s(w.label(QStringLiteral("Label1"))->text()), "日期范围:   2025.01----2025.02");
}

// The receipt and issue lists and the batch summaries: each run shows the
// documents of the moment it began whatever another workstation saves
// meanwhile, and its subtotal and totals rows add the cells above them.
TEST_F(DbStockListSummaryWindows, EverySummaryShowsOneResultThatAddsUp)
{
    // Shared by reference between both lambdas and all cases, so ids run on from 11 and never meet
    // the seeded 1 and 2.
    int saved = 0;
    const auto receipt = [&] { document(10 + ++saved, "1201", "W1", "2.5", "25"); };
    const auto issue = [&] { document(10 + ++saved, "1205", "W2", "1", "10"); };
    const auto conditionsOf = [this](const QString &dialogKind) {
        auto *d = registry_.instance<SummaryQueryDialog>(dialogKind);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return conditions; a missing dialog gives empty ones.
        EXPECT_TRUE(d);
        return d ? d->conditions() : SummaryConditions{};
    };
    const struct {
        const char *name;
        std::function<std::unique_ptr<SummaryReportWindow>()> make;
        const char *dialog;
        std::function<void()> save;
    } cases[] = {
        {"入库汇总表", [] { return std::make_unique<KF_FrmInList>(); }, "KF_FrmInListQuery", receipt},
        {"出库汇总表", [] { return std::make_unique<KF_FrmOutList>(); }, "KF_FrmOutListQuery", issue},
        {"物料批次汇总表", [] { return std::make_unique<KF_FrmMateBatch>(); }, "KF_FrmMateBatchQuery", receipt},
        {"批次物料汇总表", [] { return std::make_unique<KF_FrmBatchMate>(); }, "KF_FrmBatchMateQuery", issue},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const std::unique_ptr<SummaryReportWindow> w = k.make();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->loadWindow();
        const SummaryConditions c = conditionsOf(QString::fromLatin1(k.dialog));
        test::expectOneResult(test::driveOf(*w, c), k.save, k.name);
        // Without a page the loop below would check nothing and the case would pass unnoticed.
        ASSERT_FALSE(w->pager().isEmpty());
        for (int i = 0; i < w->pager().size(); ++i) {
            // Going to the first page before stepping on makes the walk independent of the page
            // the run left on screen; three pages take first, next, next.
            w->runAction(i == 0 ? QStringLiteral("first") : QStringLiteral("next"));
            test::expectSectionTotalsAddUp(*w, k.name);
        }
    }
}


// This and the three golden tests after it read the documents seeded in SetUp, so a change to
// those can change the golden files too.
TEST_F(DbStockListSummaryWindows, ReceiptSummaryGoldenRows)
{
    expectGolden<KF_FrmInList>("KF_FrmInListQuery", "KF_FrmInList");
}

TEST_F(DbStockListSummaryWindows, IssueSummaryGoldenRows)
{
    expectGolden<KF_FrmOutList>("KF_FrmOutListQuery", "KF_FrmOutList");
}

TEST_F(DbStockListSummaryWindows, MaterialBatchGoldenRows)
{
    expectGolden<KF_FrmMateBatch>("KF_FrmMateBatchQuery", "KF_FrmMateBatch");
}

TEST_F(DbStockListSummaryWindows, BatchMaterialGoldenRows)
{
    expectGolden<KF_FrmBatchMate>("KF_FrmBatchMateQuery", "KF_FrmBatchMate");
}
