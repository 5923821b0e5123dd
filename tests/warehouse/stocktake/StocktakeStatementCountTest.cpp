// A stocktake of a whole warehouse is saved, posted and undone in about as
// many statements at 20,000 lines as at 2,000: its lines go in one
// statement, the posted documents' lines are copied from the stored count in
// one statement each, and the other many-row statements take as many values
// as they bind.
#include "warehouse/stocktake/StocktakeFixture.h"

#include "db/BulkRows.h"
#include "db/Connection.h"

#include <functional>
#include <map>
#include <string>

using ly::BillOutcome;

namespace {

constexpr int kAreas = 10;
constexpr int kMaterials = 2000; // 20,000 places with the areas
// What ten times the lines may cost: the few more statements of the places'
// and materials' locks and running totals, a couple of thousand values each
// on SQLite.
constexpr unsigned long long kSlack = 8;

QString area(int a) { return QStringLiteral("Z%1").arg(a, 2, 10, QLatin1Char('0')); }
QString material(int n) { return QStringLiteral("S%1").arg(n, 5, 10, QLatin1Char('0')); }

} // namespace

class DbStocktakeStatementCount : public StocktakeDbTest {
protected:
    // Leaf areas Z01..Z10 of warehouse 01 and materials S00001..S02000 with
    // 10 in stock in each of them.
    void SetUp() override
    {
        StocktakeDbTest::SetUp();
        ly::Transaction t(conn());
        QVariantList areas, materials, stock;
        for (int a = 1; a <= kAreas; ++a)
            areas << QStringLiteral("01") << area(a) << area(a) << 1;
        for (int n = 1; n <= kMaterials; ++n) {
            materials << material(n) << material(n) << material(n) << 10 * kAreas;
            for (int a = 1; a <= kAreas; ++a)
                stock << QStringLiteral("01") << area(a) << material(n) << 10;
        }
        ly::executeRows(conn(), QStringLiteral("INSERT INTO KF_MArea (WhCode, MArea, MAreaName, endflag) VALUES "),
                        QStringLiteral("(?, ?, ?, ?)"), 4, areas);
        ly::executeRows(conn(),
                        QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, NowStorage) VALUES "),
                        QStringLiteral("(?, ?, ?, ?)"), 4, materials);
        ly::executeRows(conn(), QStringLiteral("INSERT INTO Kf_NowQuan (WhCode, MArea, MNumber, BatchNum, EndQuan) VALUES "),
                        QStringLiteral("(?, ?, ?, '', ?)"), 4, stock);
        t.commit();
    }

    // A count of the first `lines` places as booked, every tenth line
    // counted off by turns one over and one short.
    ly::StocktakeDraft wholeCount(int lines)
    {
        ly::StocktakeDraft d;
        d.warehouse = QStringLiteral("01");
        d.date = QDate(2024, 4, 15);
        for (int i = 0; i < lines; ++i) {
            ly::StocktakeLine l;
            l.material = material(i / kAreas + 1);
            l.area = area(i % kAreas + 1);
            l.bookQuantity = ly::Decimal(10);
            l.countedQuantity = l.bookQuantity + ly::Decimal(i % 10 != 0 ? 0 : i % 20 == 0 ? 1 : -1);
            l.price = ly::Decimal(2);
            l.planPrice = ly::Decimal(3);
            d.lines.append(l);
        }
        return d;
    }

    unsigned long long counted(const char *what, const std::function<BillOutcome()> &action, const QString &message)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        const unsigned long long sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        if (!message.isEmpty()) {
            EXPECT_EQ(o.message, message) << what;
        }
        return sent;
    }

    // Lines of the generated document in `column`, and whether they are
    // numbered 1..n.
    std::pair<int, bool> documentLines(long long id, const char *column)
    {
        const ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT COUNT(*), MIN(InOutSubID), MAX(InOutSubID) FROM Gy_InoutSub WHERE InOutMainID = "
                           "(SELECT %1 FROM Kf_InventoryMain WHERE InventoryMainId = ?)")
                .arg(QString::fromLatin1(column)),
            {id});
        const int n = int(rs.toInt64(0, 0));
        return {n, rs.toInt64(0, 1) == 1 && rs.toInt64(0, 2) == n};
    }

    QString warehouseStock()
    {
        return ly::RecordSet::variantDecimal(
                   conn().scalar(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan WHERE WhCode = '01' AND MArea LIKE 'Z%'")))
            .toString();
    }

    using Counts = std::map<std::string, unsigned long long>;

    // A count of `lines` places saved, posted and undone: the statements of
    // each action.
    Counts actions(int lines)
    {
        Counts n;
        const QString before = warehouseStock();
        ly::StocktakeDraft d = wholeCount(lines);
        n["save"] = counted("save", [&] { return st().save(d); }, QString());
        EXPECT_TRUE(st().activate(d.id));
        n["post"] = counted("post", [&] { return st().post(d.id); }, QStringLiteral("记帐成功!"));
        // One line in twenty gained and one in twenty lost, each numbered in order.
        EXPECT_EQ(documentLines(d.id, "InMainId"), std::pair(lines / 20, true));
        EXPECT_EQ(documentLines(d.id, "OutMainId"), std::pair(lines / 20, true));
        EXPECT_EQ(ly::RecordSet::variantDecimal(conn().scalar(
                      QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' AND MArea = ? AND MNumber = ?"),
                      {area(1), material(1)})),
                  ly::Decimal(11));
        n["undo"] = counted("undo", [&] { return st().undo(d.id); }, QStringLiteral("恢复记帐成功!"));
        EXPECT_EQ(warehouseStock(), before);
        EXPECT_TRUE(st().remove(d.id));
        return n;
    }
};

TEST_F(DbStocktakeStatementCount, TenTimesTheLinesCostAFewStatementsMore)
{
    const Counts few = actions(kMaterials);
    const Counts many = actions(kMaterials * kAreas);
    for (const auto &[action, sent] : few)
        EXPECT_LE(many.at(action), sent + kSlack) << action << ": " << sent << " at 2,000 lines";
}
