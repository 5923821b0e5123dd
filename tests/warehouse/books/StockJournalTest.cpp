/*
 * Fills a small set of stock documents and checks which lines the journal's statement returns, in
 * what order and with what amounts. SetUp writes headers through doc and their lines through line;
 * a test then sets a StockJournalConditions, journalStatements turns it into SQL with arguments,
 * and asTheWindowReads runs that with or without the operator's range. The expected rows and sums
 * are worked out from the figures in SetUp, so a document added or changed there can shift the
 * expectations of both tests.
 */
#include "core/OperatorReads.h"
#include "warehouse/books/StockJournal.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "support/DbTest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace ly;

namespace {

using Audit = StockJournalConditions::Audit;

// The journal's fixture: the operator "op" may use warehouse 01, not 02;
// two documents carry no warehouse (one NULL, one empty). A costed material
// receipt (1212) is a stock line no journal type lists.
class DbStockJournal : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Connection &c = conn();
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "op"}, {"czymc", "op"}});
        for (const auto &[code, name] : {std::pair{"01", "一号库"}, std::pair{"02", "二号库"}})
            c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", code}, {"WhName", name}});
        // The only warehouse row of "op". Document 5 lies in 02, so it drops out whenever no
        // warehouse is chosen.
        c.insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "op"}, {"whcode", "01"}});
        // Class codes nest by their beginning: 0102 lies under 01, so asking for 01 finds
        // materials A and B, and asking for 0102 finds B alone.
        for (const auto &[code, name] : {std::pair{"01", "电子"}, std::pair{"0102", "电阻"}, std::pair{"02", "五金"}})
            c.insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", code}, {"InvSortName", name}});
        for (const auto &[code, sort] : {std::pair{"A", "01"}, std::pair{"B", "0102"}, std::pair{"C", "02"}})
            c.insertRow(QStringLiteral("gy_material"), {{"MNumber", code}, {"MName", QStringLiteral("料") + code},
                                                        {"invsortcode", sort}});
        // id, bill code, warehouse (null: none), date, number, auditor
        doc(1, "1201", QStringLiteral("01"), QDate(2024, 3, 5), "R001", "张三");
        line(1, 1, "A", 10, 0, 2, 20, 0);
        line(1, 2, "B", 0, 0, 3, 5, 0); // no quantity: neither price nor amount counts
        doc(2, "1205", QStringLiteral("01"), QDate(2024, 3, 20), "S001", "");
        line(2, 1, "A", 0, 4, 2, 0, 8);
        // A null QString makes doc leave WhCode out, while document 4 passes an empty but non-null
        // one, which is written as it is. Both are needed because a comparison with '' does not
        // match NULL.
        doc(3, "1203", QString(), QDate(2024, 4, 2), "Q001", "");
        line(3, 1, "C", 3, 0, 3, 9, 0);
        doc(4, "1206", QStringLiteral(""), QDate(2024, 2, 28), "Q002", "李四");
        line(4, 1, "C", 0, 1, 3, 0, 3);
        doc(5, "1201", QStringLiteral("02"), QDate(2024, 3, 10), "R002", "");
        line(5, 1, "A", 7, 0, 2, 14, 0);
        // Were this line listed, the receipts of the blank-warehouse case would come to 79 instead
        // of 29.
        doc(6, "1212", QStringLiteral("01"), QDate(2024, 3, 12), "M001", "张三");
        line(6, 1, "A", 5, 0, 10, 50, 0);
    }

    void doc(qint64 id, const char *billCode, const QString &wh, const QDate &date, const char *num, const char *checker)
    {
        // Year and period come from the date, so 2024-04-02 is written as 2024 and 4 and they
        // cannot disagree. An empty checker leaves the document not audited.
        QVariantMap row{{"InOutMainID", id},       {"BillCode", billCode},      {"BillDate", date},
                        {"BillNum", num},          {"kjYear", date.year()},     {"Period", date.month()},
                        {"KFChecker", QString::fromUtf8(checker)}, {"Maker", "王五"}};
        if (!wh.isNull())
            row.insert(QStringLiteral("WhCode"), wh);
        conn().insertRow(QStringLiteral("Gy_InOutMain"), row);
        // Confirms that leaving the column out really stored NULL. If a column default filled it,
        // the NULL case would silently test something else.
        if (wh.isNull()) {
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND "
                                                   "WhCode IS NULL"),
                                    {id})
                          .toInt(),
                      1);
        }
    }
    // The amounts come from the caller and are not computed from quantity and price, which lets
    // B's line carry an amount of 5 without a quantity.
    void line(qint64 id, int sub, const char *m, double in, double out, double price, double emoney, double imoney)
    {
        conn().insertRow(QStringLiteral("Gy_InoutSub"),
                         {{"InOutMainID", id}, {"InOutSubID", sub}, {"MNumber", m}, {"BatchNum", ""},
                          {"FactReceiptQuan", in}, {"FactIssueQuan", out}, {"Price", price}, {"EMoney", emoney},
                          {"IssueMoney", imoney}});
    }

    static StockJournalConditions all()
    {
        return StockJournalConditions{};
    }
    // As the journal's window reads it: within the operator's range, a
    // warehouse chosen being one of his already (its field takes no other).
    RecordSet asTheWindowReads(const QueryCondition &q, const StockJournalConditions &c)
    {
        // Choosing a warehouse skips the operator's range altogether, which is why the case for 02
        // finds R002/A although "op" is not given 02.
        return c.whCode ? conn().query(q.sql, q.args) : readWithinRange(conn(), q, ReadRange::of(QStringLiteral("op")));
    }
    // "<document number>/<material>" of each row, in the journal's order.
    QStringList rows(const StockJournalConditions &c)
    {
        const QueryCondition q = journalStatements(conn().dialect(), c).rows;
        const RecordSet rs = asTheWindowReads(q, c);
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, rs.fieldIndex(u"BillNum")).trimmed() + u'/' + rs.text(r, rs.fieldIndex(u"MNumber")).trimmed();
        return out;
    }
};

TEST_F(DbStockJournal, ConditionsSelectTheirLinesInDocumentOrderWithTheirAmounts)
{
    struct Case {
        const char *name;
        std::function<void(StockJournalConditions &)> set;
        QStringList rows;
        const char *receipts;
        const char *issues;
    };
    // In the first case the documents come by id, 1 to 4, though their dates and numbers run in
    // another order. Its receipts are 20 + 9 = 29, without the 5 of R001/B, and its issues 8 + 3 =
    // 11. Both date limits include their own day: from 2024-03-20 keeps S001, up to 2024-03-05
    // keeps R001.
    const Case cases[] = {
        {"blank warehouse: the operator's and those with none, NULL or empty", [](auto &) {},
         {"R001/A", "R001/B", "S001/A", "Q001/C", "Q002/C"}, "29", "11"},
        {"one warehouse", [](auto &c) { c.whCode = QStringLiteral("02"); }, {"R002/A"}, "14", "0"},
        {"a warehouse typed without a code finds nothing", [](auto &c) { c.whCode = QString(); }, {}, "0", "0"},
        {"one month", [](auto &c) { c.dateFrom = QDate(2024, 3, 1); c.dateTo = QDate(2024, 3, 31); },
         {"R001/A", "R001/B", "S001/A"}, "20", "8"},
        {"from a day on", [](auto &c) { c.dateFrom = QDate(2024, 3, 20); }, {"S001/A", "Q001/C"}, "9", "8"},
        {"up to a day", [](auto &c) { c.dateTo = QDate(2024, 3, 5); }, {"R001/A", "R001/B", "Q002/C"}, "20", "3"},
        {"not audited", [](auto &c) { c.audit = Audit::Unaudited; }, {"S001/A", "Q001/C"}, "9", "8"},
        {"audited", [](auto &c) { c.audit = Audit::Audited; }, {"R001/A", "R001/B", "Q002/C"}, "20", "3"},
        {"receipts only", [](auto &c) { c.billCodes = {"1201", "1202", "1203"}; },
         {"R001/A", "R001/B", "Q001/C"}, "29", "0"},
        {"no type ticked", [](auto &c) { c.billCodes.clear(); }, {}, "0", "0"},
        {"a class and its sub-classes", [](auto &c) { c.invSortCode = QStringLiteral("01"); },
         {"R001/A", "R001/B", "S001/A"}, "20", "8"},
        {"a sub-class", [](auto &c) { c.invSortCode = QStringLiteral("0102"); }, {"R001/B"}, "0", "0"},
        {"document numbers compare as text", [](auto &c) { c.billNumFrom = "Q"; c.billNumTo = "R001"; },
         {"R001/A", "R001/B", "Q001/C", "Q002/C"}, "29", "3"},
        {"a value with a quote is bound, never spliced", [](auto &c) { c.maker = "王五' OR '1'='1"; }, {}, "0", "0"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        StockJournalConditions c = all();
        k.set(c);
        EXPECT_EQ(rows(c), k.rows);
        // What the totals row adds: the amounts the rows show.
        const QueryCondition q = journalStatements(conn().dialect(), c).rows;
        const RecordSet rs = asTheWindowReads(q, c);
        // Both sums start at zero, so a case without rows expects "0". The blank amount of R001/B
        // adds nothing.
        Decimal receipts, issues;
        for (int r = 0; r < rs.recordCount(); ++r) {
            receipts += rs.dec(r, rs.fieldIndex(u"ReceiptMoney"));
            issues += rs.dec(r, rs.fieldIndex(u"IssueMoney"));
        }
        EXPECT_EQ(receipts.toString(), k.receipts);
        EXPECT_EQ(issues.toString(), k.issues);
    }
}

TEST_F(DbStockJournal, ASideShowsItsPriceAndAmountOnlyWhereItMovesAQuantity)
{
    StockJournalConditions c = all();
    c.whCode = QStringLiteral("01");
    const QueryCondition q = journalStatements(conn().dialect(), c).rows;
    const RecordSet rs = asTheWindowReads(q, c);
    ASSERT_EQ(rs.recordCount(), 3);
    const auto cells = [&rs](int r) {
        QStringList out;
        for (const char16_t *f : {u"ReceiptQuan", u"ReceiptPrice", u"ReceiptMoney", u"IssueQuan", u"IssuePrice",
                                  u"IssueMoney"}) {
            const QString t = rs.text(r, rs.fieldIndex(f)).trimmed();
            // Numbers are compared by their Decimal text, not by how the database writes them. A
            // blank stays blank, so it cannot pass for a 0.
            out << (t.isEmpty() ? QString() : Decimal::fromString(t).toString());
        }
        return out;
    };
    // The table holds one price per line; it shows on the receipt side for R001/A and on the issue
    // side for S001/A. R001/B has price 3 and amount 5 stored, yet its six cells are blank.
    EXPECT_EQ(cells(0), (QStringList{"10", "2", "20", "", "", ""}));
    EXPECT_EQ(cells(1), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(cells(2), (QStringList{"", "", "", "4", "2", "8"}));
}

} // namespace
