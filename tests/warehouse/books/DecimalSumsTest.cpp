#include "core/ReportDefinition.h"
#include "db/BulkRows.h"
#include "warehouse/books/BatchSummary.h"
#include "warehouse/books/InOutListSummary.h"
#include "warehouse/books/StockLedger.h"
#include "warehouse/books/StockReconciliation.h"
#include "warehouse/books/StockSummaries.h"

#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/closing/MonthEndClose.h"

#include <gtest/gtest.h>

using namespace ly;

// Quantities of 0.1 and 0.2 against 0.3, which SQLite adds as binary
// floating point (0.1 + 0.2 - 0.3 is 5.55e-17 there): a closing that comes to
// nothing is nothing, and two closings that both show 0.3 agree.
class DbDecimalSums : public MonthEndCloseDb {
protected:
    static SummaryConditions period(int p)
    {
        SummaryConditions c;
        c.from = c.to = {2025, p};
        return c;
    }
    static LedgerConditions range(int from, int to)
    {
        LedgerConditions c;
        c.from = {2025, from};
        c.to = {2025, to};
        return c;
    }
    void costing(const char *m, const char *start, const char *in, const char *out)
    {
        conn().insertRow(QStringLiteral("Chhs_Mate"), {{"WhCode", "W1"}, {"KjYear", 2025}, {"Period", 1}, {"MNumber", m},
                                                       {"StartQuan", start}, {"InQuan", in}, {"OutQuan", out}});
    }
};

// W1 period 1: batch B1 of M1 starts at 0.1, takes in 0.2 and gives out 0.3
// (the material ledger takes its 0.2 from a material receipt); M2 starts at
// 0.3 and keeps it. The close carries M2 alone into period 2, so that the
// batch summary and the ledgers of period 2 know nothing of M1 or B1.
TEST_F(DbDecimalSums, ACloseCarriesNoStartRowForWhatEndsAtNothing)
{
    opening(QStringLiteral("W1"), QStringLiteral("M1"), QStringLiteral("0.1"), {}, QStringLiteral("B1"));
    opening(QStringLiteral("W1"), QStringLiteral("M2"), QStringLiteral("0.3"));
    writeOpeningLedger(conn(), {2025, 1});
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.2"), {},
         QStringLiteral("B1"));
    line(document(QStringLiteral("1212"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.2"));
    line(document(QStringLiteral("1205"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.3"), {},
         QStringLiteral("B1"));
    closeMonth({2025, 1}, warehouses);

    EXPECT_EQ(ledger(), (QStringList{"W1 2025.1 M1  B1 0.1/0.2/0.3", "W1 2025.1 M2   0.3/0/0", "W1 2025.2 M2   0.3/0/0"}));
    EXPECT_EQ(ledger(QStringLiteral("KF_MateLedger")),
              (QStringList{"W1 2025.1 M1   0.1/0.2/0.3", "W1 2025.1 M2   0.3/0/0", "W1 2025.2 M2   0.3/0/0"}));

    const SummaryTable batches = BatchSummary(BatchSummary::Blocks::ByMaterial).section(conn(), period(2), {});
    for (int r = 0; r < batches.rowCount(); ++r)
        EXPECT_NE(batches.rows().at(r).kind, SummaryRowKind::Data) << batches.text(r, u"001").toStdString();

    // The pages of each ledger: period 1 still shows what moved in it.
    struct Case {
        StockLedger::Kind kind;
        int from, to;
        QStringList pages;
    };
    const Case cases[] = {
        {StockLedger::Kind::Batch, 1, 1, {"M1/B1"}}, {StockLedger::Kind::Batch, 2, 2, {}},
        {StockLedger::Kind::Stock, 2, 2, {"M2"}},    {StockLedger::Kind::Material, 1, 1, {"M1", "M2"}},
        {StockLedger::Kind::Material, 2, 2, {"M2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.from << "-" << c.to);
        QStringList pages;
        for (const LedgerKey &k : StockLedger(c.kind).keys(conn(), range(c.from, c.to)))
            pages << (k.batch.isEmpty() ? k.mnumber : k.mnumber + u'/' + k.batch);
        EXPECT_EQ(pages, c.pages);
    }

    // The reconciliation of period 1 against costing: M1 closes at nothing
    // on both sides, M2 at 0.3 (0.1 + 0.2 in costing); only M3, a millionth
    // short of what the ledger does not hold, is listed.
    costing("M1", "0", "0.3", "0.3");
    costing("M2", "0.1", "0.2", "0");
    costing("M3", "0.3", "0", "0.000001");
    const StockReconciliation reconciliation;
    const QVector<SummaryKey> keys = reconciliation.keys(conn(), period(1));
    ASSERT_EQ(keys, (QVector<SummaryKey>{{"W1", "仓库W1"}}));
    const SummaryTable t = reconciliation.section(conn(), period(1), keys.at(0));
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.text(0, u"001"), "M3-M3");
    EXPECT_EQ(t.value(0, u"005").toString(), "0.299999");
    EXPECT_EQ(t.value(0, u"010").toString(), "0");
}

// The stock age shares a warehouse's unbatched stock among its receipt lines,
// newest first: stock of 0.1 + 0.2 (two areas) all goes to the newest line of
// 0.3, and the older line, which the stock leaves nothing, is not shown.
TEST_F(DbDecimalSums, StockAgeShowsNoLineTheStockLeavesNothing)
{
    for (const auto &[area, quantity] : {std::pair{"A1", "0.1"}, std::pair{"A2", "0.2"}})
        conn().insertRow(QStringLiteral("Kf_NowQuan"),
                         {{"WhCode", "W1"}, {"MArea", area}, {"MNumber", "M1"}, {"BatchNum", ""}, {"EndQuan", quantity}});
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.05"));
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 2), QStringLiteral("M1"), QStringLiteral("0.3"));
    const RecordSet rs = conn().query(QStringLiteral("SELECT billdate, endquan FROM KF_V_AlertWareAge ORDER BY billdate"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.date(u"billdate"), QDate(2025, 2, 10));
    EXPECT_EQ(rs.dec(u"endquan").toString(), "0.3");
}

// A thousand lines of 123,456.78 and of 12,345,678.91 in one warehouse, as
// opening lines, as receipt lines of period 1 (the stock ledger's) and as
// costed material receipt lines (the material ledger's), where SUM's binary
// floating point makes 123456780.000001 and 12345678909.9999 of them: the
// opening ledger, the close, the stock recount and the reports hold the sums
// exactly.
class DbThousandLineSums : public DbDecimalSums {
protected:
    struct Figure {
        const char *material, *line, *sum, *twice;
    };
    const std::vector<Figure> figures{{"M1", "123456.78", "123456780", "246913560"},
                                      {"M2", "12345678.91", "12345678910", "24691357820"}};
    static constexpr int kLines = 1000;

    void SetUp() override
    {
        DbDecimalSums::SetUp();
        const long long receipt = document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1);
        const long long costed = document(QStringLiteral("1212"), QStringLiteral("W1"), 2025, 1);
        QVector<QVariantList> receiptLines, openingLines;
        for (const long long id : {receipt, costed})
            for (const Figure &f : figures)
                for (int i = 0; i < kLines; ++i) {
                    const int n = int(receiptLines.size()) + 1;
                    receiptLines.append({id, n, QString::fromLatin1(f.material), QString(), QString::fromLatin1(f.line),
                                         QString::fromLatin1(f.line)});
                    if (id == receipt)
                        openingLines.append(
                            {kOpening, n, QString::fromLatin1(f.material), QString(), QString::fromLatin1(f.line)});
                }
        conn().insertRow(QStringLiteral("Kf_StartMain"), {{"StartMainId", kOpening}, {"BillCode", "1213"},
                                                          {"BillNum", "QC1"}, {"WhCode", "W1"}});
        int row = 0;
        insertValueRows(conn(), QStringLiteral("Gy_InoutSub"),
                        {QStringLiteral("InOutMainID"), QStringLiteral("InOutSubID"), QStringLiteral("MNumber"),
                         QStringLiteral("BatchNum"), QStringLiteral("FactReceiptQuan"), QStringLiteral("EMoney")},
                        receiptLines, row);
        insertValueRows(conn(), QStringLiteral("Kf_StartSub"),
                        {QStringLiteral("StartMainId"), QStringLiteral("StartSubId"), QStringLiteral("MNumber"),
                         QStringLiteral("BatchNum"), QStringLiteral("Quan")},
                        openingLines, row);
    }
    static constexpr long long kOpening = 900001;
};

TEST_F(DbThousandLineSums, TheOpeningLedgerAndTheCloseHoldTheExactSums)
{
    writeOpeningLedger(conn(), {2025, 1});
    closeMonth({2025, 1}, warehouses);
    QStringList rows;
    for (const int period : {1, 2})
        for (const Figure &f : figures)
            rows << QStringLiteral("W1 2025.%1 %2   %3")
                        .arg(QString::number(period), QString::fromLatin1(f.material),
                             period == 1 ? QStringLiteral("%1/%1/0").arg(QString::fromLatin1(f.sum))
                                         : QStringLiteral("%1/0/0").arg(QString::fromLatin1(f.twice)));
    EXPECT_EQ(ledger(), rows);
    EXPECT_EQ(ledger(QStringLiteral("KF_MateLedger")), rows);

    // The stock recount: each place and each material hold the opening and
    // the receipts, to the millionth.
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"), {});
    for (const Figure &f : figures) {
        SCOPED_TRACE(f.material);
        const QString m = QString::fromLatin1(f.material);
        EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(
                      QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = 'W1' AND MNumber = ?"), {m}))
                      .toString(),
                  QString::fromLatin1(f.twice));
        EXPECT_EQ(RecordSet::variantDecimal(
                      conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = ?"), {m}))
                      .toString(),
                  QString::fromLatin1(f.twice));
    }
}

// The opening taken into stock as the initialisation completes it.
TEST_F(DbThousandLineSums, TheOpeningTakenIntoStockIsTheExactSum)
{
    conn().callProc(QStringLiteral("KF_SP_StartIntoQuan"), {});
    for (const Figure &f : figures) {
        SCOPED_TRACE(f.material);
        const QString m = QString::fromLatin1(f.material);
        EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(
                      QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = 'W1' AND MNumber = ?"), {m}))
                      .toString(),
                  QString::fromLatin1(f.sum));
        EXPECT_EQ(RecordSet::variantDecimal(
                      conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = ?"), {m}))
                      .toString(),
                  QString::fromLatin1(f.sum));
    }
}

// The reports over the lines: the receipts summary (quantity and money),
// the period summary (its opening from the ledger, the receipts, the
// closing), and a report definition's sums of both receipts' lines, as
// shown and as rounded.
TEST_F(DbThousandLineSums, TheReportsShowTheExactSums)
{
    writeOpeningLedger(conn(), {2025, 1});
    SummaryConditions c = period(1);
    c.whCodes = {QStringLiteral("W1")};
    c.own.insert(InOutListSummary::kGrouping, int(InOutListSummary::Grouping::ByMaterial));
    const SummaryTable receipts = InOutListSummary(InOutListSummary::Direction::Receipts).section(conn(), c, {});
    const SummaryTable stock = PeriodSummary(SummaryPivot::ReceiveIssueClass, PeriodSummary::Opening::Shown)
                                   .section(conn(), period(1), {QStringLiteral("W1"), QStringLiteral("仓库W1")});
    ReportDefinition d;
    d.columns = {{.expression = QStringLiteral("s.MNumber")},
                 {.field = QStringLiteral("Q"), .expression = QStringLiteral("s.FactReceiptQuan"), .kind = ReportColumnKind::Sum},
                 {.field = QStringLiteral("R"),
                  .expression = QStringLiteral("s.FactReceiptQuan"),
                  .kind = ReportColumnKind::RoundedSum,
                  .figure = ReportFigure::Quantity}};
    d.from = {ReportPart{QStringLiteral("Gy_InoutSub s")}};
    d.groupBy = d.orderBy = QStringList{QStringLiteral("s.MNumber")};
    const QueryCondition q = ReportBuilder(conn().dialect(), {2, 2}).build(d, {}).query;
    const RecordSet defined = conn().query(q.sql, q.args);
    ASSERT_EQ(defined.recordCount(), int(figures.size()));

    for (int i = 0; i < int(figures.size()); ++i) {
        const Figure &f = figures[std::size_t(i)];
        SCOPED_TRACE(f.material);
        const QString sum = QString::fromLatin1(f.sum);
        ASSERT_EQ(receipts.text(i, u"004"), QString::fromLatin1(f.material));
        EXPECT_EQ(receipts.value(i, u"007").toString(), sum);
        EXPECT_EQ(receipts.value(i, u"008").toString(), sum);
        ASSERT_EQ(stock.text(i, u"mnumber"), QString::fromLatin1(f.material));
        EXPECT_EQ(stock.value(i, u"opening").toString(), sum);
        EXPECT_EQ(stock.value(i, u"in_total").toString(), sum);
        EXPECT_EQ(stock.value(i, u"closing").toString(), QString::fromLatin1(f.twice));
        EXPECT_EQ(defined.dec(i, 1).toString(), QString::fromLatin1(f.twice));
        EXPECT_EQ(defined.dec(i, 2).toString(), QString::fromLatin1(f.twice));
    }
}

// The views that sum lines on SQLite before a report reads them: the stock
// age's running sum of the newer lines (the oldest receipt line keeps what
// the stock leaves after 999 newer ones, 123,456.78, not 123456.779999), and
// the goods plan execution's invoiced lines of a period.
TEST_F(DbThousandLineSums, TheViewsThatSumLinesSumThemExactly)
{
    for (const Figure &f : figures)
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "W1"}, {"MArea", ""}, {"MNumber", f.material},
                                                        {"BatchNum", ""}, {"EndQuan", f.sum}});
    const RecordSet age = conn().query(
        QStringLiteral("SELECT mnumber, endquan, COUNT(*) AS n FROM KF_V_AlertWareAge GROUP BY mnumber, endquan "
                       "ORDER BY mnumber, endquan"));
    ASSERT_EQ(age.recordCount(), int(figures.size()));
    for (int i = 0; i < int(figures.size()); ++i) {
        SCOPED_TRACE(figures[std::size_t(i)].material);
        EXPECT_EQ(age.dec(i, 1).toString(), QString::fromLatin1(figures[std::size_t(i)].line));
        EXPECT_EQ(age.toInt64(i, 2), kLines);
    }

    conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"), {{"InvoiceBillMainID", 1}, {"InvoiceDate", QDate(2025, 1, 10)},
                                                            {"kjyear", 2025}, {"period", 1}, {"Checker", "张经理"},
                                                            {"InvalideMaker", ""}});
    QVector<QVariantList> invoiced;
    for (const Figure &f : figures)
        for (int i = 0; i < kLines; ++i)
            invoiced.append({1, int(invoiced.size()) + 1, QString::fromLatin1(f.material), QString::fromLatin1(f.line),
                             QString::fromLatin1(f.line)});
    int row = 0;
    insertValueRows(conn(), QStringLiteral("Xs_InvoiceBillSub"),
                    {QStringLiteral("InvoiceBillMainID"), QStringLiteral("InvoiceBillSubID"), QStringLiteral("wareCode"),
                     QStringLiteral("quantity"), QStringLiteral("capitalWhole")},
                    invoiced, row);
    const RecordSet plan = conn().query(QStringLiteral("SELECT WareCode, SUM(CapitalWhole) AS CapitalWhole, "
                                                       "SUM(Quantity) AS Quantity FROM Xs_V_WarePlanExe "
                                                       "WHERE KjYear = 2025 GROUP BY WareCode ORDER BY WareCode"));
    ASSERT_EQ(plan.recordCount(), int(figures.size()));
    for (int i = 0; i < int(figures.size()); ++i) {
        SCOPED_TRACE(figures[std::size_t(i)].material);
        EXPECT_EQ(plan.dec(i, 1).toString(), QString::fromLatin1(figures[std::size_t(i)].sum));
        EXPECT_EQ(plan.dec(i, 2).toString(), QString::fromLatin1(figures[std::size_t(i)].sum));
    }
}
