// The statements a document's actions send do not grow with its lines: a
// document of 300 lines is saved, audited, unaudited, edited and deleted in
// about as many statements as one of 10. Lines are written many to a
// statement (as many rows as a couple of thousand values make, a hundred at
// most), and running totals move a couple of hundred rows to a statement, so
// a long document may take a few statements more than a short one, never one
// more per line.
#include "sales/returns/ReturnFixture.h"

#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

} // namespace

class DbStatementCount : public ReturnDbTest {
protected:
    // Sellable materials P0001..P<n>, made once per test.
    QStringList materials(int n)
    {
        QStringList codes;
        for (int i = 1; i <= n; ++i)
            codes << QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        if (count(QStringLiteral("gy_material"), QStringLiteral("MNumber LIKE 'P%'")) < n) {
            Transaction t(conn());
            for (const QString &c : codes)
                conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), c},
                                                                 {QStringLiteral("MName"), c},
                                                                 {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                                 {QStringLiteral("issale"), 1}});
            t.commit();
        }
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

    using Counts = std::map<std::string, unsigned long long>;

    // A delivery of the first `lines` lines of an audited order taken
    // through its actions, the order's running totals back where they were.
    Counts deliveryActions(long long order, int lines)
    {
        Counts n;
        DeliveryDraft d = filled(order);
        d.lines.resize(lines);
        n["save new"] = counted("save new", [&] { return store().save(d, DeliverySaveMode::New, {}); });
        n["audit"] = counted("audit", [&] { return store().audit(d.id); });
        EXPECT_EQ(orderLine(order, lines, "ConsignQuantity"), QStringLiteral("10"));
        n["unaudit"] = counted("unaudit", [&] { return store().unaudit(d.id); });
        EXPECT_EQ(orderLine(order, lines, "ConsignQuantity"), QStringLiteral("0"));
        DeliveryDraft edited = *store().load(d.id);
        n["save edit"] = counted("save edit", [&] { return store().save(edited, DeliverySaveMode::Edit, {}); });
        n["delete"] = counted("delete", [&] { return store().remove(d.id); });
        return n;
    }

    // A return of 3 of each of the first `lines` lines of an audited
    // delivery taken through its actions, the order's running totals back
    // where they were.
    Counts returnActionsOf(long long order, long long delivery, int lines)
    {
        Counts n;
        ReturnDraft r = filledReturn(delivery);
        r.lines.resize(lines);
        for (int i = 0; i < lines; ++i)
            setQuantity(r, i, QStringLiteral("3"));
        n["save new"] = counted("save new", [&] { return returns().save(r, ReturnSaveMode::New, {}); });
        n["audit"] = counted("audit", [&] { return returnActions().audit(r.id); });
        EXPECT_EQ(orderLine(order, lines, "ConsignQuantity"), QStringLiteral("7"));
        n["unaudit"] = counted("unaudit", [&] { return returnActions().unaudit(r.id); });
        EXPECT_EQ(orderLine(order, lines, "ConsignQuantity"), QStringLiteral("10"));
        ReturnDraft edited = *returns().load(r.id);
        n["save edit"] = counted("save edit", [&] { return returns().save(edited, ReturnSaveMode::Edit, {}); });
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("ConsignBillMainID = ?"), {r.id}),
                  lines);
        n["delete"] = counted("delete", [&] { return returns().remove(r.id); });
        return n;
    }
};

TEST_F(DbStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const long long order = auditedOrder(materials(300));
    // A row per document kind: its actions' counts at 10 lines and at 300.
    struct Kind {
        const char *name;
        std::function<Counts(int)> run;
    };
    long long delivery = 0;
    const Kind kinds[] = {
        {"delivery", [&](int lines) { return deliveryActions(order, lines); }},
        // The whole order delivered once the delivery's own runs are done.
        {"sales return",
         [&](int lines) {
             if (!delivery)
                 delivery = auditedDelivery(order);
             return returnActionsOf(order, delivery, lines);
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
