/*
 * Tests the totals of audited, unsettled purchase invoices at two levels: the query function
 * called directly, and the report window filled from its condition dialog. The first fixture
 * writes nine invoices, and the window fixture derives from it, so both levels read the same data
 * and a changed invoice shifts the expected rows and the golden file together. In the window tests
 * query() scripts the dialog, runs the window's action and waits for the run, after which column()
 * reads the grid by column key. Both work on window_, so a test creates the window first.
 */
#include "support/DbSessionTest.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"

#include "purchasing/closing/InTransitTotalWindows.h"
#include "purchasing/closing/InTransitTotals.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ly;

// Audited and unsettled invoices of two suppliers that share one name, in
// two currencies and at two rates of one of them, with a red invoice against
// a blue one; besides them an unaudited invoice, one settled by its date and
// one a settlement relation names before its date is set.
class DbInTransitTotals : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        Connection &c = conn();
        // RMB is inserted only where it is missing, so the statement works whether or not the
        // database already has that currency.
        c.execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate) "
                                 "SELECT 'RMB', '人民币', 1 WHERE NOT EXISTS "
                                 "(SELECT 1 FROM Gy_ForeignCurrency WHERE ForeignCurrCode = 'RMB')"));
        c.execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate) "
                                 "VALUES ('USD', '美元', 6.83)"));
        c.execute(QStringLiteral("INSERT INTO Cg_PurSort (PurSortCode, PurSortName) VALUES ('01', '芯片'), ('02', '被动')"));
        // Class 0101 hangs below 01. M1 is in 01, M2 in 0101 and M3 in 02, so a filter on 01 has
        // to reach M2 through its parent and leave M3 out.
        c.execute(QStringLiteral("INSERT INTO Cg_PurSort (PurSortCode, PurSortName, ParentCode) VALUES ('0101', '存储', '01')"));
        // Names with pinyin initials go one row of bound values at a time.
        for (const auto &[code, name, model, unit, sort] :
             {std::tuple("M1", "LM358", "SOP8", "PCS", "01"), std::tuple("M2", "AT24C02", "SOP8", "PCS", "0101"),
              std::tuple("M3", "C0603", "0603", "REEL", "02")})
            c.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QString::fromLatin1(code)}, {QStringLiteral("MName"), QString::fromLatin1(name)},
                         {QStringLiteral("model"), QString::fromLatin1(model)},
                         {QStringLiteral("purunitname"), QString::fromLatin1(unit)},
                         {QStringLiteral("pursortcode"), QString::fromLatin1(sort)}});
        // Both suppliers carry the same name on purpose: grouping by name would merge their rows,
        // and only the code tells them apart.
        for (const char *code : {"S1", "S2"})
            c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(code)},
                                                        {QStringLiteral("SupplierName"), QStringLiteral("华强电子")}});
        c.execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('D1', '采购部')"));
        c.insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QStringLiteral("P1")},
                                                  {QStringLiteral("PersonName"), QStringLiteral("王强")}});
        c.execute(QStringLiteral("INSERT INTO Gy_Paycon (PayCode, PayName) VALUES ('PC1', '月结30天')"));
        c.execute(QStringLiteral("INSERT INTO Gy_TransferWay (TransferWayCode, TransferWayName) VALUES ('T1', '快递')"));

        struct Line {
            // Amounts are kept as text, so they reach Decimal and the database without passing
            // through a binary double.
            const char *material, *quantity, *money;
        };
        struct Invoice {
            int id;
            const char *date, *supplier, *currency, *rate, *checker;
            // The list only refers to its elements. They live as long as the array below, which is
            // initialised in place, so an Invoice must not be copied out to outlive it.
            std::initializer_list<Line> lines;
            const char *settled = nullptr;
            bool codes = false; // department, person, payment and transport way
        };
        // Invoices 1 and 2 add up to 14 of M1 at 6.83, while 4 stays apart through its rate of
        // 7.1. An empty checker keeps 5 out, a settlement date 6, and the relation row written
        // further down 7. Invoices 8 and 9 bring M3 to 3 - 3 = 0 and M2 to 1 - 2 = -1.
        const Invoice invoices[] = {
            {1, "2024-04-02", "S1", "USD", "6.83", "张经理", {{"M1", "10", "68.3"}, {"M2", "5", "34.15"}}},
            {2, "2024-04-05", "S1", "USD", "6.83", "张经理", {{"M1", "4", "27.32"}}},
            {3, "2024-04-06", "S2", "USD", "6.83", "张经理", {{"M1", "2", "13.66"}}, nullptr, true},
            {4, "2024-04-08", "S1", "USD", "7.1", "张经理", {{"M1", "1", "7.1"}}},
            {5, "2024-04-09", "S1", "RMB", "1", "", {{"M1", "100", "1000"}}},
            {6, "2024-04-09", "S1", "RMB", "1", "张经理", {{"M1", "100", "1000"}}, "2024-04-20"},
            {7, "2024-04-09", "S1", "RMB", "1", "张经理", {{"M1", "100", "1000"}}},
            {8, "2024-04-10", "S1", "RMB", "1", "张经理", {{"M3", "3", "30"}, {"M2", "1", "10"}}},
            {9, "2024-04-12", "S1", "RMB", "1", "张经理", {{"M3", "-3", "-30"}, {"M2", "-2", "-5"}}},
        };
        for (const Invoice &iv : invoices) {
            // The checker is Chinese text and is read as UTF-8, as Latin-1 would garble it; the
            // other literals are plain ASCII. An invoice without a settlement date passes an empty
            // QVariant instead of a date.
            c.execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                                     "ForeignCurrCode, AccRate, Checker, BanlanceDate, DeptCode, PersonCode, PayCode, "
                                     "TransferWayCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {iv.id, QStringLiteral("IV%1").arg(iv.id), QDate::fromString(QString::fromLatin1(iv.date), Qt::ISODate),
                       QString::fromLatin1(iv.supplier), QString::fromLatin1(iv.currency), QString::fromLatin1(iv.rate),
                       QString::fromUtf8(iv.checker),
                       iv.settled ? QVariant(QDate::fromString(QString::fromLatin1(iv.settled), Qt::ISODate)) : QVariant(),
                       iv.codes ? QStringLiteral("D1") : QString(), iv.codes ? QStringLiteral("P1") : QString(),
                       iv.codes ? QStringLiteral("PC1") : QString(), iv.codes ? QStringLiteral("T1") : QString()});
            // Line numbers start again at 1 in each invoice, so a line is identified by invoice id
            // and number together.
            int n = 0;
            for (const Line &l : iv.lines) {
                // Tax is rounded per line, before anything is summed: 68.3 gives 8.879, so 8.88,
                // and 27.32 gives 3.5516, so 3.55. Together they make the 12.43 expected for M1 of
                // S1 at 6.83.
                const Decimal money = Decimal::fromString(QString::fromLatin1(l.money));
                // Tax at 13%, rounded to cents; the total is money and tax.
                const Decimal tax = (money * Decimal::fromString(u"0.13")).rounded(2);
                c.execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, "
                                         "MoneyBb, TaxMoneyBb, TotalMoneyBb) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {iv.id, ++n, QString::fromLatin1(l.material), QString::fromLatin1(l.quantity),
                           money.toVariant(), tax.toVariant(), (money + tax).toVariant()});
            }
        }
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
        // Invoice 7 is audited and has no settlement date, so this row is all that keeps it out.
        // Without it the result would gain a row of 100 M1 in RMB for S1.
        c.execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                 "VALUES (1, 7, 0, 0)"));
    }

    // supplier currency rate material quantity price money tax total, one text per row
    static QStringList texts(const QVector<InTransitTotalRow> &rows)
    {
        QStringList out;
        for (const InTransitTotalRow &r : rows) {
            // The average price can be missing, and the dash makes that visible as a field of its
            // own in the joined text. A price that exists is rounded to four decimals: 95.62 / 14
            // gives 6.83.
            const std::optional<Decimal> price = r.averagePrice();
            out << QStringList{r.supplier, r.currencyName, r.rateText(), r.material, r.quantity.toString(),
                               price ? price->rounded(4).toString() : QStringLiteral("-"), r.money.toString(),
                               r.tax.toString(), r.total.toString()}
                       .join(u' ');
        }
        return out;
    }
};

TEST_F(DbInTransitTotals, AuditedUnsettledLinesSumPerCurrencyRateSupplierCodeAndMaterial)
{
    // The lists are compared in order, so this also fixes the sorting: supplier code first, then
    // currency, rate and material.
    EXPECT_EQ(texts(queryInTransitTotals(conn(), InTransitTotalConditions{})),
              (QStringList{
                  // 1 - 2 = -1 for 10 - 5 = 5: a negative price is blank; 0 for 0 too.
                  QStringLiteral("S1 人民币 1.0000 M2 -1 - 5 0.65 5.65"),
                  QStringLiteral("S1 人民币 1.0000 M3 0 - 0 0 0"),
                  QStringLiteral("S1 美元 6.8300 M1 14 6.83 95.62 12.43 108.05"),
                  QStringLiteral("S1 美元 6.8300 M2 5 6.83 34.15 4.44 38.59"),
                  QStringLiteral("S1 美元 7.1000 M1 1 7.1 7.1 0.92 8.02"),
                  // The other supplier of the same name is a group of its own.
                  QStringLiteral("S2 美元 6.8300 M1 2 6.83 13.66 1.78 15.44"),
              }));
    const QVector<InTransitTotalRow> rows = queryInTransitTotals(conn(), InTransitTotalConditions{});
    // back() needs a row to exist, so an empty result ends the test here. The last row is the one
    // of S2.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.back().supplierName, QStringLiteral("华强电子"));
    EXPECT_EQ(rows.back().materialName, QStringLiteral("LM358"));
    EXPECT_EQ(rows.back().unit, QStringLiteral("PCS"));

    struct Case {
        const char *name;
        std::function<void(InTransitTotalConditions &)> set;
        QStringList keys; // supplier/currency code/material of the rows left
    };
    // The rate is not part of the key, so S1's M1 rows at 6.83 and 7.1 would both read S1/USD/M1.
    // That is why duplicates are removed before the comparison.
    const auto key = [](const InTransitTotalRow &r) { return r.supplier + u'/' + r.currencyCode + u'/' + r.material; };
    // Both date limits are inclusive: from 04-05 to 04-06 invoices 2 and 3 stay, while 1 on 04-02
    // and 4 on 04-08 drop out. In the class case M2 can only come from the subclass 0101, since
    // the RMB invoices of M1 are all excluded. The last case expects no rows: spliced into the SQL
    // its text would match every supplier, but as a bound value it equals no code.
    const Case cases[] = {
        {"dates", [](InTransitTotalConditions &c) { c.dateFrom = QDate(2024, 4, 5); c.dateTo = QDate(2024, 4, 6); },
         {QStringLiteral("S1/USD/M1"), QStringLiteral("S2/USD/M1")}},
        {"supplier code", [](InTransitTotalConditions &c) { c.supplier = QStringLiteral("S2"); }, {QStringLiteral("S2/USD/M1")}},
        {"class and the classes below it",
         [](InTransitTotalConditions &c) { c.purSort = QStringLiteral("01"); c.currency = QStringLiteral("RMB"); },
         {QStringLiteral("S1/RMB/M2")}},
        {"material", [](InTransitTotalConditions &c) { c.material = QStringLiteral("M3"); }, {QStringLiteral("S1/RMB/M3")}},
        {"department, person, payment, transport",
         [](InTransitTotalConditions &c) {
             // Only invoice 3 carries these four codes, so the single row of S2 is left.
             c.department = QStringLiteral("D1");
             c.person = QStringLiteral("P1");
             c.payment = QStringLiteral("PC1");
             c.transferWay = QStringLiteral("T1");
         },
         {QStringLiteral("S2/USD/M1")}},
        {"a quote in a code is a value", [](InTransitTotalConditions &c) { c.supplier = QStringLiteral("S1' OR '1'='1"); }, {}},
    };
    for (const Case &k : cases) {
        // Each case starts from fresh conditions, so no filter carries over from the one before.
        InTransitTotalConditions c;
        k.set(c);
        QStringList got;
        for (const InTransitTotalRow &r : queryInTransitTotals(conn(), c))
            got << key(r);
        got.removeDuplicates();
        EXPECT_EQ(got, k.keys) << k.name;
    }
}

// The report from its dialog: the dialog's codes filter, the cells carry the
// rate with four decimals and a blank price, the labels the conditions, and
// there is no totals row; a second query replaces rows and labels.
class DbInTransitTotalWindow : public DbInTransitTotals {
protected:
    void SetUp() override
    {
        DbInTransitTotals::SetUp();
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        // This becomes the dialog's default start date. It lies after the last fixture invoice of
        // 04-12, so a query that left it in place would find none of them.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        registerInTransitTotalWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        ui_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        // The window goes first, while the registry scope, the responder and the base fixture are
        // still there.
        window_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui_.reset();
        DbInTransitTotals::TearDown();
    }
    QStringList column(const char *key) const
    {
        QStringList out;
        const Grid &g = *window_->CxbbGrid;
        // The column is found by its key in the layout, so a test does not depend on where it
        // stands in the grid. Reading starts below the fixed rows, so headings are left out.
        const int c = window_->gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    void query(const std::function<void(Cg_OnRoadTotalQuery &)> &fill)
    {
        // The handler is stored and called later, so it takes its own copy of fill. It has to be
        // set before the action, which brings up the dialog.
        ui_->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<Cg_OnRoadTotalQuery &>(d);
            fill(q);
            q.QdCommand->click();
            return q.result();
        });
        window_->runAction(QStringLiteral("cx"));
        // The grid is read only after this wait, because the run can still be going on when the
        // action returns.
        EXPECT_TRUE(waitUntilRun(*window_));
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<ScriptedResponder> ui_;
    std::unique_ptr<Cg_OnRoadTotalList> window_;
};

TEST_F(DbInTransitTotalWindow, TheDialogsConditionsFillTheGridAndTheLabels)
{
    window_ = std::make_unique<Cg_OnRoadTotalList>();
    window_->show();
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("在途统计表"));
    query([](Cg_OnRoadTotalQuery &q) {
        using Q = Cg_OnRoadTotalQuery;
        EXPECT_EQ(q.text(Q::DateFrom), QStringLiteral("2024-04-16")); // the business date
        // Typed without leading zeros; the label further down must show the date as 2024-04-01.
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-4-1"));
        q.LrText[Q::DateTo]->setValue(QString());
        // The first value is the text shown and the second the code that filters. The supplier
        // below works the same way: its name appears in the label while S1 selects the rows.
        q.LrText[Q::Currency]->setValue(QStringLiteral("美元"), QStringLiteral("USD"));
    });
    EXPECT_EQ(ui_->texts(), QStringList{});
    // Four USD rows remain: M1 and M2 of S1 at 6.83, M1 of S1 at 7.1, and M1 of S2.
    EXPECT_EQ(column("001"), (QStringList{QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("S1"),
                                          QStringLiteral("S2")}));
    EXPECT_EQ(column("004"), (QStringList{QStringLiteral("6.8300"), QStringLiteral("6.8300"), QStringLiteral("7.1000"),
                                          QStringLiteral("6.8300")}));
    EXPECT_EQ(column("009"), (QStringList{QStringLiteral("14"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(column("010"), (QStringList{QStringLiteral("6.83"), QStringLiteral("6.83"), QStringLiteral("7.1"),
                                          QStringLiteral("6.83")}));
    EXPECT_EQ(window_->totalsRow(), -1);
    EXPECT_EQ(window_->Lbl_Xslabel[0]->text(), QStringLiteral("2024-04-01"));
    EXPECT_EQ(window_->Lbl_Xslabel[1]->text(), QString());

    query([](Cg_OnRoadTotalQuery &q) {
        using Q = Cg_OnRoadTotalQuery;
        // Without a start date the range is open downwards, so the invoices before the business
        // date are included.
        q.LrText[Q::DateFrom]->setValue(QString());
        q.LrText[Q::Currency]->setValue(QString());
        q.LrText[Q::Supplier]->setValue(QStringLiteral("华强电子"), QStringLiteral("S1"));
        q.LrText[Q::Material]->setValue(QStringLiteral("AT24C02"), QStringLiteral("M2"));
    });
    EXPECT_EQ(column("005"), (QStringList{QStringLiteral("M2"), QStringLiteral("M2")}));
    // The RMB row has quantity -1 for 5, which would be a price of -5, so its cell is blank. The
    // USD row gives 34.15 / 5 = 6.83.
    EXPECT_EQ(column("010"), (QStringList{QString(), QStringLiteral("6.83")})); // negative price: blank
    EXPECT_EQ(window_->Lbl_Xslabel[0]->text(), QString());
    EXPECT_EQ(window_->Lbl_Xslabel[2]->text(), QStringLiteral("华强电子"));
    EXPECT_EQ(window_->Lbl_Xslabel[3]->text(), QStringLiteral("AT24C02"));

    // Dates the wrong way round stop at the dialog.
    ui_->answer(ResultOk);
    // The refused click accepts nothing, so the handler returns Rejected itself and the dialog
    // ends as if cancelled.
    ui_->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_OnRoadTotalQuery &>(d);
        q.LrText[Cg_OnRoadTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-30"));
        q.LrText[Cg_OnRoadTotalQuery::DateTo]->setValue(QStringLiteral("2024-04-01"));
        q.QdCommand->click();
        return int(QDialog::Rejected);
    });
    // Run directly instead of through query(), which would wait for a run that must not start
    // here. The idle timer below is the sign that none did.
    window_->runAction(QStringLiteral("cx"));
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("查询日期范围应由小到大!")});
    EXPECT_FALSE(window_->Timer1->isActive());
}

// The list shows the invoices of the moment its run began, whatever another
// workstation audits meanwhile, until the next query; its rows are read a
// row a slice.
TEST_F(DbInTransitTotalWindow, TheListShowsOneResult)
{
    window_ = std::make_unique<Cg_OnRoadTotalList>();
    window_->show();
    query([](Cg_OnRoadTotalQuery &q) { q.LrText[Cg_OnRoadTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-01")); });
    // With one row a slice the reading is spread over many steps, which leaves room for a save
    // between two of them.
    window_->setSliceRows(1);
    int saved = 0;
    // An audited, unsettled RMB invoice of S2 on 04-15: M3 2 for 20.
    const auto save = [&] {
        // Ids start at 21, clear of the fixture's 1 to 9, and grow with each call.
        const int id = 20 + ++saved;
        // Audited, without a settlement date and dated after the start of the range, the invoice
        // belongs in a later query. The first save brings a new row for S2, 2 of M3 for 20 in RMB,
        // and a second one would raise it to 4 for 40.
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, SupplierCode, "
                                      "ForeignCurrCode, AccRate, Checker) VALUES (?, ?, ?, 'S2', 'RMB', 1, '张经理')"),
                       {id, QStringLiteral("IV%1").arg(id), QDate(2024, 4, 15)});
        conn().execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, Quantity, "
                                      "MoneyBb, TaxMoneyBb, TotalMoneyBb) VALUES (?, 1, 'M3', 2, 20, 2.6, 22.6)"),
                       {id});
    };
    const QStringList rows = test::expectOneResult(test::driveOf(*window_), save, "在途统计表");
    // With a single data row nothing would be left to read after the first slice, and a save in
    // between could not show.
    EXPECT_GT(rows.size(), window_->CxbbGrid->FixedRows() + 1);
    EXPECT_EQ(ui_->texts(), QStringList{});
}

// The whole result from April on, as it shows.
TEST_F(DbInTransitTotalWindow, GoldenRows)
{
    window_ = std::make_unique<Cg_OnRoadTotalList>();
    window_->show();
    // The start is moved back before the first invoice of 04-02, since the default of 04-16 would
    // leave the grid without data rows.
    query([](Cg_OnRoadTotalQuery &q) { q.LrText[Cg_OnRoadTotalQuery::DateFrom]->setValue(QStringLiteral("2024-04-01")); });
    EXPECT_EQ(ui_->texts(), QStringList{});
    test::expectGoldenRows(*window_->CxbbGrid, QStringLiteral("purchasing/closing/golden/Cg_OnRoadTotalList.txt"));
}
