// The statements a sales issue's actions send do not grow with its lines:
// an issue of 300 lines from a delivery (plain materials, and batch-managed
// ones drawn from two receipts each) is saved, audited, unaudited, edited and
// deleted in about as many statements as one of 10. Lines, stock places,
// totals and batch sources move many rows to a statement, so a long issue
// may take a few statements more than a short one, never one more per line.
#include "warehouse/sell-out/SellOutFixture.h"

#include "db/Connection.h"

#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;
constexpr int kLines = 300;

} // namespace

class DbSellOutStatementCount : public SellOutDbTest {
protected:
    // Materials <prefix>0001..<prefix>0300 (batch-managed with `batches`),
    // 30 of each in area A1 of warehouse 01 (from two receipts of batch B1
    // when batch-managed), and an audited delivery of 20 of each.
    long long stocked(const char *prefix, bool batches)
    {
        Connection &c = conn();
        QVector<QByteArray> codes;
        {
            Transaction t(c);
            for (int i = 1; i <= kLines; ++i) {
                codes << QByteArray(prefix) + QByteArray::number(i).rightJustified(4, '0');
                c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(codes.last())},
                                                            {QStringLiteral("MName"), QString::fromLatin1(codes.last())},
                                                            {QStringLiteral("ispcgl"), batches ? 1 : 0},
                                                            {QStringLiteral("issale"), 1},
                                                            {QStringLiteral("SaleInvCon1"), 1},
                                                            {QStringLiteral("SaleInvCon2"), 1}});
            }
            t.commit();
        }
        for (const char *q : {"10", "20"}) {
            QVector<ReceiptLine> lines;
            for (const QByteArray &m : codes)
                lines.append(ReceiptLine{m.constData(), q, "A1", batches ? "B1" : ""});
            receipt(lines);
        }
        QVector<SourceLine> wanted;
        for (const QByteArray &m : codes)
            wanted.append(SourceLine{m.constData(), "20"});
        return delivery(wanted);
    }

    unsigned long long counted(const char *what, const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        const unsigned long long sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        return sent;
    }

    using Counts = std::map<std::string, unsigned long long>;

    // An issue of 15 of each of the first `lines` lines of the delivery taken
    // through its actions, everything back where it was after the delete.
    Counts issueActions(long long dlv, int lines, bool batches)
    {
        Counts n;
        SellOutDraft d = draft();
        EXPECT_TRUE(store().fillFromSource(dlv, d));
        d.lines.resize(lines);
        for (SellOutLine &l : d.lines) {
            l.area = QStringLiteral("A1");
            l.batch = batches ? QStringLiteral("B1") : QString();
            l.quantity = Decimal(15); // from both receipts when batch-managed
        }
        n["save new"] = counted("save new", [&] { return store().save(d); });
        EXPECT_EQ(issued(dlv, lines), QStringLiteral("15"));
        n["audit"] = counted("audit", [&] { return store().audit(d.id); });
        n["unaudit"] = counted("unaudit", [&] { return store().unaudit(d.id); });
        SellOutDraft edited = *store().load(d.id);
        n["save edit"] = counted("save edit", [&] { return store().save(edited); });
        // One line changed: only it is written again; then every line.
        SellOutDraft one = *store().load(d.id);
        one.lines[0].quantity = Decimal(14);
        n["save one line"] = counted("save one line", [&] { return store().save(one); });
        SellOutDraft whole = *store().load(d.id);
        whole.loadedLines.clear();
        n["save rewrite"] = counted("save rewrite", [&] { return store().save(whole); });
        n["delete"] = counted("delete", [&] { return store().remove(d.id); });
        EXPECT_EQ(issued(dlv, lines), QStringLiteral("0"));
        return n;
    }
};

TEST_F(DbSellOutStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    struct Kind {
        const char *name;
        const char *prefix;
        bool batches;
    };
    for (const Kind &k : {Kind{"sales issue", "P", false}, Kind{"batch sales issue", "Q", true}}) {
        const long long dlv = stocked(k.prefix, k.batches);
        const std::map<QString, QString> before = totals();
        const Counts few = issueActions(dlv, 10, k.batches);
        const Counts many = issueActions(dlv, kLines, k.batches);
        EXPECT_EQ(totals(), before) << k.name;
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            EXPECT_GT(sent, 0u) << k.name << " " << action;
            EXPECT_GE(sentMany, sent) << k.name << " " << action;
            EXPECT_LE(sentMany, sent + kSlack) << k.name << " " << action << ": " << sent << " at 10 lines";
        }
    }
}
