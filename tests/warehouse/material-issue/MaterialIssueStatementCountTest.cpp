// The statements a material issue's actions send do not grow with its
// lines: an issue filled from a requisition of 300 batch-managed lines is
// saved, audited, unaudited, saved again and deleted in about as many
// statements as one of 10.
#include "warehouse/material-issue/MaterialIssueFixture.h"

#include "db/Connection.h"

#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// The few extra statements of the chunked multi-row writes.
constexpr unsigned long long kSlack = 6;
constexpr int kLines = 300;

} // namespace

class DbMaterialIssueStatementCount : public MaterialIssueDbTest {
protected:
    using Counts = std::map<std::string, unsigned long long>;

    unsigned long long counted(const char *what, const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        return conn().statementCount() - before;
    }

    Counts issueActions(long long req, int lines)
    {
        Counts n;
        MaterialIssueDraft d = filled(req);
        d.lines.resize(lines);
        for (MaterialIssueLine &l : d.lines) {
            l.batch = QStringLiteral("B1");
            l.quantity = Decimal(15); // from both receipts
        }
        n["save new"] = counted("save new", [&] { return store().save(d); });
        n["audit"] = counted("audit", [&] { return store().audit(d.id); });
        n["unaudit"] = counted("unaudit", [&] { return store().unaudit(d.id); });
        MaterialIssueDraft edited = *store().load(d.id);
        n["save edit"] = counted("save edit", [&] { return store().save(edited); });
        // One line changed: only it is written again; then every line.
        MaterialIssueDraft one = *store().load(d.id);
        one.lines[0].quantity = Decimal(14);
        n["save one line"] = counted("save one line", [&] { return store().save(one); });
        MaterialIssueDraft whole = *store().load(d.id);
        whole.loadedLines.clear();
        n["save rewrite"] = counted("save rewrite", [&] { return store().save(whole); });
        n["delete"] = counted("delete", [&] { return store().remove(d.id); });
        return n;
    }
};

TEST_F(DbMaterialIssueStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    QVector<QByteArray> codes;
    {
        Transaction t(conn());
        for (int i = 1; i <= kLines; ++i) {
            codes << "Q" + QByteArray::number(i).rightJustified(4, '0');
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(codes.last())},
                                                             {QStringLiteral("MName"), QString::fromLatin1(codes.last())},
                                                             {QStringLiteral("ispcgl"), 1},
                                                             {QStringLiteral("isPurchase"), 1}});
        }
        t.commit();
    }
    for (const char *q : {"10", "20"}) {
        QVector<ReceiptLine> lines;
        for (const QByteArray &m : codes)
            lines.append(ReceiptLine{m.constData(), q, "A1", "B1"});
        receipt(lines);
    }
    QVector<AskedLine> asked;
    for (const QByteArray &m : codes)
        asked.append(AskedLine{m.constData(), "20"});
    const long long req = requisition(asked);
    const Counts few = issueActions(req, 10);
    const Counts many = issueActions(req, kLines);
    expectConsistent("after both issues");
    for (const auto &[action, sent] : few) {
        EXPECT_GT(sent, 0u) << action;
        EXPECT_LE(many.at(action), sent + kSlack) << action << ": " << sent << " at 10 lines";
    }
}
