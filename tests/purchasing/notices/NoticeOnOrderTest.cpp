// The quantity on order against what the audited orders still await: the
// notices' audits take at most what their order lines await, in the units
// the order recorded, and their unaudits and returns give it back.
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "purchasing/notices/NoticeOnOrder.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "db/Catalog.h"
#include "db/UpgradeSteps.h"
#include "templates/DocumentEntryGrid.h"

#include <algorithm>
#include <map>
#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::ReceiptNoticeDraft;
using ly::ReceiptNoticeLine;
using ly::SaveMode;

namespace {

Decimal d(const char *text)
{
    return Decimal::fromString(QString::fromUtf8(text));
}

QString said(const BillOutcome &o)
{
    return o ? QStringLiteral("ok") : o.message;
}

} // namespace

TEST(OrderLineAwaits, IsWhatTheOrderPutOnOrderForThePartNotYetBrought)
{
    struct Case {
        const char *name;
        const char *put, *ordered, *noticed, *awaits;
    };
    const Case cases[] = {
        {"nothing brought", "10", "10", "0", "10"},
        {"part brought", "10", "10", "6", "4"},
        {"all brought", "10", "10", "10", "0"},
        {"more than ordered", "10", "10", "15", "0"},
        {"returns beyond what came", "10", "10", "-3", "10"},
        {"the order's own factor", "5000", "10", "4", "3000"},
        {"a half at the last decimal, once", "2.5", "10", "0.000006", "2.499999"},
        {"nothing ordered", "0", "0", "4", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ly::orderLineAwaits(d(c.put), d(c.ordered), d(c.noticed), 6), d(c.awaits));
    }
}

// Orders of 10 a line at one stock unit a purchase unit, so that every figure
// reads in the order's quantities; notices made from them as the operator
// makes them, through the stores.
class DbNoticeOnOrder : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        ly::registerReceiptNoticeProcedures();
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 1, PurInvCon2 = 1"));
    }
    ly::ReceiptNoticeContext nctx() const
    {
        ly::ReceiptNoticeContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }
    long long auditedOrder(const QStringList &materials)
    {
        const long long id = saveNew(materials);
        EXPECT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(id));
        return id;
    }
    QString number(const char *table, const char *column, const char *key, long long id)
    {
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                     {id})
            .toString()
            .trimmed();
    }

    // A line of a notice: the source's line it is copied from (from 1; 0 for
    // one typed by hand), its quantity ("" = as filled) and, when given, a
    // material typed over it, which drops its source line as the window does.
    struct Line {
        int source;
        const char *quantity;
        const char *typed = nullptr;
    };
    QVector<ReceiptNoticeLine> pick(const QVector<ReceiptNoticeLine> &filled, const QVector<Line> &lines)
    {
        QVector<ReceiptNoticeLine> out;
        for (const Line &l : lines) {
            ReceiptNoticeLine x = l.source > 0 ? filled.at(l.source - 1) : ReceiptNoticeLine{};
            if (l.typed) {
                x.setCell(u"001", QString::fromUtf8(l.typed));
                x.orderSubId = 0;
                x.sourceMaterial.clear();
            }
            if (*l.quantity) {
                x.setCell(u"006", QString::fromUtf8(l.quantity));
                x.setCell(u"007", QStringLiteral("2"));
                x.setCell(u"008", (d(l.quantity) * Decimal(2)).toString());
            }
            out.append(x);
        }
        return out;
    }
    // A receipt notice of `order`, saved and audited.
    long long receipt(long long order, const QVector<Line> &lines, ly::Connection *on = nullptr, bool audit = true)
    {
        ly::Connection &c = on ? *on : conn();
        ly::ReceiptNoticeStore s(c, nctx());
        ReceiptNoticeDraft n;
        n.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        n.header.set(ly::RnFieldOrder, number("Cg_OrderFormMain", "OrderFormNum", "OrderFormMainID", order),
                     QString::number(order));
        n.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(s.fillFromOrder(n));
        n.lines = pick(n.lines, lines);
        const BillOutcome saved = s.save(n, SaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        if (audit) {
            EXPECT_EQ(said(s.audit(n.id)), QStringLiteral("ok"));
        }
        return n.id;
    }
    // A return notice from receipt notice `source` (field RtFieldReceipt) or
    // from order `source` (RtFieldOrder), saved and audited.
    long long returned(int field, long long source, const QVector<Line> &lines)
    {
        ReceiptNoticeDraft n;
        n.header.set(ly::RtFieldDate, QStringLiteral("2024-04-20"));
        n.header.set(ly::RtFieldMaker, QStringLiteral("张经理"));
        n.header.set(field,
                     field == ly::RtFieldReceipt
                         ? number("Cg_PurReciptMain", "PurReciptNum", "PurReciptMainID", source)
                         : number("Cg_OrderFormMain", "OrderFormNum", "OrderFormMainID", source),
                     QString::number(source));
        const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(conn(), field, source);
        EXPECT_TRUE(fill.has_value());
        if (fill)
            ly::applyReturnSource(n, *fill);
        n.lines = pick(n.lines, lines);
        ly::ReturnNoticeStore s(conn(), nctx());
        const BillOutcome saved = s.save(n, SaveMode::New, {});
        EXPECT_TRUE(saved) << saved.message.toStdString();
        EXPECT_EQ(said(s.audit(n.id)), QStringLiteral("ok"));
        return n.id;
    }
    BillOutcome unaudit(long long notice)
    {
        if (number("Cg_PurReciptMain", "BillCode", "PurReciptMainID", notice) == u"1105")
            return ly::ReturnNoticeStore(conn(), nctx()).unaudit(notice);
        return ly::ReceiptNoticeStore(conn(), nctx()).unaudit(notice);
    }

    // What the audited orders still await of each material, read from the
    // stored rows apart from the store's own reckoning: for each order line,
    // what it put on order for the part of its quantity that the audited
    // notices have not brought on it (their lines copied from it, and those
    // typed by hand of its material where it is the order's first line of
    // that material), returns counted back.
    std::map<QString, Decimal> awaited()
    {
        ly::RecordSet rs = conn().query(QStringLiteral(
            "SELECT o.OrderFormMainID, o.OrderFormSubID, o.MNumber, o.Quantity, o.OnOrderQuan FROM Cg_OrderFormSub o "
            "JOIN Cg_OrderFormMain m ON m.OrderFormMainID = o.OrderFormMainID WHERE m.Checker <> ''"));
        ly::RecordSet brought = conn().query(QStringLiteral(
            "SELECT m.OrderFormMainID, s.OrderFormSubID, s.MNumber, s.Quantity FROM Cg_PurReciptSub s "
            "JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID "
            "WHERE m.Checker <> '' AND m.OrderFormMainID IS NOT NULL"));
        std::map<std::pair<long long, QString>, long long> firstOfMaterial;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const std::pair<long long, QString> key{rs.toInt64(u"OrderFormMainID"), rs.trimmed(u"MNumber")};
            const auto it = firstOfMaterial.find(key);
            if (it == firstOfMaterial.end() || rs.toInt64(u"OrderFormSubID") < it->second)
                firstOfMaterial[key] = rs.toInt64(u"OrderFormSubID");
        }
        std::map<std::pair<long long, long long>, Decimal> noticed;
        for (brought.moveFirst(); !brought.eof(); brought.moveNext()) {
            const long long order = brought.toInt64(u"OrderFormMainID");
            long long line = brought.toInt64(u"OrderFormSubID");
            if (brought.isNull(u"OrderFormSubID")) {
                const auto first = firstOfMaterial.find({order, brought.trimmed(u"MNumber")});
                if (first == firstOfMaterial.end())
                    continue;
                line = first->second;
            }
            noticed[{order, line}] += brought.dec(u"Quantity");
        }
        std::map<QString, Decimal> out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const Decimal ordered = rs.dec(u"Quantity");
            Decimal open = ordered - noticed[{rs.toInt64(u"OrderFormMainID"), rs.toInt64(u"OrderFormSubID")}];
            open = std::clamp(open, Decimal(), ordered);
            out[rs.trimmed(u"MNumber")] += (rs.dec(u"OnOrderQuan") * open / ordered).rounded(6);
        }
        return out;
    }
    // Every material's quantity on order is what the orders await; none is below zero.
    void expectAsAwaited()
    {
        const std::map<QString, Decimal> want = awaited();
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, speakquan FROM gy_material ORDER BY MNumber"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString m = rs.trimmed(u"MNumber");
            const auto it = want.find(m);
            EXPECT_EQ(rs.dec(u"speakquan"), it == want.end() ? Decimal() : it->second) << m.toStdString();
            EXPECT_GE(rs.dec(u"speakquan"), Decimal()) << m.toStdString();
        }
    }
};

// Each sequence on orders of its own; after every step the quantity on
// order is the figure given and what the orders await, and once every
// notice is unaudited again the orders await all they ordered.
TEST_F(DbNoticeOnOrder, EverySequenceLeavesWhatTheAuditedOrdersStillAwait)
{
    enum Act { Receipt, ReturnOfReceipt, ReturnOfOrder, Unaudit };
    struct Step {
        Act act;
        int of; // the order (Receipt, ReturnOfOrder) or the notice (the others), counted from 0
        QVector<Line> lines;
        std::map<QString, const char *> onOrder;
    };
    struct Case {
        const char *name;
        QVector<QStringList> orders;
        const char *factorSince; // P001's factor changed after the orders' audit; nullptr = kept
        QVector<Step> steps;
    };
    const QString p1 = QStringLiteral("P001"), p2 = QStringLiteral("P002");
    const Case cases[] = {
        {"two notices of 6 on an order of 10",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{1, "6"}}, {{p1, "4"}}},
          {Receipt, 0, {{1, "6"}}, {{p1, "0"}}},
          {Unaudit, 0, {}, {{p1, "4"}}},
          {Unaudit, 1, {}, {{p1, "10"}}}}},
        {"a notice of 4, then one left as its fill proposes",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{1, "4"}}, {{p1, "6"}}},
          {Receipt, 0, {{1, ""}}, {{p1, "0"}}},
          {Unaudit, 1, {}, {{p1, "6"}}}}},
        {"15 on an order of 10", {{p1}}, nullptr, {{Receipt, 0, {{1, "15"}}, {{p1, "0"}}}}},
        {"15 on one of two orders of 10",
         {{p1}, {p1}},
         nullptr,
         {{Receipt, 0, {{1, "15"}}, {{p1, "10"}}},
          {Receipt, 1, {{1, "4"}}, {{p1, "6"}}},
          {Unaudit, 0, {}, {{p1, "16"}}}}},
        {"another material typed over the order's line",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{1, "3", "P002"}}, {{p1, "10"}, {p2, "0"}}}}},
        {"the factor changed between the order's audit and the notices'",
         {{p1}},
         "2",
         {{Receipt, 0, {{1, "4"}}, {{p1, "6"}}},
          {Receipt, 0, {{1, ""}}, {{p1, "0"}}},
          {Unaudit, 1, {}, {{p1, "6"}}},
          {Unaudit, 0, {}, {{p1, "10"}}}}},
        {"returns give back what the receipts took",
         {{p1, p2}},
         nullptr,
         {{Receipt, 0, {{1, ""}, {2, "8"}}, {{p1, "0"}, {p2, "2"}}},
          {ReturnOfReceipt, 0, {{1, "3"}, {2, "5"}}, {{p1, "3"}, {p2, "7"}}},
          {Receipt, 0, {{1, "3"}}, {{p1, "0"}, {p2, "7"}}},
          // Its unaudit: the receipt after it took what it gave back.
          {Unaudit, 1, {}, {{p1, "0"}, {p2, "2"}}}}},
        {"a return of what came beyond the order",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{1, "15"}}, {{p1, "0"}}},
          {ReturnOfReceipt, 0, {{1, "3"}}, {{p1, "0"}}},
          {ReturnOfReceipt, 0, {{1, "5"}}, {{p1, "3"}}},
          // The first return unaudited: 15 less 5 stand arrived of the 10.
          {Unaudit, 1, {}, {{p1, "0"}}}}},
        {"a return of goods that came on a line typed by hand",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{0, "10", "P001"}}, {{p1, "0"}}}, {ReturnOfOrder, 0, {{1, "4"}}, {{p1, "4"}}}}},
        {"lines typed by hand take what the order line of their material awaits",
         {{p1, p2}},
         nullptr,
         {{Receipt, 0, {{0, "6", "P001"}}, {{p1, "4"}, {p2, "10"}}},
          {Receipt, 0, {{0, "6", "P001"}, {0, "3", "P002"}}, {{p1, "0"}, {p2, "7"}}},
          {Unaudit, 0, {}, {{p1, "4"}, {p2, "7"}}},
          {Unaudit, 1, {}, {{p1, "10"}, {p2, "10"}}}}},
        {"a line typed by hand beside one copied from the same order line",
         {{p1}},
         nullptr,
         {{Receipt, 0, {{1, "6"}}, {{p1, "4"}}},
          {Receipt, 0, {{0, "6", "P001"}}, {{p1, "0"}}},
          {Unaudit, 0, {}, {{p1, "4"}}}}},
        {"a line typed by hand of a material the order has not", {{p1}}, nullptr,
         {{Receipt, 0, {{0, "5", "P002"}}, {{p1, "10"}, {p2, "0"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<long long> orders, notices;
        for (const QStringList &materials : c.orders)
            orders.append(auditedOrder(materials));
        if (c.factorSince)
            conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = ? WHERE MNumber = 'P001'"),
                           {QString::fromUtf8(c.factorSince)});
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (s.act) {
            case Receipt: notices.append(receipt(orders.at(s.of), s.lines)); break;
            case ReturnOfReceipt: notices.append(returned(ly::RtFieldReceipt, notices.at(s.of), s.lines)); break;
            case ReturnOfOrder: notices.append(returned(ly::RtFieldOrder, orders.at(s.of), s.lines)); break;
            case Unaudit: EXPECT_EQ(said(unaudit(notices.at(s.of))), QStringLiteral("ok")); break;
            }
            for (const auto &[m, q] : s.onOrder)
                EXPECT_EQ(onOrder(m), d(q)) << m.toStdString();
            expectAsAwaited();
        }
        // Every notice unaudited, latest first, a return deleted so that its
        // receipt may follow: the orders await all they put on order.
        for (auto it = notices.crbegin(); it != notices.crend(); ++it) {
            if (!number("Cg_PurReciptMain", "Checker", "PurReciptMainID", *it).isEmpty()) {
                EXPECT_EQ(said(unaudit(*it)), QStringLiteral("ok"));
            }
            if (number("Cg_PurReciptMain", "BillCode", "PurReciptMainID", *it) == u"1105") {
                EXPECT_TRUE(ly::ReturnNoticeStore(conn(), nctx()).remove(*it));
            }
        }
        expectAsAwaited();
        for (const QString &m : {p1, p2})
            EXPECT_EQ(onOrder(m), Decimal::fromVariant(value(QStringLiteral(
                                      "SELECT COALESCE(SUM(OnOrderQuan), 0) FROM Cg_OrderFormSub WHERE MNumber = ?"),
                                      {m})))
                << m.toStdString();
        // Gone with their notices, the orders are unaudited: nothing is on order.
        conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptSub"));
        conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain"));
        for (const long long o : orders)
            EXPECT_TRUE(ly::PurchaseOrderActions(conn(), context()).unaudit(o));
        EXPECT_EQ(onOrder(p1), Decimal());
        EXPECT_EQ(onOrder(p2), Decimal());
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 1"));
    }
}

// An account set whose notices' lines typed by hand were audited when they
// took nothing off the quantity on order is put right by the upgrade, once,
// from the stored rows; from there their unaudits give back what they took.
TEST_F(DbNoticeOnOrder, TheUpgradeCountsLinesTypedByHandOnTheOrderLineTheyArrivedOn)
{
    const long long a = auditedOrder({QStringLiteral("P001"), QStringLiteral("P002")});
    const QVector<long long> notices{receipt(a, {{0, "6", "P001"}}), receipt(a, {{1, "2"}, {0, "3", "P002"}})};
    // What the rule before left: the copied line's 2 taken, the typed ones nothing.
    conn().execute(QStringLiteral("UPDATE gy_material SET speakquan = 8 WHERE MNumber = 'P001'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET speakquan = 10 WHERE MNumber = 'P002'"));
    int statements = 0;
    for (const ly::UpgradeStepDef &step : ly::upgradeSteps(ly::Catalog::accountSet()))
        if (step.version == 80)
            for (const QString &statement : step.statements) {
                conn().execute(statement);
                ++statements;
            }
    ASSERT_GT(statements, 0);
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(2));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal(7));
    expectAsAwaited();
    for (auto it = notices.crbegin(); it != notices.crend(); ++it)
        EXPECT_EQ(said(unaudit(*it)), QStringLiteral("ok"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal(10));
}

// Two notices of 6 on an order of 10 audited at once on two workstations:
// the second to get the order counts what the first took, so that together
// they take the 10 it awaits and no more.
TEST_F(DbNoticeOnOrder, TwoNoticesAuditedAtOnceTakeNoMoreThanTheOrderAwaits)
{
    const long long order = auditedOrder({QStringLiteral("P001")});
    const long long first = receipt(order, {{1, "6"}}, nullptr, false);
    const long long second = receipt(order, {{1, "6"}}, nullptr, false);
    QStringList results;
    std::mutex m;
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        const BillOutcome o = ly::ReceiptNoticeStore(c, nctx()).audit(w == 0 ? first : second);
        std::lock_guard lock(m);
        results << said(o);
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(results, (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    expectAsAwaited();
    // What each took is kept with its line, and the two make the 10.
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT SUM(OnOrderQuan) FROM Cg_PurReciptSub"))), Decimal(10));
}

// An account set whose notices were audited under the rule before (each took
// all it brought, at the factor of its day, typed lines too) is put right by
// the upgrade, once, from the stored rows; from there the unaudits give back
// what the orders put on order, never more.
TEST_F(DbNoticeOnOrder, TheUpgradePutsTheQuantityOnOrderRightFromTheStoredRows)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1 WHERE MNumber = 'P003'"));
    const long long a = auditedOrder({QStringLiteral("P001")});
    const long long b = auditedOrder({QStringLiteral("P001"), QStringLiteral("P002")});
    const QVector<long long> notices{receipt(a, {{1, "6"}}), receipt(a, {{1, "6"}}),
                                     receipt(b, {{1, "15"}, {2, "3", "P003"}})};
    // What the rule before left: 20 - 6 - 6 - 15 of P001, -3 of P003.
    conn().execute(QStringLiteral("UPDATE gy_material SET speakquan = -7 WHERE MNumber = 'P001'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET speakquan = -3 WHERE MNumber = 'P003'"));
    int statements = 0;
    for (const ly::UpgradeStepDef &step : ly::upgradeSteps(ly::Catalog::accountSet()))
        if (step.version == 78)
            for (const QString &statement : step.statements) {
                conn().execute(statement);
                ++statements;
            }
    ASSERT_GT(statements, 0);
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal(10));
    EXPECT_EQ(onOrder(QStringLiteral("P003")), Decimal());
    expectAsAwaited();
    for (auto it = notices.crbegin(); it != notices.crend(); ++it)
        EXPECT_EQ(said(unaudit(*it)), QStringLiteral("ok"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(20));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal(10));
    EXPECT_EQ(onOrder(QStringLiteral("P003")), Decimal());
}
