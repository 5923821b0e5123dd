/*
 * Tests the purchase invoice detail, statistics and charge analysis at two levels. The first tests
 * build filters and call the query functions directly, comparing rows joined into text; the later
 * ones open the three report windows through the Dispatcher, with a ScriptedResponder filling in
 * the dialogs and answering messages. Both levels use the fixture's invoices, so figures proven on
 * the query level return in the windows' columns. Handlers and answers must be queued before the
 * action that needs them, and the grid is read only after the run has been waited for.
 */
#include "purchasing/reports/PurchaseReportFixture.h"

#include "purchasing/reports/PurchaseInvoiceReportWindows.h"
#include "app/Dispatcher.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ly;

namespace {

// Builds a default filter and lets set change a few of its fields, so a table entry can state just
// the conditions it is about. F has to be named by the caller, while S is deduced.
template <class F, class S> F with(S set)
{
    F f;
    set(f);
    return f;
}

// Joins the cell texts with bars. An empty cell leaves two bars side by side, so a missing model
// or unit shows up in the comparison and the later cells keep their places.
QString joined(const QVector<AnalysisCell> &cells)
{
    QStringList out;
    for (const AnalysisCell &c : cells)
        out << c.text;
    return out.join(u'|');
}

} // namespace

class DbPurchaseInvoiceReports : public PurchaseReportDbTest {};

TEST_F(DbPurchaseInvoiceReports, TheDetailListsAuditedLinesUnderEachCondition)
{
    const auto lines = [this](const InvoiceDetailFilter &f) {
        // The condition carries its SQL and its arguments together, and they must come from the
        // same filter so that the placeholders match. The text is appended directly after the
        // alias a.
        const QueryCondition w = invoiceDetailCondition(conn().dialect(), f);
        RecordSet rs = conn().query(QStringLiteral("SELECT a.InvoiceNum, a.InvoiceSubID FROM Cg_V_InvoiceBill a") + w.sql +
                                        QStringLiteral(" ORDER BY a.InvoiceDate, a.InvoiceNum, a.InvoiceSubID"),
                                    w.args);
        QStringList out;
        // Each line becomes invoice number and line number, such as I2:1, in the fixed order of
        // the query, so whole lists can be compared.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"InvoiceNum") + u':' + rs.trimmed(u"InvoiceSubID");
        return out;
    };
    using F = InvoiceDetailFilter;
    // A default filter still leaves out the unaudited I4, even when I4 is asked for by number.
    // Limits include their own value: an amount up to 60.00 keeps I1:1 at 60, and a quantity from
    // 5 keeps I2:1 at 5. The text 65元 counts as 65, which admits I2:1 at 70 but not I1:1 at 60. In
    // a class, the underscore of 0_ is matched literally; as a wildcard it would have found the
    // lines of class 01.
    const struct {
        const char *what;
        InvoiceDetailFilter filter;
        QStringList rows;
    } cases[] = {
        {"everything audited", {}, {"I1:1", "I1:2", "I1:3", "I1:4", "I2:1", "I2:2", "I3:1", "I3:2", "I5:1"}},
        {"VAT", with<F>([](F &f) { f.sort = 1; }), {"I2:1", "I2:2", "I5:1"}},
        {"ordinary and red", with<F>([](F &f) { f.sort = 2, f.kind = 2; }), {"I3:1", "I3:2"}},
        {"blue and settled", with<F>([](F &f) { f.kind = 1, f.settled = 1; }), {"I1:1", "I1:2", "I1:3", "I1:4"}},
        {"red and settled", with<F>([](F &f) { f.kind = 2, f.settled = 1; }), {}},
        {"not settled", with<F>([](F &f) { f.settled = 2; }), {"I2:1", "I2:2", "I3:1", "I3:2", "I5:1"}},
        {"number", with<F>([](F &f) { f.number = "I2"; }), {"I2:1", "I2:2"}},
        {"paper number", with<F>([](F &f) { f.numberAsIssued = "ZS5"; }), {"I5:1"}},
        {"the unaudited invoice", with<F>([](F &f) { f.number = "I4"; }), {}},
        {"supplier and department", with<F>([](F &f) { f.supplier = "S2", f.department = "D2"; }), {"I2:1", "I2:2", "I5:1"}},
        {"class and its subclasses", with<F>([](F &f) { f.purSort = "01"; }), {"I1:1", "I2:1", "I3:1", "I5:1"}},
        {"a wildcard typed in a class", with<F>([](F &f) { f.purSort = "0_"; }), {}},
        {"material", with<F>([](F &f) { f.material = "C1"; }), {"I1:3", "I1:4"}},
        {"from a date", with<F>([](F &f) { f.dateFrom = QDate(2024, 3, 13); }), {"I3:1", "I3:2", "I5:1"}},
        {"up to a date", with<F>([](F &f) { f.dateTo = QDate(2024, 3, 10); }), {"I1:1", "I1:2", "I1:3", "I1:4"}},
        {"quantity from", with<F>([](F &f) { f.quantityFrom = "5"; }), {"I1:1", "I2:1"}},
        {"quantity up to, below zero", with<F>([](F &f) { f.quantityTo = "-1"; }), {"I3:1", "I3:2"}},
        {"amount range", with<F>([](F &f) { f.moneyFrom = "10", f.moneyTo = "60.00"; }), {"I1:1", "I1:2", "I5:1"}},
        {"a typed amount read by its leading number", with<F>([](F &f) { f.moneyFrom = "65元"; }), {"I2:1"}},
        {"buyer", with<F>([](F &f) { f.person = "B1"; }), {"I1:1", "I1:2", "I1:3", "I1:4", "I3:1", "I3:2"}},
    };
    // Runs all the cases even if one fails, and the text in what tells which condition it was.
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.filter), c.rows) << c.what;
}

TEST_F(DbPurchaseInvoiceReports, TheStatisticsSumPerCurrencyRateSupplierAndMaterial)
{
    // Supplier, name, currency, rate, material, name, model, unit, quantity,
    // unit price, amount, tax, amount with tax. The red invoice lowers S1's
    // sums (its M2 comes to nothing: no price); USD at two rates makes two
    // rows; the unaudited I4 never counts.
    const auto rows = [this](const InvoiceTotalFilter &f) {
        // Goes through invoiceTotalCells, so the comparison covers the formatting of the cells as
        // well as the sums.
        QStringList out;
        for (const InvoiceTotalRow &r : queryInvoiceTotals(conn(), f))
            out << joined(invoiceTotalCells(r));
        return out;
    };
    // S1's M1 is I1's 6 for 60 less the red I3's 1 for 10, which leaves 5 for 50 at a price of 10;
    // the tax falls likewise from 10.2 to 8.5. For M2, 3 less 3 leaves nothing to divide by, and
    // the price is blank.
    EXPECT_EQ(rows({}), (QStringList{
                            "S1|艾睿电子|人民币|1.0000|C1|运费|||2|4|8|0|8",
                            "S1|艾睿电子|人民币|1.0000|M1|LM358|SOP8|PCS|5|10|50|8.5|58.5",
                            "S1|艾睿电子|人民币|1.0000|M2|NE555|DIP8|PCS|0||0|0|0",
                            "S2|大联大|美元|7.0000|C2|保险费|||1|2|2|0|2",
                            "S2|大联大|美元|6.8000|M1|LM358|SOP8|PCS|2|6.8|13.6|2|15.6",
                            "S2|大联大|美元|7.0000|M1|LM358|SOP8|PCS|5|14|70|11.9|81.9",
                        }));
    using F = InvoiceTotalFilter;
    // Two rows, M1 at each of the two rates; the charge C2 is also in USD but lies outside class
    // 01.
    EXPECT_EQ(rows(with<F>([](F &f) { f.currency = "USD", f.purSort = "01"; })).size(), 2);
    // Ending on 03-12 leaves out the red invoice of 03-15, so S1's M1 is back at 6 for 60, and
    // I5's rate of 6.8 drops out as well.
    EXPECT_EQ(rows(with<F>([](F &f) { f.dateTo = QDate(2024, 3, 12), f.material = "M1"; })),
              (QStringList{"S1|艾睿电子|人民币|1.0000|M1|LM358|SOP8|PCS|6|10|60|10.2|70.2",
                           "S2|大联大|美元|7.0000|M1|LM358|SOP8|PCS|5|14|70|11.9|81.9"}));
    EXPECT_TRUE(rows(with<F>([](F &f) { f.person = "B2", f.payment = "01"; })).isEmpty());
}

// Feeds invoiceTotalCells with rows made by hand, without a database, to reach combinations of
// sign, zero and missing rate. The price is amount divided by quantity: -10 over -2 gives 5, and
// 100 over 3 is cut to fifteen digits.
TEST(PurchaseInvoiceReportCells, UnitPriceAndRateAsTheStatisticsShowThem)
{
    const struct {
        const char *quantity, *money, *rate;
        const char *price, *rateShown;
    } cases[] = {
        {"0", "100", "1", "", "1.0000"},            // no quantity: no price
        {"2", "-10", "6.8", "", "6.8000"},          // opposite signs: no price
        {"-2", "-10", "7.0625", "5", "7.0625"},     // both negative: a positive price
        {"5", "0", "0.5", "0", "0.5000"},           // nothing paid
        {"3", "100", nullptr, "33.3333333333333", ""}, // fifteen digits; no rate
    };
    for (const auto &c : cases) {
        InvoiceTotalRow r;
        r.quantity = Decimal::fromString(QString::fromLatin1(c.quantity));
        r.money = Decimal::fromString(QString::fromLatin1(c.money));
        // A null rate leaves the field as the row was created, which must show as an empty cell
        // and not as 0.0000.
        if (c.rate)
            r.rate = Decimal::fromString(QString::fromLatin1(c.rate));
        const QVector<AnalysisCell> cells = invoiceTotalCells(r);
        // The cells are read by position, so the key is checked first: a column inserted earlier
        // in the list fails here instead of silently comparing another value.
        EXPECT_EQ(cells.at(9).key, QStringLiteral("010"));
        EXPECT_EQ(cells.at(9).text, QString::fromLatin1(c.price)) << c.quantity << " " << c.money;
        EXPECT_EQ(cells.at(3).text, QString::fromLatin1(c.rateShown)) << c.quantity << " " << c.money;
    }
}

TEST_F(DbPurchaseInvoiceReports, TheChargeAnalysisCountsLinesAndTakesEachInvoiceOnce)
{
    // C1 twice on I1: two lines, I1's money (60+30+5+3) once; C2 on I2
    // (70+2). All charges 10, all charge-bearing invoices 170.
    const auto rows = [this](const ChargeAnalysisFilter &f) {
        const ChargeAnalysis a = queryChargeAnalysis(conn(), f);
        QStringList out;
        for (const ChargeAnalysisRow &r : a.rows)
            out << joined(chargeAnalysisCells(r));
        // The two totals go in as one last entry, because + binds tighter than <<. A filter that
        // matches no charge therefore still returns 0/0 and not an empty list.
        return out << a.chargeTotal.toString() + u'/' + a.invoiceTotal.toString();
    };
    using F = ChargeAnalysisFilter;
    // Both shares are percentages of totals under the same filter. Unfiltered, C1 has 8 of 10 in
    // charges, 80.0000, and 8 of 170 in invoice money, 4.7059. Restricted to C1 the totals shrink
    // to 8 and 98, so the shares become 100.0000 and 8.1633. For a goods material both totals are
    // 0 and there is no row whose share would need a division.
    const struct {
        const char *what;
        ChargeAnalysisFilter filter;
        QStringList rows;
    } cases[] = {
        {"all", {}, {"C1|运费|2|8|98|80.0000|4.7059", "C2|保险费|1|2|72|20.0000|1.1765", "10/170"}},
        {"one item", with<F>([](F &f) { f.material = "C1"; }), {"C1|运费|2|8|98|100.0000|8.1633", "8/98"}},
        {"a department", with<F>([](F &f) { f.department = "D2"; }), {"C2|保险费|1|2|72|100.0000|2.7778", "2/72"}},
        {"goods material", with<F>([](F &f) { f.material = "M1"; }), {"0/0"}},
        {"a day without charges", with<F>([](F &f) { f.dateFrom = f.dateTo = QDate(2024, 3, 31); }), {"0/0"}},
        {"a class prefix", with<F>([](F &f) { f.purSort = "0"; }),
         {"C1|运费|2|8|98|80.0000|4.7059", "C2|保险费|1|2|72|20.0000|1.1765", "10/170"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows(c.filter), c.rows) << c.what;
}

// The reports from the desktop, through their condition dialogs.
class DbPurchaseInvoiceReportWindows : public PurchaseReportDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: the insert needs its database, and session_ is not
        // declared in this class but inherited, so only its operator and date are filled in here.
        PurchaseReportDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // The dialogs start from this date at both ends, so a report opened without changes covers
        // 2024-03-31 alone.
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
        ui = std::make_unique<ScriptedResponder>();
        registerPurchaseInvoiceReportWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Closes the windows first and ends the base fixture last, so that nothing still open outlives
    // the registry scope or the database it reads.
    void TearDown() override
    {
        // A QPointer becomes null when its widget is destroyed, so a window that has already gone
        // is passed over.
        for (QWidget *w : opened_)
            if (w)
                w->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui.reset();
        PurchaseReportDbTest::TearDown();
    }
    template <class W, class D> W *open(const char *code, const char *window, std::function<void(D &)> fill)
    {
        // Queued ahead of the dispatch, because the condition dialog is shown and answered before
        // Zxxymk returns.
        answer<D>(std::move(fill));
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        W *w = registry_.existing<W>(QString::fromLatin1(window));
        if (w) {
            opened_ << w;
            // The dispatch only starts the reading of rows; without this wait the grid could still
            // be incomplete when the test looks at it.
            EXPECT_TRUE(waitUntilRun(*w));
        }
        return w;
    }
    template <class D> void answer(std::function<void(D &)> fill)
    {
        // fill is copied into the handler, which outlives this call. The click runs the dialog's
        // own checks, and the result it leaves is handed back, so refused input does not count as
        // accepted.
        ui->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<D &>(d);
            fill(q);
            q.QdCommand->click();
            return q.result();
        });
    }
    template <class D> void requery(ListWindow &w, std::function<void(D &)> fill)
    {
        // The dialog still holds the conditions of the previous query, so fill changes only some
        // of them.
        answer<D>(std::move(fill));
        w.action(QStringLiteral("cx"))->trigger();
        EXPECT_TRUE(waitUntilRun(w));
    }
    static QStringList column(const ListWindow &w, const char *key)
    {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        // An unknown key, or one that resolves to column 0, gives a question mark for each row, so
        // a wrong key shows as a clear mismatch instead of as another column's text.
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << (c > 0 ? g.TextMatrix(r, c) : QStringLiteral("?"));
        return out;
    }
    static QStringList labels(const ReportWindow &w)
    {
        QStringList out;
        for (const QLabel *l : w.Lbl_Xslabel)
            out << l->text();
        return out;
    }
    // Opens the print preview, copies the texts of its first page and cancels it. The local list
    // may be captured by reference because the dialog is over before trigger() returns.
    QStringList previewTexts(ListWindow &w)
    {
        QStringList texts;
        ui->onDialog([&](QDialog &d) {
            texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
            return int(QDialog::Rejected);
        });
        w.action(QStringLiteral("yl"))->trigger();
        return texts;
    }
    // Looks for the wanted text inside each piece instead of comparing whole pieces, so anything
    // before or after it does not matter, while the padding within it must match exactly.
    static bool hasLine(const QStringList &texts, const QString &want)
    {
        return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(want); });
    }

    // Opens the report from the desktop for March and holds its rows against
    // the golden file of the window's name.
    template <class W, class D> void expectGolden(const char *code, const char *window)
    {
        // Changes only the start date; the end stays on the business date, 2024-03-31. The window
        // name serves both to find the window and to name its golden file.
        W *w = open<W, D>(code, window, [](D &q) { q.LrText[D::DateFrom]->setValue(QStringLiteral("2024-03-01")); });
        ASSERT_TRUE(w);
        test::expectGoldenRows(*w->CxbbGrid,
                               QStringLiteral("purchasing/reports/golden/%1.txt").arg(QString::fromLatin1(window)));
    }

    std::unique_ptr<ScriptedResponder> ui;
    // Declared before the scope made over it, so the scope is destroyed first even when TearDown
    // does not get to reset it.
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    // Holds weak pointers: the list does not own the windows and does not keep them alive.
    QVector<QPointer<QWidget>> opened_;
};

TEST_F(DbPurchaseInvoiceReportWindows, TheDetailReadsItsOptionsAndRangesAndPrintsItsConditions)
{
    using Q = Cg_InvoiceDevQuery;
    // Both answers must be ready before the window opens, since the two refusals occur while its
    // first dialog is still being filled in.
    ui->answer(ResultOk, 2); // the quantity range, the amount's digits
    auto *w = open<Cg_InvoiceDevList, Q>("Cg_fpmxb", "Cg_InvoiceDevList", [this](Q &q) {
        EXPECT_EQ(q.text(Q::DateFrom), QStringLiteral("2024-03-31"));
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
        // With the lower limit empty, the dialog refuses an upper limit of -1. The condition
        // itself can handle it, as the case with a quantity below zero shows in the detail test
        // above.
        q.LrText[Q::QtyTo]->setValue(QStringLiteral("-1"));
        // A refused click leaves the dialog open, so the handler can go on correcting it; the
        // click that finally accepts comes from answer().
        q.QdCommand->click();
        EXPECT_EQ(ui->texts().value(0), QStringLiteral("查询数量范围应由小到大!"));
        // Cleared before the next click, so that the refusal which follows can come only from the
        // amount.
        q.LrText[Q::QtyTo]->setValue(QString());
        // 40 digits: refused, never read as 0 (which would list nothing).
        q.LrText[Q::MoneyTo]->setValue(QStringLiteral("1") + QString(39, u'0'));
        q.QdCommand->click();
        EXPECT_EQ(ui->texts().value(1), QStringLiteral("录入数据超出允许范围!"));
        // The focus must land on the field that was refused, so the user can correct it at once.
        EXPECT_EQ(q.focusWidget(), q.LrText[Q::MoneyTo]);
        q.LrText[Q::MoneyTo]->setValue(QString());
        // The buttons form two independent groups: 0 to 2 choose the kind of invoice and 3 to 5
        // blue or red, with 0 and 3 standing for no restriction.
        q.Opt_Check[2]->setChecked(true); // 普通
        q.Opt_Check[5]->setChecked(true); // 红字
    });
    ASSERT_TRUE(w);
    // The two lines of I3, the same result as the ordinary and red case of the query test.
    EXPECT_EQ(column(*w, "002"), (QStringList{"I3", "I3"}));
    EXPECT_EQ(column(*w, "001"), (QStringList{"2024-03-15", "2024-03-15"}));
    EXPECT_EQ(column(*w, "010"), (QStringList{"M1", "M2"}));
    EXPECT_EQ(column(*w, "014"), (QStringList{"-1", "-3"}));
    // The amounts with tax keep the sign of the red invoice: -10 and -1.7 make -11.7.
    EXPECT_EQ(column(*w, "018"), (QStringList{"-11.7", "-35.1"}));
    EXPECT_EQ(column(*w, "007"), (QStringList{"O1", "O1"}));
    EXPECT_EQ(column(*w, "019"), (QStringList{"人民币", "人民币"}));
    EXPECT_EQ(labels(*w), (QStringList{"2024-03-01", "2024-03-31", "", ""}));

    test::RecordingPrinters printers;
    const QStringList texts = previewTexts(*w);
    EXPECT_TRUE(hasLine(texts, QStringLiteral("发票日期:2024-03-01—2024-03-31        供应商:             物料编码:")))
        << texts.join(u'|').toStdString();

    // A supplier and material, every option back on 全部: audited lines only.
    requery<Q>(*w, [](Q &q) {
        // The supplier is given by name and the rows are those of S2. The start date is not
        // entered again, yet the labels below still show it.
        q.LrText[Q::Supplier]->setValue(QStringLiteral("大联大"));
        q.LrText[Q::Material]->setValue(QStringLiteral("M1"));
        // Both groups are reset explicitly, because the dialog would otherwise keep ordinary and
        // red and the result would be empty for this supplier.
        q.Opt_Check[0]->setChecked(true);
        q.Opt_Check[3]->setChecked(true);
    });
    EXPECT_EQ(column(*w, "002"), (QStringList{"I2", "I5"}));
    EXPECT_EQ(column(*w, "015"), (QStringList{"14", "6.8"}));
    EXPECT_EQ(labels(*w), (QStringList{"2024-03-01", "2024-03-31", "大联大", "M1"}));
}

TEST_F(DbPurchaseInvoiceReportWindows, TheStatisticsShowTheirGroupsAndAFailedQueryKeepsThem)
{
    using Q = Cg_InvoiceTotalQuery;
    auto *w = open<Cg_InvoiceTotalList, Q>("Cg_fptjb", "Cg_InvoiceTotalList", [](Q &q) {
        // An empty start date removes the lower limit, and its label stays blank.
        q.LrText[Q::DateFrom]->setValue(QString());
        q.LrText[Q::Supplier]->setValue(QStringLiteral("S2"));
    });
    ASSERT_TRUE(w);
    // The same three groups as in the query test, in the same order: C2 at 7, M1 at 6.8 and M1 at
    // 7.
    EXPECT_EQ(column(*w, "004"), (QStringList{"7.0000", "6.8000", "7.0000"}));
    EXPECT_EQ(column(*w, "010"), (QStringList{"2", "6.8", "14"}));
    // A code typed where the row has no check filters as typed.
    EXPECT_EQ(labels(*w), (QStringList{"", "2024-03-31", "S2", "", "", ""}));

    // Takes away the view behind the statistics, so that the next run fails in the database and
    // not in the dialog.
    executeAsOwner(QStringLiteral("DROP VIEW Cg_V_InvoiceBill"));
    ui->answer(ResultOk);
    // Changes nothing and confirms the same conditions, so the failure can come only from the
    // missing view.
    requery<Q>(*w, [](Q &) {});
    EXPECT_EQ(ui->messages().size(), 1);
    // The prices of the first run must survive the failed one; clearing the grid at the start of a
    // run would break this.
    EXPECT_EQ(column(*w, "010"), (QStringList{"2", "6.8", "14"}));
}

TEST_F(DbPurchaseInvoiceReportWindows, TheChargeAnalysisShowsItsSharesAndChartsOnlyRows)
{
    using Q = Cg_ChargeAnalyseQuery;
    // Accepts the dialog as it opens, with both dates on 2024-03-31.
    auto *w = open<Cg_ChargeAnalyseList, Q>("Cg_fyfx", "Cg_ChargeAnalyseList", [](Q &) {});
    ASSERT_TRUE(w);
    // The business date alone: no charge that day, and 图表 does nothing.
    EXPECT_TRUE(column(*w, "001").isEmpty());
    // With no rows the action must not reach the chart, so the counter stays at 0; after the next
    // query the same action raises it to 1.
    w->action(QStringLiteral("tb"))->trigger();
    EXPECT_EQ(w->chartCalls(), 0);

    requery<Q>(*w, [](Q &q) {
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
        // Department D1 leaves only I1: C1's two lines add up to 8, which is the whole charge
        // total and 8 of the 98 on the invoice, or 8.1633 percent.
        q.LrText[Q::Department]->setValue(QStringLiteral("D1"));
    });
    EXPECT_EQ(column(*w, "001"), (QStringList{"C1"}));
    EXPECT_EQ(column(*w, "003"), (QStringList{"2"}));
    EXPECT_EQ(column(*w, "005"), (QStringList{"98"}));
    EXPECT_EQ(column(*w, "006"), (QStringList{"100.0000"}));
    EXPECT_EQ(column(*w, "007"), (QStringList{"8.1633"}));
    EXPECT_EQ(labels(*w), (QStringList{"2024-03-01", "2024-03-31", "D1", ""}));
    w->action(QStringLiteral("tb"))->trigger();
    EXPECT_EQ(w->chartCalls(), 1);

    test::RecordingPrinters printers;
    const QStringList texts = previewTexts(*w);
    EXPECT_TRUE(hasLine(texts, QStringLiteral("日期:2024-03-01     —2024-03-31                  部门:D1")))
        << texts.join(u'|').toStdString();
}

// Every invoice report shows the invoices of the moment its run began,
// whatever another workstation audits meanwhile, until the next query.
TEST_F(DbPurchaseInvoiceReportWindows, EveryReportShowsOneResult)
{
    // Counts across all three reports, so the ids run on from 11 and stay clear of those saved in
    // an earlier case.
    int saved = 0;
    // An audited ordinary invoice of 03-25 from 艾睿电子: M1 2 for 20 and
    // 运费 4.
    const auto save = [&] {
        // The invoice has a goods line and a charge line, so a single save would alter all three
        // reports if a run let it in: the detail gains two lines, the statistics change their sums
        // and the charge analysis its shares.
        const int id = 10 + ++saved;
        conn().insertRow(QStringLiteral("Cg_InvoiceMain"),
                         {{"InvoiceMainID", id}, {"InvoiceNum", QStringLiteral("I%1").arg(id)},
                          {"InvoiceNumZs", QStringLiteral("ZS%1").arg(id)}, {"InvoiceDate", QDate(2024, 3, 25)},
                          {"SupplierCode", "S1"}, {"DeptCode", "D1"}, {"PersonCode", "B1"}, {"ForeignCurrCode", "RMB"},
                          {"AccRate", "1"}, {"InvoiceSort", 0}, {"InvoiceKind", 0}, {"PeriodStarFlag", 0},
                          {"Maker", QStringLiteral("李会计")}, {"Checker", QStringLiteral("张经理")}});
        conn().insertRow(QStringLiteral("Cg_InvoiceSub"),
                         {{"InvoiceMainID", id}, {"InvoiceSubID", 1}, {"Mnumber", "M1"}, {"IsCharge", 0}, {"Quantity", "2"},
                          {"PriceBb", "10"}, {"MoneyBb", "20"}, {"TaxMoneyBb", "3.4"}, {"TotalMoneyBb", "23.4"}});
        conn().insertRow(QStringLiteral("Cg_InvoiceSub"),
                         {{"InvoiceMainID", id}, {"InvoiceSubID", 2}, {"Mnumber", "C1"}, {"IsCharge", 1}, {"Quantity", "1"},
                          {"MoneyBb", "4"}, {"TaxMoneyBb", "0"}, {"TotalMoneyBb", "4"}});
    };
    // Written for any dialog type, so one function serves all three. The reference has to be
    // stripped from decltype(q) before the enumerator can be named through it.
    const auto march = [](auto &q) {
        using Q = std::decay_t<decltype(q)>;
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
    };
    // The openers return different window classes, which convert to the common ReportWindow
    // pointer the loop works with.
    const struct {
        const char *name;
        std::function<ReportWindow *()> open;
    } cases[] = {
        {"采购发票明细表",
         [&] { return open<Cg_InvoiceDevList, Cg_InvoiceDevQuery>("Cg_fpmxb", "Cg_InvoiceDevList", march); }},
        {"采购发票统计表",
         [&] { return open<Cg_InvoiceTotalList, Cg_InvoiceTotalQuery>("Cg_fptjb", "Cg_InvoiceTotalList", march); }},
        {"采购费用分析",
         [&] { return open<Cg_ChargeAnalyseList, Cg_ChargeAnalyseQuery>("Cg_fyfx", "Cg_ChargeAnalyseList", march); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ReportWindow *w = k.open();
        ASSERT_TRUE(w);
        // Applied after the opening run is over. Reading one row at a time gives a save the most
        // chances to fall in the middle of a later run.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.name);
    }
    // Checked once for all the reports: a run that failed with a message would be listed here with
    // its text.
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
}


// The whole result of each invoice report for March, as it shows.
TEST_F(DbPurchaseInvoiceReportWindows, DetailGoldenRows)
{
    // No option is touched, so the file holds the audited lines of every kind for the month.
    expectGolden<Cg_InvoiceDevList, Cg_InvoiceDevQuery>("Cg_fpmxb", "Cg_InvoiceDevList");
}

TEST_F(DbPurchaseInvoiceReportWindows, StatisticsGoldenRows)
{
    expectGolden<Cg_InvoiceTotalList, Cg_InvoiceTotalQuery>("Cg_fptjb", "Cg_InvoiceTotalList");
}

TEST_F(DbPurchaseInvoiceReportWindows, ChargeAnalysisGoldenRows)
{
    // Needs the March start date to have any rows, since the dialog's own range of 2024-03-31
    // alone contains no charge.
    expectGolden<Cg_ChargeAnalyseList, Cg_ChargeAnalyseQuery>("Cg_fyfx", "Cg_ChargeAnalyseList");
}
