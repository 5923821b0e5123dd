/*
 * Tests the receipt detail and total reports on three levels: the heading text alone, the queries
 * against a database, and the windows with their query dialogs. DbReceiptReports saves and audits
 * the orders and notices that give the figures used throughout, and DbReceiptReportWindows adds a
 * session and a window registry on top. A window test first installs an answer for the coming
 * dialog with ui->onDialog, then dispatches the report's code, looks the window up in the registry
 * and waits for its run before it reads the grid. Tests that save further notices do so on later
 * dates than the fixture's.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/reports/ReceiptReportWindows.h"
#include "app/Dispatcher.h"
#include "db/RecordSet.h"
#include "core/Session.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace ly;

// A Chinese character counts as two columns and an ASCII one as one. The pure text functions need
// no database, so this is a plain TEST without a fixture.
TEST(ReceiptReportHeading, PiecesArePaddedToDisplayWidthAndNeverCut)
{
    struct Case {
        const char *text;
        int width;
        const char *want;
    };
    // The first text is 3 * 2 + 1 = 7 wide and gets 3 spaces to reach 10. The second is trimmed
    // before it is padded. The last shows the edge: "a供" fills 3 columns and 应 would cross the
    // fourth, so the one column left over becomes a space after the whole text, although that text
    // is already 5 wide.
    const Case cases[] = {
        {"供应商:", 10, "供应商:   "},           // 7 wide
        {" ab ", 4, "ab  "},
        {"收料日期:2024-04-01", 10, "收料日期:2024-04-01"}, // wider: whole
        {"a供应", 4, "a供应 "},                    // 应 straddles 4
    };
    for (const Case &c : cases)
        EXPECT_EQ(padWholeToWidth(QString::fromUtf8(c.text), c.width).toStdString(), c.want) << c.text;
    // A piece's width covers its label and value together, and the line starts with four spaces.
    // "—2024-04-30" takes 2 + 10 columns and gets 8 spaces to make 20; the empty supplier still
    // takes its 20 columns, 7 for the label and 13 blank; the first piece is 15 wide against 10
    // and stays whole.
    EXPECT_EQ(reportHeadingLine({{QStringLiteral("日期:"), QStringLiteral("2024-04-01"), 10},
                                 {QStringLiteral("—"), QStringLiteral("2024-04-30"), 20},
                                 {QStringLiteral("供应商:"), QString(), 20}}),
              QStringLiteral("    日期:2024-04-01—2024-04-30        供应商:             "));
}

// Audited notices of an order in USD at 7 and of one in RMB, an unaudited
// notice, and an audited return notice.
class DbReceiptReports : public PurchaseOrderDbTest {
protected:
    // Leaves four audited lines behind: two from the dollar order, one from the RMB order and one
    // return. The figures expected in the tests below follow from these, so a change here shifts
    // nearly all of them.
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
        const long long usd = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        PurchaseOrderDraft rmbDraft = draft({QStringLiteral("P001")});
        // The second argument is the text shown and the third the code behind it. The draft's
        // currency and rate are both replaced, because amounts in the standard currency depend on
        // the rate.
        rmbDraft.header.set(PoFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
        rmbDraft.header.set(PoFieldRate, QStringLiteral("1"));
        const long long rmb = saveNew(rmbDraft);
        for (long long o : {usd, rmb})
            ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(o));
        // The stores are built with this context, in notice() as well as for the return, so it is
        // filled before the first of them is made.
        ctx.operatorCode = QStringLiteral("001");
        ctx.operatorName = QStringLiteral("张经理");
        ctx.accYear = 2024;
        usdNotice = notice(usd, "2024-04-16", true);
        rmbNotice = notice(rmb, "2024-04-20", true);
        // Dated between the RMB receipt and the return, so the reports would show it inside their
        // ranges if they did not ask for audited notices.
        notice(rmb, "2024-04-21", false);
        // A return is entered with positive figures, 2 at 50 for 100, and comes out of the detail
        // query as -2 and -100; the kind given to the store makes it a return. It names no order,
        // so supplier and line are set by hand. Cells 001, 006, 007 and 008 are material,
        // quantity, price and money.
        ReceiptNoticeDraft ret;
        ret.header.set(RnFieldDate, QStringLiteral("2024-04-22"));
        ret.header.set(RnFieldSupplier, QString(), QStringLiteral("S001"));
        ReceiptNoticeLine l;
        l.setCell(u"001", QStringLiteral("P001"));
        l.setCell(u"006", QStringLiteral("2"));
        l.setCell(u"007", QStringLiteral("50"));
        l.setCell(u"008", QStringLiteral("100"));
        ret.lines = {l};
        ReceiptNoticeStore returns(conn(), ctx, returnNoticeKind());
        EXPECT_TRUE(returns.save(ret, SaveMode::New, {}));
        EXPECT_TRUE(returns.audit(ret.id));
    }
    // Saves a notice for the whole of an order and returns its id. fillFromOrder takes supplier
    // and lines from the order, so the caller gives just a date; save() sets d.id, which audit()
    // and the return value then rely on.
    long long notice(long long order, const char *date, bool audit)
    {
        ReceiptNoticeStore store(conn(), ctx);
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QString::fromLatin1(date));
        // The order is found by the id in the code argument; "x" merely stands where its number
        // would be shown.
        d.header.set(RnFieldOrder, QStringLiteral("x"), QString::number(order));
        // EXPECT is used because googletest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(store.fillFromOrder(d));
        EXPECT_TRUE(store.save(d, SaveMode::New, {}));
        if (audit) {
            EXPECT_TRUE(store.audit(d.id));
        }
        return d.id;
    }
    ReceiptNoticeContext ctx;
    long long usdNotice = 0, rmbNotice = 0;
};

// Checks the plain list first and then one condition at a time. The dollar lines show the
// conversion: 10 at 11.30 dollars is 113, and at rate 7 the price becomes 79.10 and the amount
// 791.00.
TEST_F(DbReceiptReports, DetailListsAuditedLinesNewestFirstInTheStandardCurrency)
{
    ReceiptDetailConditions c;
    QVector<ReceiptDetailRow> rows = queryReceiptDetail(conn(), c);
    QStringList got;
    for (const ReceiptDetailRow &r : rows)
        got << r.date.toString(Qt::ISODate) + u' ' + r.material + u' ' + r.quantity.toString() + u' ' +
                   r.price.rounded(2).toString(2) + u' ' + r.money.rounded(2).toString(2);
    // The unaudited notice of the 21st is missing, and the two lines of the 16th keep their order
    // within the day. Price and money are rounded to 2 places before they are compared as text.
    EXPECT_EQ(got, (QStringList{QStringLiteral("2024-04-22 P001 -2 50.00 -100.00"),
                                QStringLiteral("2024-04-20 P001 10 11.30 113.00"),
                                QStringLiteral("2024-04-16 P001 10 79.10 791.00"),
                                QStringLiteral("2024-04-16 P002 10 79.10 791.00")}));

    struct Case {
        const char *name;
        std::function<void(ReceiptDetailConditions &)> set;
        int rows;
    };
    // The range from the 17th to the 21st leaves the receipt of the 20th. An amount of at least
    // 500 finds the two lines of 791, which in dollars would be 113 and fall short. A quantity of
    // at most 5 finds the return, since -2 counts with its sign. The quoted text matches no number
    // and yields no rows, where a condition pasted into the SQL would have matched them all.
    const Case cases[] = {
        {"date range", [](ReceiptDetailConditions &c) { c.dateFrom = QDate(2024, 4, 17); c.dateTo = QDate(2024, 4, 21); }, 1},
        {"material", [](ReceiptDetailConditions &c) { c.material = QStringLiteral("P002"); }, 1},
        {"money at least 500 in the standard currency", [](ReceiptDetailConditions &c) { c.moneyFrom = QStringLiteral("500"); }, 2},
        {"quantity at most 5", [](ReceiptDetailConditions &c) { c.quantityTo = QStringLiteral("5"); }, 1},
        {"a quote in the number is a value", [](ReceiptDetailConditions &c) { c.number = QStringLiteral("x' OR '1'='1"); }, 0},
        {"supplier", [](ReceiptDetailConditions &c) { c.supplier = QStringLiteral("S001"); }, 4},
    };
    for (const Case &k : cases) {
        // Each case starts from empty conditions, so its row count comes from the one condition it
        // sets.
        ReceiptDetailConditions cond;
        k.set(cond);
        EXPECT_EQ(queryReceiptDetail(conn(), cond).size(), k.rows) << k.name;
    }
}

TEST_F(DbReceiptReports, TotalGroupsBySupplierAndMaterialWithItsAveragePrice)
{
    QVector<ReceiptTotalRow> rows = queryReceiptTotal(conn(), {});
    ASSERT_EQ(rows.size(), 2);
    // P001: 10 at 79.1, 10 at 11.3, less 2 returned at 50: 18 for 804.
    EXPECT_EQ(rows[0].material, QStringLiteral("P001"));
    // The money is 791 + 113 - 100 = 804, and 804 / 18 gives 44.6667 at 4 places.
    EXPECT_EQ(rows[0].quantity, Decimal(18));
    EXPECT_EQ(rows[0].money.rounded(2), Decimal(804));
    EXPECT_EQ(rows[0].averagePrice()->rounded(4), Decimal::fromString(u"44.6667"));
    EXPECT_EQ(rows[1].money.rounded(2), Decimal(791));

    // Ending on the 21st leaves out the return of the 22nd, so the sum is 791 + 113 = 904.
    ReceiptTotalConditions c;
    c.dateTo = QDate(2024, 4, 21);
    c.material = QStringLiteral("P001");
    rows = queryReceiptTotal(conn(), c);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].money.rounded(2), Decimal(904));

    // These rows are made by hand to reach averagePrice() alone: 100 / -2 would be -50, which is
    // withheld, and a row without any figures has no quantity to divide by. The result is an
    // optional, so it has to be tested before it is read.
    ReceiptTotalRow returnedOnly;
    returnedOnly.quantity = Decimal(-2);
    returnedOnly.money = Decimal(100);
    EXPECT_FALSE(returnedOnly.averagePrice()); // negative quotient: blank
    EXPECT_FALSE(ReceiptTotalRow{}.averagePrice());
}

// A notice without an order of a thousand lines of P001 at 12,345,678.91 and
// a thousand of P002 at 123,456.78 (price 1, money as much; saved with one
// line each, the others copies of them): SUM's binary floating point makes
// 12345678909.9999 and 123456780.000001 of them, the total shows the exact
// sums and an average price of 1.
TEST_F(DbReceiptReports, AThousandLinesTotalToTheExactSums)
{
    // Dated the 25th, after the fixture's notices, so that the date condition below singles it
    // out.
    ReceiptNoticeDraft big;
    big.header.set(RnFieldDate, QStringLiteral("2024-04-25"));
    big.header.set(RnFieldSupplier, QString(), QStringLiteral("S001"));
    for (const auto &[material, figure] : {std::pair{"P001", "12345678.91"}, std::pair{"P002", "123456.78"}}) {
        ReceiptNoticeLine l;
        l.setCell(u"001", QString::fromLatin1(material));
        l.setCell(u"006", QString::fromLatin1(figure));
        l.setCell(u"007", QStringLiteral("1"));
        l.setCell(u"008", QString::fromLatin1(figure));
        big.lines.append(l);
    }
    ReceiptNoticeStore store(conn(), ctx);
    const BillOutcome saved = store.save(big, SaveMode::New, {});
    ASSERT_TRUE(saved) << saved.message.toStdString();
    ASSERT_TRUE(store.audit(big.id));
    // The column list comes from the catalog, so the copies take over each column of the table as
    // it stands. Just the line id is replaced by an expression; the main id is copied as it is,
    // which puts the new lines under the same audited notice.
    QStringList columns, copied;
    for (const ColumnDef &col : conn().catalog().table(u"Cg_PurReciptSub")->columns) {
        columns << col.name;
        copied << (col.name.compare(u"PurReciptSubID", Qt::CaseInsensitive) == 0
                       ? QStringLiteral("s.PurReciptSubID + 2 * n.i")
                       : QStringLiteral("s.") + col.name);
    }
    // The recursive part counts n from 1 to 999 and is joined with the two saved lines, giving
    // 1998 copies and 2000 lines in all. Adding 2 * n.i keeps the line ids apart: neighbouring ids
    // 1 and 2 give 3 and 4, then 5 and 6, up to 1999 and 2000. With more than two saved lines the
    // factor would have to grow too.
    conn().execute(QStringLiteral("INSERT INTO Cg_PurReciptSub (%1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                  "SELECT i + 1 FROM n WHERE i < 999) SELECT %2 FROM Cg_PurReciptSub s, n "
                                  "WHERE s.PurReciptMainID = ?")
                       .arg(columns.join(u", "), copied.join(u", ")),
                   {big.id});

    ReceiptTotalConditions c;
    c.dateFrom = c.dateTo = QDate(2024, 4, 25);
    const QVector<ReceiptTotalRow> rows = queryReceiptTotal(conn(), c);
    ASSERT_EQ(rows.size(), 2);
    // 12345678.91 and 123456.78 times 1000. The sums are compared as text and without rounding,
    // unlike in the test above, so a stray digit far behind the point would show.
    for (const auto &[row, sum] : {std::pair{0, "12345678910"}, std::pair{1, "123456780"}}) {
        SCOPED_TRACE(rows[row].material.toStdString());
        EXPECT_EQ(rows[row].quantity.toString(), QString::fromLatin1(sum));
        EXPECT_EQ(rows[row].money.toString(), QString::fromLatin1(sum));
        ASSERT_TRUE(rows[row].averagePrice());
        EXPECT_EQ(*rows[row].averagePrice(), Decimal(1));
    }
}

// Both reports from the desktop, through their query dialogs.
class DbReceiptReportWindows : public DbReceiptReports {
protected:
    // The windows take their session and registry from the surroundings, so both scopes are put up
    // before a test dispatches anything. The windows are registered in the registry before its
    // scope begins.
    void SetUp() override
    {
        DbReceiptReports::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerReceiptReportWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Takes down in reverse of SetUp: windows first, then the registry scope and the window kinds
    // still alive, then the session scope and its connection, and the database fixture last. A
    // QPointer turns null when its window has already been deleted, hence the test before close().
    void TearDown() override
    {
        for (QWidget *w : opened_)
            if (w)
                w->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        DbReceiptReports::TearDown();
    }
    // The grid's texts of one column key, data rows only.
    static QStringList column(ListWindow &w, const char *key)
    {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        // The column is looked up by its key, so the tests do not depend on where the layout
        // places it; the fixed rows at the top are headings and are skipped.
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }

    // Opens the report from the desktop with its dialog answered by `fill`
    // and holds its rows against the golden file of the window's name.
    void expectGolden(const char *code, const char *kind, const std::function<void(QueryDialog &)> &fill)
    {
        // The handler has to be in place before the dispatch below, which brings the dialog up. It
        // keeps a reference to fill, which is good for as long as this call lasts. The cast to a
        // reference throws std::bad_cast if a dialog of another type appears.
        ui->onDialog([&fill](QDialog &d) {
            auto &q = dynamic_cast<QueryDialog &>(d);
            fill(q);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        ASSERT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        QPointer<ReportWindow> w = registry_.existing<ReportWindow>(QString::fromLatin1(kind));
        ASSERT_TRUE(w);
        // Noted as soon as it is found, so that TearDown closes the window even if a later check
        // fails.
        opened_ << w.data();
        // The grid is filled by a run that may still be going on when the dispatch returns, so its
        // rows are compared after the wait.
        EXPECT_TRUE(waitUntilRun(*w));
        EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
        test::expectGoldenRows(*w->CxbbGrid,
                               QStringLiteral("purchasing/reports/golden/%1.txt").arg(QString::fromLatin1(kind)));
    }

    // Each scope is declared after the object it refers to. Members are destroyed in reverse
    // order, so a scope left standing would still go before its session or registry.
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QVector<QPointer<QWidget>> opened_;
};

TEST_F(DbReceiptReportWindows, DetailAndTotalReadTheAuditedLinesWithTheirConditionsOnTheTitleStrip)
{
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_PaymentQuery &>(d);
        q.LrText[Cg_PaymentQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
        q.LrText[Cg_PaymentQuery::DateTo]->setValue(QStringLiteral("2024-04-30"));
        // An amount from 100 drops the return of -100, so the detail grid below has three of the
        // four lines.
        q.LrText[Cg_PaymentQuery::MoneyFrom]->setValue(QStringLiteral("100"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_slmxb")), DispatchOutcome::Done);
    QPointer<Cg_PaymentList> detail = registry_.existing<Cg_PaymentList>(QStringLiteral("Cg_PaymentList"));
    ASSERT_TRUE(detail);
    opened_ << detail.data();
    EXPECT_TRUE(waitUntilRun(*detail));
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("采购收料明细表"));
    EXPECT_EQ(column(*detail, "022"), (QStringList{QStringLiteral("113"), QStringLiteral("791"), QStringLiteral("791")}));
    EXPECT_EQ(detail->Lbl_Xslabel[0]->text(), QStringLiteral("2024-04-01"));
    EXPECT_EQ(detail->Lbl_Xslabel[1]->text(), QStringLiteral("2024-04-30"));
    // Both a missing action and a disabled one pass.
    const QAction *add = detail->action(QStringLiteral("xz"));
    EXPECT_FALSE(add && add->isEnabled()); // a report adds nothing

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_ReciptTotalQuery &>(d);
        // No amount is asked for here, so the return counts again and P001 comes to 18 for 804.
        q.LrText[Cg_ReciptTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
        q.LrText[Cg_ReciptTotalQuery::DateTo]->setValue(QStringLiteral("2024-04-30"));
        q.QdCommand->click();
        return q.result();
    });
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_sltjb")), DispatchOutcome::Done);
    QPointer<Cg_ReceiptTotalList> total = registry_.existing<Cg_ReceiptTotalList>(QStringLiteral("Cg_ReceiptTotalList"));
    ASSERT_TRUE(total);
    opened_ << total.data();
    EXPECT_TRUE(waitUntilRun(*total));
    EXPECT_EQ(column(*total, "003"), (QStringList{QStringLiteral("P001"), QStringLiteral("P002")}));
    EXPECT_EQ(column(*total, "007"), (QStringList{QStringLiteral("18"), QStringLiteral("10")}));
    EXPECT_EQ(column(*total, "009"), (QStringList{QStringLiteral("804"), QStringLiteral("791")}));
    // 804 / 18 is 44.666..., and comparing just the leading digits leaves open how many decimals
    // the column shows.
    EXPECT_TRUE(column(*total, "008").first().startsWith(u"44.66")) << column(*total, "008").join(u'|').toStdString();
}

// The printed page carries the conditions of the last query under the title,
// in the labels' padded pieces; the total report adds a line for department
// and salesperson.
TEST_F(DbReceiptReportWindows, PrintedHeadingCarriesTheConditionsOfTheLastQuery)
{
    test::RecordingPrinters printers;
    // Triggers the window's preview, takes the texts of the first page from the preview dialog and
    // turns the dialog down. trigger() runs the connected slots before it returns and the dialog
    // is answered within it, so texts is filled by the time it is handed back.
    const auto preview = [&](ListWindow &w) {
        QStringList texts;
        ui->onDialog([&](QDialog &d) {
            texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
            return int(QDialog::Rejected);
        });
        w.action(QStringLiteral("yl"))->trigger();
        return texts;
    };
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_PaymentQuery &>(d);
        q.LrText[Cg_PaymentQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
        q.LrText[Cg_PaymentQuery::DateTo]->setValue(QStringLiteral("2024-04-30"));
        q.LrText[Cg_PaymentQuery::Material]->setValue(QStringLiteral("P001"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_slmxb")), DispatchOutcome::Done);
    QPointer<Cg_PaymentList> detail = registry_.existing<Cg_PaymentList>(QStringLiteral("Cg_PaymentList"));
    ASSERT_TRUE(detail);
    opened_ << detail.data();
    EXPECT_TRUE(waitUntilRun(*detail));
    // The expected text is built by the function that the heading test at the top pins down, so
    // this test is about which labels, values and widths the window passes. The outer blanks are
    // trimmed off before the search; the padding between the pieces still has to match.
    const QString want = reportHeadingLine({{QStringLiteral("收料日期:"), QStringLiteral("2024-04-01"), 10},
                                            {QStringLiteral("—"), QStringLiteral("2024-04-30"), 20},
                                            {QStringLiteral("供应商:"), QString(), 20},
                                            {QStringLiteral("物料编码:"), QStringLiteral("P001"), 20}});
    QStringList texts = preview(*detail);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(want.trimmed()) || t.contains(want.trimmed()); }))
        << want.toStdString() << " in " << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("合计"))); // the receiving reports close with no totals row

    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_ReciptTotalQuery &>(d);
        q.LrText[Cg_ReciptTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
        // Clears the end date, so that the heading is tested with a dash and nothing after it.
        q.LrText[Cg_ReciptTotalQuery::DateTo]->setValue(QString());
        q.QdCommand->click();
        return q.result();
    });
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_sltjb")), DispatchOutcome::Done);
    QPointer<Cg_ReceiptTotalList> total = registry_.existing<Cg_ReceiptTotalList>(QStringLiteral("Cg_ReceiptTotalList"));
    ASSERT_TRUE(total);
    opened_ << total.data();
    EXPECT_TRUE(waitUntilRun(*total));
    texts = preview(*total);
    // An empty condition keeps its place: the dash alone is 2 wide and is followed by 18 spaces
    // before 供应商. trimmed() takes off the indent and the padding of the last piece, nothing in
    // between.
    const QString line2 = reportHeadingLine({{QStringLiteral("日期:"), QStringLiteral("2024-04-01"), 10},
                                             {QStringLiteral("—"), QString(), 20},
                                             {QStringLiteral("供应商:"), QString(), 20},
                                             {QStringLiteral("物料名称:"), QString(), 20}})
                              .trimmed();
    // The department label is 5 wide and padded with 15 spaces, which fixes where the salesperson
    // begins.
    const QString line3 =
        reportHeadingLine({{QStringLiteral("部门:"), QString(), 20}, {QStringLiteral("业务员:"), QString(), 20}}).trimmed();
    for (const QString &want : {line2, line3})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(want); }))
            << want.toStdString() << " in " << texts.join(u'|').toStdString();
}

// The detail and the total show the notices of the moment their run began,
// whatever another workstation audits meanwhile, until the next query; their
// rows are read a row a slice.
TEST_F(DbReceiptReportWindows, DetailAndTotalShowOneResult)
{
    // Shared by both reports and counted on through them, so each saved notice has a day of its
    // own. The first falls on the 23rd and the eighth on the 30th; a ninth would make the 31st,
    // which April does not have.
    int saved = 0;
    // An audited return notice of P001: 1 at 50, on the 23rd and after.
    const auto save = [&] {
        // Each such return lies within the April range of the queries and would change their
        // result: the first adds a line to the detail and takes P001 in the total from 18 for 804
        // to 17 for 754.
        ReceiptNoticeDraft ret;
        ret.header.set(RnFieldDate, QStringLiteral("2024-04-%1").arg(22 + ++saved));
        ret.header.set(RnFieldSupplier, QString(), QStringLiteral("S001"));
        ReceiptNoticeLine l;
        l.setCell(u"001", QStringLiteral("P001"));
        l.setCell(u"006", QStringLiteral("1"));
        l.setCell(u"007", QStringLiteral("50"));
        l.setCell(u"008", QStringLiteral("50"));
        ret.lines = {l};
        ReceiptNoticeStore returns(conn(), ctx, returnNoticeKind());
        ASSERT_TRUE(returns.save(ret, SaveMode::New, {}));
        ASSERT_TRUE(returns.audit(ret.id));
    };
    const struct {
        const char *code, *kind;
        std::function<void(QDialog &)> fill;
    } cases[] = {
        {"Cg_slmxb", "Cg_PaymentList",
         [](QDialog &d) {
             auto &q = dynamic_cast<Cg_PaymentQuery &>(d);
             q.LrText[Cg_PaymentQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
             q.LrText[Cg_PaymentQuery::DateTo]->setValue(QStringLiteral("2024-04-30"));
         }},
        {"Cg_sltjb", "Cg_ReceiptTotalList",
         [](QDialog &d) {
             auto &q = dynamic_cast<Cg_ReciptTotalQuery &>(d);
             q.LrText[Cg_ReciptTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-01"));
             q.LrText[Cg_ReciptTotalQuery::DateTo]->setValue(QStringLiteral("2024-04-30"));
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        // Installed anew in each round, since it refers to that round's k: fill sets the dates
        // through the dialog's own type, and the shared base type is enough to press OK.
        ui->onDialog([&k](QDialog &d) {
            k.fill(d);
            auto &q = dynamic_cast<QueryDialog &>(d);
            q.QdCommand->click();
            return q.result();
        });
        Dispatcher dispatcher;
        ASSERT_EQ(dispatcher.Zxxymk(QString::fromLatin1(k.code)), DispatchOutcome::Done);
        QPointer<ReportWindow> w = registry_.existing<ReportWindow>(QString::fromLatin1(k.kind));
        ASSERT_TRUE(w);
        opened_ << w.data();
        EXPECT_TRUE(waitUntilRun(*w));
        // One row a slice gives the run as many breaks as it has rows, so a notice can be audited
        // between two of them. It is set after the first run has finished.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.kind);
    }
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// The whole result of the detail and of the total for April, as they show.
static void april(QueryDialog &q, int from, int to)
{
    // Field indexes belong to the dialog's own enum, so the caller passes those of the dialog it
    // opens.
    q.LrText[from]->setValue(QStringLiteral("2024-04-01"));
    q.LrText[to]->setValue(QStringLiteral("2024-04-30"));
}

TEST_F(DbReceiptReportWindows, DetailGoldenRows)
{
    // A new notice's number follows the month it is made in.
    const RecordSet notices = conn().query(QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain ORDER BY PurReciptMainID"));
    // The numbers are replaced by SL1, SL2 and on in the order of the ids, so the golden file
    // holds in whatever month the test runs. The unaudited notice is counted too and uses up a
    // number, which leaves a gap in the report.
    for (int r = 0; r < notices.recordCount(); ++r)
        conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET PurReciptNum = ? WHERE PurReciptMainID = ?"),
                       {QStringLiteral("SL%1").arg(r + 1), notices.toInt64(r, 0)});
    expectGolden("Cg_slmxb", "Cg_PaymentList",
                 [](QueryDialog &q) { april(q, Cg_PaymentQuery::DateFrom, Cg_PaymentQuery::DateTo); });
}

TEST_F(DbReceiptReportWindows, TotalGoldenRows)
{
    // The notice numbers stay as generated here: a total row stands for a supplier and material
    // across notices.
    expectGolden("Cg_sltjb", "Cg_ReceiptTotalList",
                 [](QueryDialog &q) { april(q, Cg_ReciptTotalQuery::DateFrom, Cg_ReciptTotalQuery::DateTo); });
}

// The detail dialog's captions, and its OK keeping each range in order:
// dates, then quantities, then amounts, only the first reversed one told
// with its "from" field focused. An end too long to compare exactly is
// refused at its field, never read as another number.
TEST_F(DbReceiptReportWindows, TheDetailDialogRefusesAReversedRangeTheFirstInItsOrder)
{
    using Q = Cg_PaymentQuery;
    Q q;
    // The dialog is used directly, without the dispatcher; its fields are laid out first, as the
    // captions are read and the values set right after.
    q.fieldLayout();
    QStringList captions;
    // A slot of the array may hold no label; it then counts as an empty caption, so that the
    // positions still line up.
    for (QLabel *l : q.Label1)
        captions << (l ? l->text() : QString());
    EXPECT_EQ(captions, (QStringList{"收料通知单号:", "计划单号:", "供应商:", "采购物料分类:", "物料编码:", "收料日期:",
                                     "—", "数量:", "—", "金额:", "—", "订单号:"}));

    // A 1 and 39 zeros, 40 digits in all.
    const QString fortyDigits = QStringLiteral("1") + QString(39, u'0');
    struct Case {
        const char *what;
        QStringList ends; // dates, quantities, amounts: from and to of each
        const char *message; // nullptr: accepted
        int focus;
    };
    // Ends compare as numbers, so 99.99 lies below 100, and 10.5 equals 10.50. An empty quantity
    // from counts as 0, which makes a to of -1 reversed and a to of 5 fine, while an empty to
    // drops the check. The limit is 15 significant digits: 0.1234567890123456 has 16 and is
    // refused, but 123456789012.3450 passes because its closing zero does not count. The 40-digit
    // quantity is refused at its own field, although 0 up to it would be in order.
    const Case cases[] = {
        {"dates", {"2024-04-30", "2024-04-01", "", "", "", ""}, "查询收料日期范围应由小到大!", Q::DateFrom},
        {"quantities", {"2024-04-01", "2024-04-30", "5", "2", "", ""}, "查询数量范围应由小到大!", Q::QtyFrom},
        {"amounts", {"", "", "", "", "100", "99.99"}, "查询金额范围应由小到大!", Q::MoneyFrom},
        {"an empty from reads as 0", {"", "", "", "-1", "", ""}, "查询数量范围应由小到大!", Q::QtyFrom},
        {"all three reversed: the dates", {"2024-04-30", "2024-04-01", "5", "2", "100", "1"},
         "查询收料日期范围应由小到大!", Q::DateFrom},
        {"amounts after good quantities", {"", "", "1", "2", "3", "-3"}, "查询金额范围应由小到大!", Q::MoneyFrom},
        {"a 40-digit quantity to", {"", "", "", fortyDigits, "", ""}, "录入数据超出允许范围!", Q::QtyTo},
        {"a 40-digit amount from", {"", "", "", "", fortyDigits, ""}, "录入数据超出允许范围!", Q::MoneyFrom},
        {"16 significant digits", {"", "", "0.1234567890123456", "", "", ""}, "录入数据超出允许范围!", Q::QtyFrom},
        {"equal ends", {"2024-04-16", "2024-04-16", "5", "5", "10.5", "10.50"}, nullptr, 0},
        {"an empty to skips its check", {"2024-04-16", "", "9", "", "100", ""}, nullptr, 0},
        {"from empty to 5", {"", "", "", "5", "", ""}, nullptr, 0},
        {"15 significant digits", {"", "", "", "", "0", "123456789012.3450"}, nullptr, 0},
    };
    // Follows the order of the ends in a case: from and to for dates, quantities and amounts.
    const int fields[] = {Q::DateFrom, Q::DateTo, Q::QtyFrom, Q::QtyTo, Q::MoneyFrom, Q::MoneyTo};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All six fields are set each time, empty ones included, so nothing remains from the case
        // before in the one shared dialog.
        for (int i = 0; i < 6; ++i)
            q.LrText[fields[i]]->setValue(c.ends.at(i));
        // Messages pile up over the cases, so the number so far marks where this case's begin. An
        // answer is queued just for the cases that expect a message box.
        const qsizetype before = ui->messages().size();
        if (c.message)
            ui->answer(ResultOk);
        EXPECT_EQ(q.CheckQueryRanges(), c.message == nullptr);
        const QStringList told = ui->texts().mid(before);
        EXPECT_EQ(told, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (c.message) {
            // focusWidget() gives the child that last took the focus within the dialog, which
            // works although the dialog is not the active window. The focus of accepted cases is
            // not looked at.
            EXPECT_EQ(q.focusWidget(), q.LrText[c.focus]);
        }
    }
}

// The total dialog: its conditions on the tabs 基本条件 and 辅助条件, and
// its dates kept in order.
TEST_F(DbReceiptReportWindows, TheTotalDialogHoldsItsConditionsOnTwoTabsAndItsDatesInOrder)
{
    using Q = Cg_ReciptTotalQuery;
    Q q;
    q.fieldLayout();
    ASSERT_TRUE(q.SSTab1);
    ASSERT_EQ(q.SSTab1->count(), 2);
    EXPECT_EQ(q.SSTab1->tabText(0), QStringLiteral("基本条件"));
    EXPECT_EQ(q.SSTab1->tabText(1), QStringLiteral("辅助条件"));
    QStringList onTabs;
    // Runs over the enum values from DateFrom to Person, so their order is part of the
    // expectation. Each entry is the index of the tab page that is the field's direct parent,
    // followed by its caption; a field outside the pages would show as -1.
    for (int i = Q::DateFrom; i <= Q::Person; ++i)
        onTabs << QStringLiteral("%1%2").arg(q.SSTab1->indexOf(q.LrText[i]->parentWidget())).arg(q.Label1[i]->text());
    EXPECT_EQ(onTabs, (QStringList{"0日期:", "0—", "0供应商:", "0采购物料分类:", "0物料名称:", "0收发类别:",
                                   "1运输方式:", "1部门:", "1业务员:"}));

    // A range with one end open is in order on either side; just a from later than its to is
    // refused, with the message the detail dialog uses as well.
    const struct {
        const char *from, *to;
        bool accepted;
    } cases[] = {{"2024-04-30", "2024-04-01", false},
                 {"2024-04-16", "2024-04-16", true},
                 {"2024-04-30", "", true},
                 {"", "2024-04-01", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        // Both ends are set in each case, which also clears what the case before left behind.
        q.LrText[Q::DateFrom]->setValue(QString::fromLatin1(c.from));
        q.LrText[Q::DateTo]->setValue(QString::fromLatin1(c.to));
        const qsizetype before = ui->messages().size();
        if (!c.accepted)
            ui->answer(ResultOk);
        EXPECT_EQ(q.CheckQueryRanges(), c.accepted);
        EXPECT_EQ(ui->texts().mid(before),
                  c.accepted ? QStringList{} : QStringList{QStringLiteral("查询收料日期范围应由小到大!")});
        if (!c.accepted) {
            EXPECT_EQ(q.focusWidget(), q.LrText[Q::DateFrom]);
        }
    }
}

// A group whose returns cancel its receipts shows its sums, 0 and 0, and
// no average; one whose sums have opposite signs shows them, no average.
TEST_F(DbReceiptReportWindows, AGroupThatNetsToNothingShowsItsZeroSumsWithoutAnAverage)
{
    // P002: 10 received at 79.1, all of them returned; P001: 18 for 804
    // less one returned for 900.
    const auto returned = [this](const char *material, const char *quantity, const char *money) {
        ReceiptNoticeDraft ret;
        ret.header.set(RnFieldDate, QStringLiteral("2024-04-23"));
        ret.header.set(RnFieldSupplier, QString(), QStringLiteral("S001"));
        ReceiptNoticeLine l;
        l.setCell(u"001", QString::fromLatin1(material));
        l.setCell(u"006", QString::fromLatin1(quantity));
        l.setCell(u"007", (Decimal::fromString(QString::fromLatin1(money)) / Decimal::fromString(QString::fromLatin1(quantity))).toString());
        l.setCell(u"008", QString::fromLatin1(money));
        ret.lines = {l};
        ReceiptNoticeStore returns(conn(), ctx, returnNoticeKind());
        ASSERT_TRUE(returns.save(ret, SaveMode::New, {}));
        ASSERT_TRUE(returns.audit(ret.id));
    };
    // P002 comes to 10 - 10 = 0 and 791 - 791 = 0. P001 comes to 18 - 1 = 17 and 804 - 900 = -96.
    returned("P002", "10", "791");
    returned("P001", "1", "900");
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_ReciptTotalQuery &>(d);
        april(q, Cg_ReciptTotalQuery::DateFrom, Cg_ReciptTotalQuery::DateTo);
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    ASSERT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_sltjb")), DispatchOutcome::Done);
    QPointer<Cg_ReceiptTotalList> total = registry_.existing<Cg_ReceiptTotalList>(QStringLiteral("Cg_ReceiptTotalList"));
    ASSERT_TRUE(total);
    opened_ << total.data();
    EXPECT_TRUE(waitUntilRun(*total));
    // The group that nets to zero keeps its row and shows its zeros as figures, not blanks.
    EXPECT_EQ(column(*total, "003"), (QStringList{"P001", "P002"}));
    EXPECT_EQ(column(*total, "007"), (QStringList{"17", "0"}));
    EXPECT_EQ(column(*total, "009"), (QStringList{"-96", "0"}));
    // P001 would average -96 / 17, which is negative, and P002 has no quantity to divide by, so
    // both cells stay empty.
    EXPECT_EQ(column(*total, "008"), (QStringList{"", ""}));
}
