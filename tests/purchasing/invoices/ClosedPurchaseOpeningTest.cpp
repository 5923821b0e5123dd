// Once the purchase opening is closed no door changes an opening invoice:
// the window's save (new and edited), its guard before an edit, 删除, 审核
// and 弃审 are refused "期初发票已经结帐!", nothing written, while an
// ordinary invoice goes on as before. The opening close is not undone while
// a purchase month stands closed, nor a month closed on an open opening;
// each of them, and every door, waits for the other under way.
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "core/AccountOptions.h"
#include "core/MonthCloseRules.h"
#include "db/DbError.h"
#include "purchasing/closing/PurchaseMonthClose.h"
#include "purchasing/closing/StartAccountProc.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include <functional>
#include <map>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// The tables an invoice's doors write: the invoices, the order lines they
// invoice, the latest costs and the suppliers' balances.
const char *const kBooks[] = {"Cg_InvoiceMain", "Cg_InvoiceSub", "Cg_OrderFormSub", "Cg_NewInCostSet", "Gy_Supplier"};

QString auditRight(int kind) { return QStringView(purchaseInvoiceKind(kind)->auditRight).toString(); }

// The procedures as the desktop runs them, each in a transaction of its own
// on `c`: "" when done, else the refusal.
QString openingClose(Connection &c, bool close)
{
    try {
        Transaction t(c);
        Cg_Sp_StartAccount(c, close ? QVariantList{1, QStringLiteral("张经理")} : QVariantList{});
        t.commit();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}
QString monthClose(Connection &c, int period, bool close = true)
{
    try {
        Transaction t(c);
        if (close)
            CG_SP_Account(c, {2024, period, QStringLiteral("张经理")});
        else
            CG_SP_CancelAccount(c, {2024, period});
        t.commit();
    } catch (const MonthCloseRefused &e) {
        return e.reason();
    }
    return {};
}

} // namespace

class DbClosedPurchaseOpening : public PurchaseInvoiceDbTest {
protected:
    PurchaseInvoiceStore invoices(Connection &c) const { return PurchaseInvoiceStore(c, invoiceContext()); }
    PurchaseInvoiceActions actions(Connection &c) const { return PurchaseInvoiceActions(c, invoiceContext()); }
    QString mark()
    {
        return value(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'Cg' "
                                    "AND ItemCode = 'Cg_StartAccount'"))
            .toString()
            .trimmed();
    }
    QString books()
    {
        QStringList out;
        for (const char *table : kBooks) {
            const RecordSet rs = conn().query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            QStringList rows;
            for (int r = 0; r < rs.recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rs.fieldCount(); ++c)
                    cells << rs.text(r, c);
                rows << cells.join(u'|');
            }
            rows.sort();
            out << QString::fromLatin1(table) + u':' + rows.join(u'\n');
        }
        return out.join(u'\n');
    }

    // An opening invoice of each kind left unaudited and one audited, saved
    // while the opening is open.
    struct Opening {
        long long unaudited = 0, audited = 0;
    };
    std::map<int, Opening> openingInvoices()
    {
        std::map<int, Opening> out;
        for (const int kind : {1, 2}) {
            PurchaseInvoiceDraft a = invoice(kind), b = invoice(kind);
            out[kind] = {saveInvoice(a), saveInvoice(b)};
            const BillOutcome o = actions(conn()).audit(out[kind].audited, auditRight(kind));
            EXPECT_TRUE(o) << s(o.message);
        }
        return out;
    }

    // Every door of an opening invoice, on the connection given.
    using Door = std::function<BillOutcome(Connection &, int kind, const Opening &)>;
    std::vector<std::pair<const char *, Door>> doors()
    {
        const auto edited = [this](Connection &c, long long id) {
            PurchaseInvoiceDraft d;
            EXPECT_EQ(invoices(c).load(id, d), InvoiceLoad::Loaded);
            d.header.set(IvFieldRemark, QStringLiteral("改过"));
            return invoices(c).save(d, SaveMode::Edit, {});
        };
        return {
            {"new", [this](Connection &c, int kind, const Opening &) {
                 PurchaseInvoiceDraft d = invoice(kind);
                 return invoices(c).save(d, SaveMode::New, {});
             }},
            {"edit", [=](Connection &c, int, const Opening &o) { return edited(c, o.unaudited); }},
            {"the guard before an edit or a delete",
             [this](Connection &c, int, const Opening &o) { return invoices(c).checkEditable(o.unaudited); }},
            {"delete", [this](Connection &c, int, const Opening &o) { return invoices(c).remove(o.unaudited); }},
            {"audit",
             [this](Connection &c, int kind, const Opening &o) { return actions(c).audit(o.unaudited, auditRight(kind)); }},
            {"unaudit",
             [this](Connection &c, int kind, const Opening &o) { return actions(c).unaudit(o.audited, auditRight(kind)); }},
        };
    }
};

TEST_F(DbClosedPurchaseOpening, NoDoorChangesAnOpeningInvoiceOnceTheOpeningIsClosed)
{
    const std::map<int, Opening> opening = openingInvoices();
    PurchaseInvoiceDraft d = invoice(3);
    const long long ordinary = saveInvoice(d);
    ASSERT_EQ(s(openingClose(conn(), true)), "");
    for (const auto &[what, door] : doors())
        for (const int kind : {1, 2}) {
            SCOPED_TRACE(std::string(what) + " of kind " + std::to_string(kind));
            const QString before = books();
            const BillOutcome o = door(conn(), kind, opening.at(kind));
            EXPECT_FALSE(o);
            EXPECT_EQ(s(o.message), "期初发票已经结帐!");
            EXPECT_EQ(o.icon, IconInformation);
            EXPECT_EQ(s(books()), s(before));
        }
    // An ordinary invoice goes on; the opening reopened, so do its own.
    const BillOutcome o = actions(conn()).audit(ordinary, auditRight(3));
    EXPECT_TRUE(o) << s(o.message);
    ASSERT_EQ(s(openingClose(conn(), false)), "");
    for (const BillOutcome &again : {actions(conn()).audit(opening.at(1).unaudited, auditRight(1)),
                                     actions(conn()).unaudit(opening.at(2).audited, auditRight(2))})
        EXPECT_TRUE(again) << s(again.message);
}

// The month-end needs the opening closed, so the opening close stays while a
// purchase month stands closed; the desktop's undo tells it before its
// question, the procedure refuses it again in its transaction.
TEST_F(DbClosedPurchaseOpening, TheOpeningCloseStaysWhileAPurchaseMonthStandsClosed)
{
    EXPECT_EQ(s(monthClose(conn(), 1)), s(kPurchaseOpeningOpenNoClose));
    ASSERT_EQ(s(openingClose(conn(), true)), "");
    ASSERT_EQ(s(monthClose(conn(), 1)), "");
    EXPECT_EQ(s(openingClose(conn(), false)), s(kPurchaseMonthClosedNoUndo));
    EXPECT_EQ(s(mark()), "1");
    ui->answer(ResultOk);
    ClosePurchaseOpening(0, conn(), QStringLiteral("张经理"));
    EXPECT_EQ(ui->texts(), QStringList{kPurchaseMonthClosedNoUndo});
    EXPECT_EQ(s(mark()), "1");

    ASSERT_EQ(s(monthClose(conn(), 1, false)), "");
    EXPECT_EQ(s(openingClose(conn(), false)), "");
    EXPECT_EQ(s(mark()), "0");
}

// Each of two workstations holds its transaction open while the other's
// action runs: the action waits for it and then finds what it committed,
// told in the action's own words; an action that went first keeps the
// opening close waiting until it commits.
TEST_F(DbClosedPurchaseOpening, TheDoorsAndTheClosesWaitForEachOther)
{
    const std::map<int, Opening> opening = openingInvoices();
    const auto closesOpening = [](Connection &c) { return openingClose(c, true).isEmpty(); };
    for (const auto &[what, door] : doors()) {
        // The window's guard asks before any transaction: it waits for nothing.
        if (std::string(what) == "the guard before an edit or a delete")
            continue;
        SCOPED_TRACE(what);
        ASSERT_EQ(s(mark()), "0");
        const BillOutcome o = afterWaitingFor(params(), conn(), closesOpening,
                                              [door, &opening](Connection &c) { return door(c, 2, opening.at(2)); });
        EXPECT_EQ(s(o.message), "期初发票已经结帐!");
        ASSERT_EQ(s(openingClose(conn(), false)), "");
    }
    // An audit under way: the opening close waits for it, then goes through.
    const QString closed = afterWaitingFor(
        params(), conn(),
        [this, &opening](Connection &c) { return bool(actions(c).audit(opening.at(1).unaudited, auditRight(1))); },
        [](Connection &c) { return openingClose(c, true); });
    EXPECT_EQ(s(closed), "");
    EXPECT_EQ(s(mark()), "1");
    EXPECT_FALSE(
        value(QStringLiteral("SELECT Checker FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {opening.at(1).unaudited})
            .toString()
            .trimmed()
            .isEmpty());

    // January's close under way keeps the opening's undo waiting, which then
    // finds the month closed; the undo under way makes the close find the
    // opening open.
    EXPECT_EQ(s(afterWaitingFor(
                  params(), conn(), [](Connection &c) { return monthClose(c, 1).isEmpty(); },
                  [](Connection &c) { return openingClose(c, false); })),
              s(kPurchaseMonthClosedNoUndo));
    ASSERT_EQ(s(monthClose(conn(), 1, false)), "");
    EXPECT_EQ(s(afterWaitingFor(
                  params(), conn(), [](Connection &c) { return openingClose(c, false).isEmpty(); },
                  [](Connection &c) { return monthClose(c, 1); })),
              s(kPurchaseOpeningOpenNoClose));
    EXPECT_EQ(s(mark()), "0");
}
