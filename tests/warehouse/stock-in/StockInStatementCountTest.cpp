// The statements a purchase receipt's actions send do not grow with its
// lines: a receipt of 300 lines is saved, audited, unaudited, edited and
// deleted in about as many statements as one of 10, whether it is filled from
// a receipt notice or typed. Lines go many to a statement and the running
// totals (stock places, the materials' totals, the notice lines) a couple of
// hundred rows to a statement, so a long receipt may take a few statements
// more than a short one, never one more per line.
#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"

#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

} // namespace

class DbStockInStatementCount : public StockInDbTest {
protected:
    // Purchasable materials P0001..P<n>, one purchase unit a stock unit.
    QStringList materials(int n)
    {
        QStringList codes;
        Transaction t(conn());
        for (int i = 1; i <= n; ++i) {
            codes << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), codes.last()},
                                                             {QStringLiteral("MName"), codes.last()},
                                                             {QStringLiteral("ispurchase"), 1},
                                                             {QStringLiteral("PurInvCon1"), 1},
                                                             {QStringLiteral("PurInvCon2"), 1}});
        }
        t.commit();
        return codes;
    }

    // The statements `action` sends on this connection; fails the test when it fails.
    unsigned long long counted(const char *what, const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        const unsigned long long sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        return sent;
    }

    int rowsOf(const char *table, long long id)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                        .arg(QString::fromLatin1(table),
                             QString::fromLatin1(table == std::string("KF_Batch") ? "FatherTableNum" : "InOutMainID")),
                    {id})
            .toInt();
    }

    using Counts = std::map<std::string, unsigned long long>;

    // Receipt `d` taken through its actions; the stock and the notice are
    // back where they were after its delete.
    Counts actions(StockInDraft d, long long noticeId)
    {
        Counts n;
        const int lines = int(d.lines.size());
        n["save new"] = counted("save new", [&] { return inStore().save(d); });
        if (noticeId) {
            EXPECT_EQ(received(noticeId, lines), QStringLiteral("10"));
        }
        n["audit"] = counted("audit", [&] { return inStore().audit(d.id); });
        n["unaudit"] = counted("unaudit", [&] { return inStore().unaudit(d.id); });
        StockInDraft edited = *inStore().load(d.id);
        n["save edit"] = counted("save edit", [&] { return inStore().save(edited); });
        // One line changed: only it is written again; then every line.
        StockInDraft one = *inStore().load(d.id);
        one.lines[0].quantity -= Decimal(1);
        n["save one line"] = counted("save one line", [&] { return inStore().save(one); });
        StockInDraft whole = *inStore().load(d.id);
        whole.loadedLines.clear();
        n["save rewrite"] = counted("save rewrite", [&] { return inStore().save(whole); });
        EXPECT_EQ(rowsOf("KF_Batch", d.id), lines);
        n["delete"] = counted("delete", [&] { return inStore().remove(d.id); });
        if (noticeId) {
            EXPECT_EQ(received(noticeId, lines), QStringLiteral("0"));
        }
        EXPECT_EQ(rowsOf("Gy_InoutSub", d.id), 0);
        return n;
    }
};

TEST_F(DbStockInStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const QStringList codes = materials(300);
    QVector<NoticeLine> noticeLines;
    const QVector<QByteArray> latin = [&] {
        QVector<QByteArray> v;
        for (const QString &c : codes)
            v << c.toLatin1();
        return v;
    }();
    for (const QByteArray &c : latin)
        noticeLines.append(NoticeLine{c.constData(), "10"});
    const long long n = notice(noticeLines);
    // Every line in area A1 with a batch of its own, so that each makes a
    // new stock place and a batch register row.
    const auto placed = [](StockInDraft &d, int lines) {
        d.lines.resize(lines);
        for (int i = 0; i < lines; ++i) {
            d.lines[i].area = QStringLiteral("A1");
            d.lines[i].batch = QStringLiteral("R%1").arg(i + 1);
        }
    };
    struct Kind {
        const char *name;
        std::function<Counts(int)> run;
    };
    const Kind kinds[] = {
        {"from a receipt notice",
         [&](int lines) {
             StockInDraft d = inDraft();
             EXPECT_TRUE(inStore().fillFromNotice(n, d));
             placed(d, lines);
             return actions(d, n);
         }},
        {"typed",
         [&](int lines) {
             StockInDraft d = inDraft();
             for (int i = 0; i < lines; ++i)
                 d.lines.append(inLine(latin[i].constData(), "4"));
             placed(d, lines);
             return actions(d, 0);
         }},
    };
    for (const Kind &k : kinds) {
        const Counts few = k.run(10);
        const Counts many = k.run(300);
        ASSERT_FALSE(few.empty()) << k.name;
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            EXPECT_GT(sent, 0u) << k.name << " " << action;
            EXPECT_GE(sentMany, sent) << k.name << " " << action;
            EXPECT_LE(sentMany, sent + kSlack) << k.name << " " << action << ": " << sent << " at 10 lines";
        }
    }
}
