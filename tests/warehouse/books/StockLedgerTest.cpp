#include "warehouse/books/StockLedger.h"
#include "warehouse/books/StockLedgerWindows.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "warehouse/material-receipt/MaterialReceiptWindow.h"
#include "warehouse/books/BatchSummary.h"
#include "warehouse/books/StockSummaries.h"

#include "warehouse/closing/MonthEndCloseFixture.h"
#include "core/Session.h"
#include "support/GoldenRows.h"
#include "support/LookupAnswers.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/Grid.h"
#include "widgets/CodeLookupWindow.h"
#include "support/Waiting.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A page as the tests read it: one row per line, "kind|period|summary|in/out/balance"
// with zero quantities blank.
QStringList rowsOf(const LedgerPage &p)
{
    QStringList out;
    const auto q = [](const Decimal &v) { return v.isZero() ? QString() : v.toString(); };
    for (const LedgerRow &r : p.rows) {
        const char *kind = r.kind == LedgerRowKind::Opening      ? "O"
                           : r.kind == LedgerRowKind::Move       ? "L"
                           : r.kind == LedgerRowKind::MonthTotal ? "M"
                           : r.kind == LedgerRowKind::YearTotal  ? "Y"
                                                                 : "-";
        out << QStringLiteral("%1|%2|%3|%4/%5/%6")
                   .arg(QString::fromLatin1(kind), r.period ? QString::number(r.period) : QString(), r.summary,
                        q(r.receipt), q(r.issue), q(r.balance));
    }
    return out;
}

QStringList keysOf(const QVector<LedgerKey> &keys)
{
    QStringList out;
    for (const LedgerKey &k : keys)
        out << (k.batch.isEmpty() ? k.mnumber : k.mnumber + u'/' + k.batch);
    return out;
}

} // namespace

// Without a database: a line with neither receipt nor issue repeats the
// balance, a month that ends at zero shows a zero balance, and the year's
// movements before the range start 本年累计.
TEST(LedgerPage, RunningBalanceAndTotals)
{
    EXPECT_EQ(rowsOf(buildLedgerPage({}, {}, {}, {})), QStringList{"-|||//"});
    const QVector<LedgerMove> moves{
        {.period = 3, .billId = 1, .summaryValues = {QStringLiteral("A"), QString()}, .receipt = 5},
        {.period = 3, .billId = 2},
        {.period = 3, .billId = 3, .issue = 7},
        {.period = 5, .billId = 4, .receipt = Decimal::fromString(u"2.5")},
    };
    const LedgerPage p = buildLedgerPage(2, 10, 4, moves);
    EXPECT_EQ(rowsOf(p), (QStringList{"O||期初结存|//2", "L|3|A,,|5//7", "L|3||//7", "L|3||/7/", "M||本月合计|5/7/",
                                      "Y||本年累计|15/11/", "L|5||2.5//2.5", "M||本月合计|2.5//2.5",
                                      "Y||本年累计|17.5/11/2.5"}));
    EXPECT_EQ(p.closing.toString(), "2.5");
}

// Year 2025 begins in period 1. Period 1 is closed for every warehouse (its
// movements and period 2's start rows are in the ledgers); periods 2 to 4
// are open. M1 has no batch; M2 is held in batches B1 and B2.
class DbStockLedger : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        MonthEndCloseDb::SetUp();
        opening(W1, M1, QStringLiteral("10"));
        opening(W1, M2, QStringLiteral("6"), {}, QStringLiteral("B1"));
        opening(W1, M2, QStringLiteral("4"), {}, QStringLiteral("B2"));
        writeOpeningLedger(conn(), {2025, 1});

        line(document(QStringLiteral("1201"), W1, 2025, 1), M1, QStringLiteral("8"));
        line(document(QStringLiteral("1205"), W1, 2025, 1), M1, QStringLiteral("3"));
        line(document(QStringLiteral("1201"), W1, 2025, 1), M2, QStringLiteral("5"), {}, QStringLiteral("B1"));
        closeMonth({2025, 1}, warehouses);

        line(document(QStringLiteral("1204"), W1, 2025, 2), M1, QStringLiteral("2"));
        line(document(QStringLiteral("1203"), W2, 2025, 2), M1, QStringLiteral("5"));
        line(document(QStringLiteral("1212"), W1, 2025, 2), M1, QStringLiteral("70"));
        line(document(QStringLiteral("1205"), W1, 2025, 2), M2, QStringLiteral("3"), {}, QStringLiteral("B2"));
        line(document(QStringLiteral("1201"), W1, 2025, 2), M2, QStringLiteral("2")); // no batch
        line(document(QStringLiteral("1202"), W1, 2025, 3), M1, QStringLiteral("4"));
        line(document(QStringLiteral("1204"), W1, 2025, 3), M2, QStringLiteral("1"), {}, QStringLiteral("B1"));
        line(document(QStringLiteral("1206"), W1, 2025, 4), M1, QStringLiteral("1"));
        line(document(QStringLiteral("1206"), W1, 2025, 5), M1, QStringLiteral("50")); // after the range
    }
    static LedgerConditions range(int from, int to)
    {
        LedgerConditions c;
        c.from = {2025, from};
        c.to = {2025, to};
        return c;
    }
    // The closing of a material (and batch) in the warehouse summaries of the same range.
    Decimal summaryClosing(const LedgerConditions &lc, const QString &m, const QString &batch = {})
    {
        SummaryConditions c;
        c.from = lc.from;
        c.to = lc.to;
        Decimal total;
        if (!batch.isEmpty()) {
            c.own.insert(kBatchConditionName, batch);
            const SummaryTable t = BatchSummary(BatchSummary::Blocks::ByMaterial).section(conn(), c, {});
            for (int r = 0; r < t.rowCount(); ++r)
                if (t.rows().at(r).kind == SummaryRowKind::Data && t.text(r, u"001") == m)
                    total += t.value(r, u"010");
            return total;
        }
        const PeriodSummary summary(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown);
        for (const SummaryKey &k : summary.keys(conn(), c)) {
            const SummaryTable t = summary.section(conn(), c, k);
            for (int r = 0; r < t.rowCount(); ++r)
                if (t.text(r, u"mnumber") == m)
                    total += t.value(r, u"closing");
        }
        return total;
    }
    const QString W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2");
    const QString M1 = QStringLiteral("M1"), M2 = QStringLiteral("M2");
};

// The stock ledger of M1: the opening is the balance at the range's first
// period (never a sum of the start rows of the range's periods), costed
// material receipts never show, and 本年累计 counts from the year's first
// period. Each page closes where the summaries close, and reads only its
// opening and its lines, in one statement.
TEST_F(DbStockLedger, StockLedgerPages)
{
    const StockLedger ledger(StockLedger::Kind::Stock);
    const struct {
        int from, to;
        QStringList rows;
    } cases[] = {
        {2, 4,
         {"O||期初结存|//15", "L|2||/2/13", "L|2||5//18", "M||本月合计|5/2/18", "Y||本年累计|13/5/18",
          "L|3||4//22", "M||本月合计|4//22", "Y||本年累计|17/5/22", "L|4||/1/21", "M||本月合计|/1/21",
          "Y||本年累计|17/6/21"}},
        {1, 3,
         {"O||期初结存|//10", "L|1||8//18", "L|1||/3/15", "M||本月合计|8/3/15", "Y||本年累计|8/3/15",
          "L|2||/2/13", "L|2||5//18", "M||本月合计|5/2/18", "Y||本年累计|13/5/18", "L|3||4//22",
          "M||本月合计|4//22", "Y||本年累计|17/5/22"}},
        // A range of the open periods only, without lines in its first one.
        {3, 3, {"O||期初结存|//18", "L|3||4//22", "M||本月合计|4//22", "Y||本年累计|17/5/22"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << ".." << k.to);
        const LedgerConditions c = range(k.from, k.to);
        const QVector<LedgerKey> keys = ledger.keys(conn(), c);
        ASSERT_EQ(keysOf(keys), (QStringList{"M1", "M2"}));
        const unsigned long long before = conn().statementCount();
        const LedgerPage p = ledger.page(conn(), c, keys.at(0), {});
        EXPECT_EQ(conn().statementCount() - before, 1u) << "the opening with the lines; the calendar came with the key";
        EXPECT_EQ(rowsOf(p), k.rows);
        LedgerKey unread = keys.at(0);
        unread.bounds.reset();
        EXPECT_EQ(rowsOf(ledger.page(conn(), c, unread, {})), k.rows) << "a key of no run reads the calendar itself";
        EXPECT_EQ(p.closing, summaryClosing(c, M1));
        EXPECT_EQ(ledger.page(conn(), c, keys.at(1), {}).closing, summaryClosing(c, M2));
    }
    EXPECT_TRUE(ledger.keys(conn(), range(3, 2)).isEmpty()) << "a range that runs backwards has no page";

    // Conditions narrow the keys; a warehouse narrows the opening and the lines.
    LedgerConditions c = range(2, 4);
    c.whCode = W2;
    const QVector<LedgerKey> keys = ledger.keys(conn(), c);
    ASSERT_EQ(keysOf(keys), QStringList{"M1"});
    EXPECT_EQ(rowsOf(ledger.page(conn(), c, keys.at(0), {})),
              (QStringList{"O||期初结存|//", "L|2||5//5", "M||本月合计|5//5", "Y||本年累计|5//5"}));
    c = range(2, 4);
    c.mnumber = M2;
    EXPECT_EQ(keysOf(ledger.keys(conn(), c)), QStringList{"M2"});

    // A key names its material's class, or none.
    conn().insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", "01"}, {"InvSortName", QStringLiteral("元件")}});
    conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = '01' WHERE MNumber = ?"), {M1});
    const QVector<LedgerKey> named = ledger.keys(conn(), range(2, 4));
    ASSERT_EQ(keysOf(named), (QStringList{"M1", "M2"}));
    EXPECT_EQ(named.at(0).invSortName, QStringLiteral("元件"));
    EXPECT_EQ(named.at(1).invSortName, QString());
}

// The batch ledger: a page per material and batch; lines and balances
// without a batch are on no page, and a chosen batch is matched exactly.
TEST_F(DbStockLedger, BatchLedgerPages)
{
    const StockLedger ledger(StockLedger::Kind::Batch);
    const LedgerConditions c = range(2, 4);
    const QVector<LedgerKey> keys = ledger.keys(conn(), c);
    ASSERT_EQ(keysOf(keys), (QStringList{"M2/B1", "M2/B2"}));
    const LedgerPage b1 = ledger.page(conn(), c, keys.at(0), {});
    EXPECT_EQ(rowsOf(b1), (QStringList{"O||期初结存|//11", "L|3||/1/10", "M||本月合计|/1/10", "Y||本年累计|5/1/10"}));
    const LedgerPage b2 = ledger.page(conn(), c, keys.at(1), {});
    EXPECT_EQ(rowsOf(b2), (QStringList{"O||期初结存|//4", "L|2||/3/1", "M||本月合计|/3/1", "Y||本年累计|/3/1"}));
    EXPECT_EQ(b1.closing, summaryClosing(c, M2, QStringLiteral("B1")));
    EXPECT_EQ(b2.closing, summaryClosing(c, M2, QStringLiteral("B2")));

    LedgerConditions one = c;
    one.batch = QStringLiteral("B");
    EXPECT_TRUE(ledger.keys(conn(), one).isEmpty());
    one.batch = QStringLiteral("B2");
    EXPECT_EQ(keysOf(ledger.keys(conn(), one)), QStringList{"M2/B2"});
}

// The material ledger: issues and costed material receipts; purchase,
// finished-goods and other receipts never show.
TEST_F(DbStockLedger, MaterialLedgerPages)
{
    const StockLedger ledger(StockLedger::Kind::Material);
    const LedgerConditions c = range(2, 4);
    const QVector<LedgerKey> keys = ledger.keys(conn(), c);
    ASSERT_EQ(keysOf(keys), (QStringList{"M1", "M2"}));
    EXPECT_EQ(rowsOf(ledger.page(conn(), c, keys.at(0), {})),
              (QStringList{"O||期初结存|//7", "L|2||/2/5", "L|2||70//75", "M||本月合计|70/2/75", "Y||本年累计|70/5/75",
                           "L|4||/1/74", "M||本月合计|/1/74", "Y||本年累计|70/6/74"}));
    EXPECT_EQ(rowsOf(ledger.page(conn(), c, keys.at(1), {})),
              (QStringList{"O||期初结存|//10", "L|2||/3/7", "M||本月合计|/3/7", "Y||本年累计|/3/7", "L|3||/1/6",
                           "M||本月合计|/1/6", "Y||本年累计|/4/6"}));
    EXPECT_EQ(ledger.billCodeOf(conn(), ledger.page(conn(), c, keys.at(0), {}).rows.at(2).billId), "1212");
}

// --- the window ---------------------------------------------------------------------------------

class DbStockLedgerWindow : public DbStockLedger {
protected:
    void SetUp() override
    {
        DbStockLedger::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Int_AccYear = 2025;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_QuantityDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
        registerStockLedgerWindows(registry_);
        regScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        regScope_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        DbStockLedger::TearDown();
    }
    LedgerWindow *window(const QString &kind = QStringLiteral("KF_FrmStockAcc"))
    {
        auto *w = registry_.instance<LedgerWindow>(kind);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->loadWindow();
        return w;
    }
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> regScope_;
};

// Paging, the summary column of this window's choice, and the drill-down by
// the line's document id: total lines open nothing, a line opens its bill
// code's window with that one document, and a change offers the refresh.
TEST_F(DbStockLedgerWindow, PagesSummaryAndDrillDown)
{
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET OperType = '领用', Maker = '张三'"));
    LedgerWindow *w = window();
    w->setSummarySlots({QString(), QStringLiteral("opertype"), QString(), QString(), QStringLiteral("maker")});
    w->runQuery(range(2, 4));
    ASSERT_EQ(w->keys().size(), 2);
    EXPECT_EQ(w->Label2->text(), "物料编码:   M1");
    EXPECT_FALSE(w->action(QStringLiteral("prev"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("next"))->isEnabled());
    const int line = w->gridRowOf(1);
    EXPECT_EQ(w->cell(line, QStringLiteral("003")), "领用,张三,");
    EXPECT_EQ(w->cell(line, QStringLiteral("007")), "13.00");
    EXPECT_EQ(w->cell(w->gridRowOf(3), QStringLiteral("003")), "本月合计");

    QStringList opened;
    w->openDocument = [&](const QString &code, qint64 id) {
        opened << code + u':' + QString::number(id);
        return true;
    };
    ScriptedResponder ui;
    ui.answer(ResultOk).answer(ResultCancel);
    w->CxbbGrid->setRow(w->gridRowOf(3));
    w->runAction(QStringLiteral("Bill"));
    w->CxbbGrid->setRow(line);
    w->runAction(QStringLiteral("Bill"));
    const qint64 id = w->page().rows.at(1).billId;
    EXPECT_EQ(opened, QStringList{QStringLiteral("1204:%1").arg(id)});
    // A document deleted since the page was filled opens nothing.
    conn().execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
    conn().execute(QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?"), {id});
    ui.answer(ResultOk);
    w->runAction(QStringLiteral("Bill"));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(ui.texts(), (QStringList{"此项目不能显示!", "单据发生变化,是否刷新单据列表?", "此单据已被其它用户删除!"}));

    w->runAction(QStringLiteral("next"));
    EXPECT_EQ(w->Label2->text(), "物料编码:   M2");
    EXPECT_FALSE(w->action(QStringLiteral("next"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("first"))->isEnabled());

    // An empty run clears the page and shows the dialog's material.
    LedgerConditions none = range(2, 4);
    none.mnumber = QStringLiteral("M9");
    none.mname = QStringLiteral("无此物料");
    w->runQuery(none);
    EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows());
    EXPECT_EQ(w->Label2->text(), "物料编码:   M9");
    EXPECT_EQ(w->Label3->text(), "物料名称:   无此物料");
    delete w;
}

// Continuous printing prints every page in key order with its own heading
// (line 1 centred), ignores the toolbar and the close meanwhile, and stops
// after the page on which 取消打印 was pressed.
TEST_F(DbStockLedgerWindow, ContinuousPrintingIsOneStateTheWindowRespects)
{
    LedgerWindow *w = window(QStringLiteral("KF_FrmBatchAcc"));
    w->runQuery(range(2, 4));
    ASSERT_EQ(w->keys().size(), 2);
    QStringList printed;
    w->printPage = [&](LedgerWindow &lw, const LedgerPrintJob &job) {
        printed << job.heading.at(0).text.simplified() + QStringLiteral(" kind=%1 now=%2").arg(job.heading.at(0).kind)
                                                             .arg(job.atOnce);
        EXPECT_TRUE(lw.printing());
        EXPECT_TRUE(lw.Cmd_CancelPrint->isVisibleTo(&lw));
        lw.runAction(QStringLiteral("first")); // ignored while printing
        EXPECT_FALSE(lw.close());
    };
    ScriptedResponder ui;
    ui.answer(ResultOk);
    w->runAction(QStringLiteral("ld"));
    EXPECT_EQ(printed, (QStringList{"物料分类: 物料编码: M2 批号: B1 kind=1 now=1",
                                    "物料分类: 物料编码: M2 批号: B2 kind=1 now=1"}));
    EXPECT_FALSE(w->printing());
    EXPECT_FALSE(w->Cmd_CancelPrint->isVisibleTo(w));
    EXPECT_EQ(w->pagesPrinted(), 2);

    // Cancelled during the first page: no second page; the keys work again.
    printed.clear();
    w->printPage = [&](LedgerWindow &lw, const LedgerPrintJob &) {
        printed << lw.Label6->text();
        lw.Cmd_CancelPrint->click();
    };
    ui.answer(ResultOk);
    w->runAction(QStringLiteral("ld"));
    EXPECT_EQ(printed, QStringList{"批号:       B1"});
    w->runAction(QStringLiteral("last"));
    EXPECT_EQ(w->Label6->text(), "批号:       B2");

    // A single page prints with both heading lines at the left.
    LedgerPrintJob single;
    w->printPage = [&](LedgerWindow &, const LedgerPrintJob &job) { single = job; };
    w->runAction(QStringLiteral("yl"));
    EXPECT_TRUE(single.preview);
    EXPECT_EQ(single.heading.size(), 2);
    EXPECT_EQ(single.heading.at(0).kind, 0);
    EXPECT_EQ(single.title, "批次台帐");
    EXPECT_EQ(ui.texts(), (QStringList{"请确认是否开始连续打印帐页？", "请确认是否开始连续打印帐页？"}));
    EXPECT_TRUE(w->close());
    delete w;
}

// The summary-field choice gives the ticked fields in list order, whatever
// the order they were ticked in; each ledger keeps its own choice.
TEST_F(DbStockLedgerWindow, DigestChoiceIsEachLedgersOwn)
{
    KF_FrmDigest d;
    d.setTicked(3, true);
    d.setTicked(2, true);
    EXPECT_EQ(d.choice(), (QStringList{"", "opertype", "deptname", "", "", "", ""}));
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET OperType = '领用'"));
    LedgerWindow *stock = window();
    LedgerWindow *batch = window(QStringLiteral("KF_FrmBatchAcc"));
    stock->runQuery(range(2, 4));
    ScriptedResponder ui;
    ui.onDialog([](QDialog &dialog) {
        auto &digest = dynamic_cast<KF_FrmDigest &>(dialog);
        digest.setTicked(2, true);
        return int(QDialog::Rejected);
    });
    stock->runAction(QStringLiteral("zy"));
    EXPECT_EQ(stock->cell(stock->gridRowOf(1), QStringLiteral("003")), "") << "Cancel leaves the page";
    // The tick stayed; a field the run did not read runs it again, back on
    // the page shown.
    stock->runAction(QStringLiteral("next"));
    ui.onDialog([](QDialog &) { return int(QDialog::Accepted); });
    stock->runAction(QStringLiteral("zy"));
    EXPECT_EQ(stock->Label2->text(), "物料编码:   M2");
    EXPECT_EQ(stock->cell(stock->gridRowOf(1), QStringLiteral("003")), "领用,");
    EXPECT_EQ(batch->summarySlots(), QStringList(7, QString()));
    delete stock;
    delete batch;
}

// Through the registry, a line opens its bill code's window modally with that
// one document: a costed material receipt of the material ledger opens
// KF_FrmMateIn, an issue KF_FrmMateOut.
TEST_F(DbStockLedgerWindow, DrillDownOpensTheLinesWindowThroughTheRegistry)
{
    registerMaterialReceiptWindows(registry_);
    registerMaterialIssueWindows(registry_);
    LedgerWindow *w = window(QStringLiteral("KF_FrmMateAcc"));
    w->runQuery(range(2, 4));
    ASSERT_EQ(w->keys().size(), 2);
    ScriptedResponder ui;
    QStringList shown;
    const auto record = [&](QDialog &d) {
        shown << d.objectName();
        return int(QDialog::Rejected);
    };
    ui.onDialog(record).onDialog(record);
    w->CxbbGrid->setRow(w->gridRowOf(2)); // the costed material receipt
    w->OpenLineDocument();
    w->CxbbGrid->setRow(w->gridRowOf(1)); // the material issue
    w->OpenLineDocument();
    EXPECT_EQ(shown, (QStringList{"KF_FrmMateIn", "KF_FrmMateOut"}));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    for (const QString &kind : registry_.liveKinds())
        if (kind != u"KF_FrmMateAcc")
            registry_.release(kind);
    delete w;
}

// The batch ledger's dialog: the closed periods and the next one, the twelve
// periods with the login period chosen; the conditions it hands over; a
// warehouse of someone else's and a range that runs backwards are refused.
TEST_F(DbStockLedgerWindow, ConditionDialogHandsOverAndRefuses)
{
    conn().insertRow(QStringLiteral("KF_MArea"),
                     {{"WhCode", W1}, {"MArea", "A1"}, {"MAreaName", "一区"}, {"CodeLevel", 1}});
    conn().insertRow(QStringLiteral("KF_MArea"),
                     {{"WhCode", W2}, {"MArea", "A2"}, {"MAreaName", "二区"}, {"CodeLevel", 1}});
    ScriptedResponder ui;
    ui.answer(ResultOk, 3);
    LedgerWindow *w = window(QStringLiteral("KF_FrmBatchAcc"));
    auto *dialog = registry_.instance<LedgerQueryDialog>(QStringLiteral("KF_FrmBatchAccCxtj"));
    ASSERT_TRUE(dialog);
    LedgerQueryDialog &d = *dialog;
    d.fieldLayout();
    ASSERT_TRUE(d.periods);
    EXPECT_EQ(d.periods->Combo_Kjqj1->count(), 2) << "2025.01 closed, then 2025.02";
    EXPECT_EQ(d.periods->Combo_Kjqj2->count(), 12);
    EXPECT_EQ(d.periods->Combo_Kjqj2->currentText(), "2025.04");
    d.field(LedgerQueryDialog::Warehouse)->setValue(QStringLiteral("仓库W1"));
    d.field(LedgerQueryDialog::Material)->setValue(M2);
    d.field(LedgerQueryDialog::Batch)->setValue(QStringLiteral("B2"));
    d.periods->Combo_Kjqj1->setCurrentIndex(1);
    ASSERT_TRUE(d.CheckQueryRanges());
    const LedgerConditions c = d.ledgerConditions();
    EXPECT_EQ(c.from, (YearPeriod{2025, 2}));
    EXPECT_EQ(c.to, (YearPeriod{2025, 4}));
    EXPECT_EQ(c.whCode, W1);
    EXPECT_EQ(c.mnumber, M2);
    EXPECT_EQ(c.batch, "B2");
    // What Timer1 runs after OK: the dialog's conditions, kept for the paging.
    w->runFromDialog();
    ASSERT_EQ(w->keys().size(), 1);
    EXPECT_EQ(w->Label6->text(), "批号:       B2");
    EXPECT_EQ(w->conditions()->from, (YearPeriod{2025, 2}));

    // A storage area counts in its own warehouse only; a new warehouse empties it.
    d.field(LedgerQueryDialog::Area)->setValue(QStringLiteral("二区"));
    EXPECT_FALSE(d.CheckQueryRanges());
    d.field(LedgerQueryDialog::Area)->setValue(QStringLiteral("一区"));
    ASSERT_TRUE(d.CheckQueryRanges());
    EXPECT_EQ(d.ledgerConditions().area, "A1");
    d.field(LedgerQueryDialog::Warehouse)->setValue(QStringLiteral("仓库W3"));
    EXPECT_TRUE(d.field(LedgerQueryDialog::Area)->text().isEmpty());
    EXPECT_FALSE(d.CheckQueryRanges());
    d.field(LedgerQueryDialog::Warehouse)->setValue(QString());
    d.periods->Combo_Kjqj2->setCurrentIndex(0);
    EXPECT_FALSE(d.CheckQueryRanges());
    EXPECT_EQ(ui.texts(), (QStringList{"此货区不存在!", "此仓库不存在!", "日期范围应由小到大!"}));
    delete w;
}

// The condition dialog's lookups list what its OK takes: the operator's own
// warehouses (W3 is someone else's), the chosen warehouse's areas; an area
// field that shows the area it keeps opens its lookup on that area's code,
// which the list of areas by the start of their codes holds.
TEST_F(DbStockLedgerWindow, ConditionLookupsListWhatTheDialogTakes)
{
    conn().insertRow(QStringLiteral("KF_MArea"),
                     {{"WhCode", W1}, {"MArea", "A1"}, {"MAreaName", "一区"}, {"CodeLevel", 1}});
    conn().insertRow(QStringLiteral("KF_MArea"),
                     {{"WhCode", W2}, {"MArea", "A2"}, {"MAreaName", "二区"}, {"CodeLevel", 1}});
    ScriptedResponder ui;
    LedgerWindow *w = window(QStringLiteral("KF_FrmStockAcc"));
    auto *dialog = registry_.instance<LedgerQueryDialog>(QStringLiteral("KF_FrmStockAccCxtj"));
    ASSERT_TRUE(dialog);
    QStringList listed;
    QString startedFrom;
    const auto pick = [&](int field, const QString &search) {
        listed.clear();
        chooseInNextLookup(ui, search, listed, &startedFrom);
        QTest::keyClick(dialog->field(field), Qt::Key_F2);
    };
    pick(LedgerQueryDialog::Warehouse, W1);
    EXPECT_EQ(listed, (QStringList{W1, W2}));
    EXPECT_EQ(dialog->tag(LedgerQueryDialog::Warehouse), W1);
    pick(LedgerQueryDialog::Area, QStringLiteral("A1"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("A1")});
    EXPECT_EQ(dialog->text(LedgerQueryDialog::Area), QStringLiteral("一区"));
    pick(LedgerQueryDialog::Area, QString());
    EXPECT_EQ(startedFrom, QStringLiteral("A1"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("A1")});
    EXPECT_EQ(dialog->tag(LedgerQueryDialog::Area), QStringLiteral("A1"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    delete w;
}

// Every ledger reads its keys and every key's page within one snapshot: a
// line of M2 another workstation saves while M1's page shows stays out of
// the run, and the next run shows it. Each month row adds its lines.
TEST_F(DbStockLedgerWindow, EveryLedgerShowsOneResultOverAllItsPages)
{
    const struct {
        const char *kind, *bill, *batch;
    } cases[] = {{"KF_FrmStockAcc", "1201", ""}, {"KF_FrmBatchAcc", "1201", "B2"}, {"KF_FrmMateAcc", "1205", ""}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        LedgerWindow *w = window(QString::fromLatin1(k.kind));
        const auto save = [&] {
            line(document(QString::fromLatin1(k.bill), W1, 2025, 3), M2, QStringLiteral("7"), {},
                 QString::fromLatin1(k.batch));
        };
        const QStringList pages = test::expectOneResult(test::driveOf(*w, range(1, 4)), save, k.kind);
        EXPECT_GE(w->keys().size(), 2) << pages.join(u'\n').toStdString();
        for (int i = 0; i < w->pager().size(); ++i) {
            w->runAction(i == 0 ? QStringLiteral("first") : QStringLiteral("next"));
            test::expectMonthTotalsAddUp(*w, k.kind);
        }
        delete w;
    }
}


// The whole run of each ledger over every key's page, as it shows.
TEST_F(DbStockLedgerWindow, StockLedgerGoldenRows)
{
    std::unique_ptr<LedgerWindow> w(window(QStringLiteral("KF_FrmStockAcc")));
    test::expectGoldenRun(test::driveOf(*w, range(1, 4)), QStringLiteral("warehouse/books/golden/KF_FrmStockAcc.txt"));
}

TEST_F(DbStockLedgerWindow, BatchLedgerGoldenRows)
{
    std::unique_ptr<LedgerWindow> w(window(QStringLiteral("KF_FrmBatchAcc")));
    test::expectGoldenRun(test::driveOf(*w, range(1, 4)), QStringLiteral("warehouse/books/golden/KF_FrmBatchAcc.txt"));
}

TEST_F(DbStockLedgerWindow, MaterialLedgerGoldenRows)
{
    std::unique_ptr<LedgerWindow> w(window(QStringLiteral("KF_FrmMateAcc")));
    test::expectGoldenRun(test::driveOf(*w, range(1, 4)), QStringLiteral("warehouse/books/golden/KF_FrmMateAcc.txt"));
}
