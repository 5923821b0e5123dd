// The statements the actions of purchase orders, purchase invoices and
// purchase plans send do not grow with their lines: a document of 300 lines
// is saved, audited, unaudited, edited and deleted in about as many
// statements as one of 10.
// Lines are written many to a statement and the order lines' and the
// materials' running totals move many rows to a statement, so a long
// document may take a few statements more than a short one, never one more
// per line.
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/PurchaseDocumentChecks.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "templates/DocumentEntryGrid.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

using Counts = std::map<std::string, unsigned long long>;

} // namespace

class DbPurchaseStatementCount : public PurchaseInvoiceDbTest {
protected:
    // Purchasable materials Q0001..Q<n>, one stock unit a purchase unit.
    QStringList materials(int n)
    {
        QStringList codes;
        Transaction t(conn());
        for (int i = 1; i <= n; ++i) {
            codes << QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), codes.last()},
                                                             {QStringLiteral("MName"), codes.last()},
                                                             {QStringLiteral("purunitname"), QStringLiteral("PCS")},
                                                             {QStringLiteral("PurInvCon1"), 1},
                                                             {QStringLiteral("PurInvCon2"), 1},
                                                             {QStringLiteral("cess"), 13},
                                                             {QStringLiteral("ispurchase"), 1}});
        }
        t.commit();
        return codes;
    }

    // The statements `action` sends on this connection; fails the test when it fails.
    unsigned long long counted(const std::string &what, const std::function<BillOutcome()> &action)
    {
        const unsigned long long before = conn().statementCount();
        const BillOutcome o = action();
        const unsigned long long sent = conn().statementCount() - before;
        EXPECT_TRUE(o) << what << ": " << o.message.toStdString();
        return sent;
    }

    QString orderLine(long long order, int line, const char *column)
    {
        return plainNumberText(Decimal::fromVariant(
            value(QStringLiteral("SELECT %1 FROM Cg_OrderFormSub WHERE OrderFormMainID = ? AND OrderFormSubID = ?")
                      .arg(QString::fromLatin1(column)),
                  {order, line})));
    }

    // An order of the first `lines` materials taken through its actions, its
    // new save confirming the row each line's material cell keeps; the
    // quantity on order back where it was at the end.
    Counts orderActions(const QStringList &codes, int lines)
    {
        PurchaseOrderStore store(conn(), context());
        PurchaseOrderActions actions(conn(), context());
        Counts n;
        PurchaseOrderDraft d = draft(codes.mid(0, lines));
        KeptColumnRows kept{QStringLiteral("001"), purchasableMaterialRule(), {}};
        for (int line = 1; line <= lines; ++line)
            kept.cells.append({line, codes.at(line - 1)});
        d.kept.columns = {kept};
        n["save new"] = counted("save new", [&] { return store.save(d, SaveMode::New, {}); });
        n["audit"] = counted("audit", [&] { return actions.audit(d.id); });
        EXPECT_EQ(orderLine(d.id, lines, "OnOrderQuan"), QStringLiteral("10"));
        n["unaudit"] = counted("unaudit", [&] { return actions.unaudit(d.id); });
        EXPECT_EQ(orderLine(d.id, lines, "OnOrderQuan"), QStringLiteral("0"));
        std::optional<PurchaseOrderDraft> edited = store.load(d.id);
        EXPECT_TRUE(edited.has_value());
        if (edited) {
            EXPECT_EQ(edited->lines.size(), lines);
            n["save edit"] = counted("save edit", [&] { return store.save(*edited, SaveMode::Edit, {}); });
        }
        n["delete"] = counted("delete", [&] { return store.remove(d.id); });
        return n;
    }

    // A plan of April of the first `lines` materials saved, loaded, saved
    // again and deleted.
    Counts planActions(const QStringList &codes, int lines)
    {
        PurchasePlanStore store(conn(), {QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 4});
        Counts n;
        PurchasePlanDraft d;
        d.header.set(PpFieldYear, QStringLiteral("2024"));
        d.header.set(PpFieldPeriod, QStringLiteral("4"));
        d.header.set(PpFieldDate, QStringLiteral("2024-04-10"));
        d.header.set(PpFieldType, kPlanTypeManual);
        for (const QString &code : codes.mid(0, lines)) {
            PurchasePlanLine l;
            l.setCell(u"001", code);
            l.setCell(u"005", QStringLiteral("10"));
            d.lines.append(l);
        }
        n["save new"] = counted("save new", [&] { return store.save(d, SaveMode::New); });
        std::optional<PurchasePlanDraft> edited = store.load(d.id);
        EXPECT_TRUE(edited.has_value());
        if (edited) {
            EXPECT_EQ(edited->lines.size(), lines);
            n["save edit"] = counted("save edit", [&] { return store.save(*edited, SaveMode::Edit); });
        }
        n["delete"] = counted("delete", [&] { return store.remove(d.id); });
        return n;
    }

    // An invoice of `kind` filled from the first `lines` lines of the
    // audited order taken through its actions; the order's invoiced totals
    // back where they were at the end. A red one credits what a blue invoice
    // of the same lines invoiced first.
    Counts invoiceActions(int kind, long long order, int lines)
    {
        PurchaseInvoiceStore store(conn(), invoiceContext());
        PurchaseInvoiceActions actions(conn(), invoiceContext());
        const QString right = QString::fromUtf16(purchaseInvoiceKind(kind)->auditRight);
        const bool red = isRedInvoice(kind);
        const QString blueRight = QString::fromUtf16(purchaseInvoiceKind(3)->auditRight);
        PurchaseInvoiceDraft blue = invoiceFromOrder(3, order);
        if (red) {
            blue.lines.resize(lines);
            EXPECT_TRUE(store.save(blue, SaveMode::New, {}));
            EXPECT_TRUE(actions.audit(blue.id, blueRight));
        }
        const QString invoicedBefore = red ? QStringLiteral("10") : QStringLiteral("0");
        Counts n;
        PurchaseInvoiceDraft d = invoiceFromOrder(kind, order);
        d.lines.resize(lines);
        n["save new"] = counted("save new", [&] { return store.save(d, SaveMode::New, {}); });
        n["audit"] = counted("audit", [&] { return actions.audit(d.id, right); });
        EXPECT_EQ(orderLine(order, lines, "AddupInvoiceQuan"), red ? QStringLiteral("0") : QStringLiteral("10"));
        n["unaudit"] = counted("unaudit", [&] { return actions.unaudit(d.id, right); });
        EXPECT_EQ(orderLine(order, lines, "AddupInvoiceQuan"), invoicedBefore);
        PurchaseInvoiceDraft edited;
        EXPECT_EQ(store.load(d.id, edited), InvoiceLoad::Loaded);
        EXPECT_EQ(edited.lines.size(), lines);
        n["save edit"] = counted("save edit", [&] { return store.save(edited, SaveMode::Edit, {}); });
        n["delete"] = counted("delete", [&] { return store.remove(d.id); });
        if (red) {
            EXPECT_TRUE(actions.unaudit(blue.id, blueRight));
            EXPECT_TRUE(store.remove(blue.id));
        }
        return n;
    }
};

TEST_F(DbPurchaseStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const QStringList codes = materials(300);
    const long long order = saveNew(codes);
    ASSERT_TRUE(PurchaseOrderActions(conn(), context()).audit(order));
    // A row per document kind: its actions' counts at 10 lines and at 300.
    struct Kind {
        const char *name;
        std::function<Counts(int)> run;
    };
    const Kind kinds[] = {
        {"purchase order", [&](int lines) { return orderActions(codes, lines); }},
        {"purchase plan", [&](int lines) { return planActions(codes, lines); }},
        {"purchase invoice", [&](int lines) { return invoiceActions(3, order, lines); }},
        {"purchase VAT invoice", [&](int lines) { return invoiceActions(4, order, lines); }},
        {"red purchase invoice", [&](int lines) { return invoiceActions(5, order, lines); }},
        {"red purchase VAT invoice", [&](int lines) { return invoiceActions(6, order, lines); }},
    };
    for (const Kind &k : kinds) {
        const Counts few = k.run(10);
        const Counts many = k.run(300);
        ASSERT_FALSE(few.empty()) << k.name;
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            std::printf("statements %s %s: %llu (10 lines), %llu (300 lines)\n", k.name, action.c_str(), sent, sentMany);
            EXPECT_GT(sent, 0u) << k.name << " " << action;
            EXPECT_LE(sentMany, sent + kSlack) << k.name << " " << action << ": " << sent << " at 10 lines";
        }
    }
}

// A new goods invoice typed by hand is saved in a fixed number of
// statements, each row it needs read once: the calendar row inside the
// transaction, the lines' materials once for the checks, the lock, the
// latest costs, the unit factors and the accounts, the supplier's payable
// account with the header's insert.
TEST_F(DbPurchaseStatementCount, ANewInvoiceTypedByHandSendsAFixedNumberOfStatements)
{
    const QStringList codes = materials(11);
    PurchaseInvoiceStore store(conn(), invoiceContext());
    // The numbering's settings are read once a session.
    PurchaseInvoiceDraft earlier = invoice(4, {codes.last()});
    ASSERT_TRUE(store.save(earlier, SaveMode::New, {}));
    PurchaseInvoiceDraft d = invoice(4, codes.mid(0, 10));
    QStringList traced;
    conn().setStatementTrace([&](const TracedStatement &st) { traced << st.sql; });
    const unsigned long long before = conn().statementCount();
    const BillOutcome o = store.save(d, SaveMode::New, {});
    const unsigned long long sent = conn().statementCount() - before;
    conn().setStatementTrace({});
    ASSERT_TRUE(o) << o.message.toStdString();
    // The transaction's begin and commit, the calendar, the materials, the
    // number, the id, the header, the lines, the costs' records, the costs.
    EXPECT_EQ(sent, 10u) << traced.join(u'\n').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_NewInCostSet WHERE InvoiceMainID = ?"), {d.id}).toInt(), 10);
}
