// The statements a document without a source sends do not grow with its
// lines: one of 300 lines is saved, audited, unaudited, edited and deleted in
// about as many statements as one of 10, a receipt and an issue alike.
#include "warehouse/no-source/NoSourceFixture.h"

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

class DbNoSourceStatementCount : public NoSourceDbTest {
protected:
    // Batch-managed materials P0001..P<n>, sold.
    void materials(int n)
    {
        Transaction t(conn());
        for (int i = 1; i <= n; ++i)
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code(i)},
                                                             {QStringLiteral("MName"), code(i)},
                                                             {QStringLiteral("ispcgl"), 1},
                                                             {QStringLiteral("issale"), 1}});
        t.commit();
    }
    static QString code(int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); }

    // `lines` lines, line i of material P<i> in area A1 with batch R<i>.
    static NoSourceDraft document(int lines, const char *quantity)
    {
        NoSourceDraft d = nsDraft();
        for (int i = 1; i <= lines; ++i) {
            NoSourceLine l = nsLine("M1", quantity, "A1", "");
            l.material = code(i);
            l.batch = QStringLiteral("R%1").arg(i);
            d.lines.append(l);
        }
        return d;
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

    Counts actions(const NoSourceDocumentKind &kind, NoSourceDraft d)
    {
        Counts n;
        NoSourceStore store = nsStore(kind);
        n["save new"] = counted("save new", [&] { return store.save(d); });
        n["audit"] = counted("audit", [&] { return store.audit(d.id); });
        n["unaudit"] = counted("unaudit", [&] { return store.unaudit(d.id); });
        NoSourceDraft edited = *store.load(d.id);
        n["save edit"] = counted("save edit", [&] { return store.save(edited); });
        // One line changed: only it is written again; then every line.
        NoSourceDraft one = *store.load(d.id);
        one.lines[0].quantity = Decimal(3);
        n["save one line"] = counted("save one line", [&] { return store.save(one); });
        NoSourceDraft whole = *store.load(d.id);
        whole.loadedLines.clear();
        n["save rewrite"] = counted("save rewrite", [&] { return store.save(whole); });
        n["delete"] = counted("delete", [&] { return store.remove(d.id); });
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ?"), {d.id}).toInt(),
                  0);
        return n;
    }
};

TEST_F(DbNoSourceStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    materials(300);
    // The stock the issues take from, batch by batch.
    NoSourceDraft stock = document(300, "10");
    ASSERT_TRUE(nsStore(otherInKind()).save(stock));
    for (const NoSourceDocumentKind *kind : {&productInKind(), &otherInKind(), &otherOutKind()}) {
        const Counts few = actions(*kind, document(10, "4"));
        const Counts many = actions(*kind, document(300, "4"));
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            EXPECT_GT(sent, 0u) << kind->billCode.toStdString() << " " << action;
            EXPECT_LE(sentMany, sent + kSlack)
                << kind->billCode.toStdString() << " " << action << ": " << sent << " at 10 lines";
        }
    }
    expectDocumentsAddUp("after every action");
}

// A new issue of batch lines is saved in a fixed number of statements, each
// row it judges read once, all of it in the transaction: the calendar row
// and the warehouse's flags by one locked read, the operation type with the
// lines' materials and their own batches in the warehouse, the places, the
// materials' totals and the batches' source lines locked, then what the
// batches hold beyond their sources, the number and
// the id, the header and the lines, one update each of the places, the
// materials and the source lines, with the transaction's begin and commit.
TEST_F(DbNoSourceStatementCount, ANewIssueSendsAFixedNumberOfStatements)
{
    materials(11);
    // Warehouse 02 keeps no areas; its stock comes by an other receipt.
    const auto inWarehouse02 = [](NoSourceDraft d) {
        d.warehouse = QStringLiteral("02");
        d.operType = QStringLiteral("其它出库");
        for (NoSourceLine &l : d.lines)
            l.area.clear();
        return d;
    };
    NoSourceDraft stock = inWarehouse02(document(11, "10"));
    stock.operType = QStringLiteral("其它入库");
    ASSERT_TRUE(nsStore(otherInKind()).save(stock));
    NoSourceStore store = nsStore(otherOutKind());
    // The numbering's settings are read once a session.
    NoSourceDraft earlier = inWarehouse02(document(11, "1"));
    earlier.lines = earlier.lines.mid(10);
    ASSERT_TRUE(store.save(earlier));
    NoSourceDraft d = inWarehouse02(document(10, "4"));
    QStringList traced;
    conn().setStatementTrace([&](const TracedStatement &st) { traced << st.sql; });
    const unsigned long long before = conn().statementCount();
    const BillOutcome o = store.save(d);
    const unsigned long long sent = conn().statementCount() - before;
    conn().setStatementTrace({});
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(sent, 15u) << traced.join(u'\n').toStdString();
    EXPECT_EQ(d.rowVer, conn().scalar(QStringLiteral("SELECT RowVer FROM Gy_InOutMain WHERE InOutMainID = ?"), {d.id})
                            .toLongLong());
    expectDocumentsAddUp("saved");
}
