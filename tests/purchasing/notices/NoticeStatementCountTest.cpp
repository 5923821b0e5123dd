// The statements a notice's actions send do not grow with its lines: a
// receipt or return notice of 300 lines from an order is saved, audited,
// unaudited, edited and deleted in about as many statements as one of 10.
// Lines are written many to a statement and the order's and materials'
// running totals move a couple of hundred rows to a statement, so a long
// notice may take a few statements more than a short one, never one more
// per line.
#include "purchasing/orders/PurchaseOrderFixture.h"

#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "templates/DocumentEntryGrid.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace ly;

namespace {

// What 300 lines may cost beyond 10: the few extra statements of the
// chunked multi-row writes.
constexpr unsigned long long kSlack = 6;

} // namespace

class DbNoticeStatementCount : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        registerReceiptNoticeProcedures();
    }

    ReceiptNoticeContext nctx() const
    {
        ReceiptNoticeContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }

    // An audited order of `n` purchasable materials Q0001..Q<n>, 10 each.
    long long auditedOrder(int n)
    {
        QStringList codes;
        {
            Transaction t(conn());
            for (int i = 1; i <= n; ++i) {
                codes << QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
                conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), codes.last()},
                                                                 {QStringLiteral("MName"), codes.last()},
                                                                 {QStringLiteral("purunitname"), QStringLiteral("PCS")},
                                                                 {QStringLiteral("saleunitname"), QStringLiteral("PCS")},
                                                                 {QStringLiteral("PurInvCon1"), 1},
                                                                 {QStringLiteral("PurInvCon2"), 1},
                                                                 {QStringLiteral("cess"), 13},
                                                                 {QStringLiteral("ispurchase"), 1},
                                                                 {QStringLiteral("issale"), 1}});
            }
            t.commit();
        }
        const long long id = saveNew(codes);
        EXPECT_TRUE(PurchaseOrderActions(conn(), context()).audit(id));
        return id;
    }

    QString orderNumber(long long order)
    {
        return value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order})
            .toString();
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

    QString arrivedOnLine(long long order, int line)
    {
        return plainNumberText(Decimal::fromVariant(
            value(QStringLiteral("SELECT AddupArriveQuan FROM Cg_OrderFormSub WHERE OrderFormMainID = ? "
                                 "AND OrderFormSubID = ?"),
                  {order, line})));
    }

    using Counts = std::map<std::string, unsigned long long>;

    // A receipt notice of the order's first `lines` lines, 10 each, saved
    // and audited; returns its id.
    long long arrived(long long order, int lines)
    {
        ReceiptNoticeStore s(conn(), nctx());
        ReceiptNoticeDraft d;
        d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(RnFieldOrder, orderNumber(order), QString::number(order));
        d.header.set(RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(s.fillFromOrder(d));
        d.lines.resize(lines);
        EXPECT_TRUE(s.save(d, SaveMode::New, {}));
        EXPECT_TRUE(s.audit(d.id));
        return d.id;
    }

    // A notice of the order's first `lines` lines taken through its actions;
    // the order's arrivals back where they were at the end. A return takes
    // back what a receipt notice of the same lines brought first.
    Counts actions(bool isReturn, long long order, int lines)
    {
        const long long receipt = isReturn ? arrived(order, lines) : 0;
        ReceiptNoticeDraft d;
        std::unique_ptr<NoticeStore> store;
        std::function<std::optional<ReceiptNoticeDraft>(long long)> load;
        if (isReturn) {
            auto s = std::make_unique<ReturnNoticeStore>(conn(), nctx());
            d.header.set(RtFieldDate, QStringLiteral("2024-04-16"));
            d.header.set(RtFieldOrder, orderNumber(order), QString::number(order));
            d.header.set(RtFieldMaker, QStringLiteral("张经理"));
            const std::optional<ReturnSourceFill> fill = readReturnSource(conn(), RtFieldOrder, order);
            EXPECT_TRUE(fill.has_value());
            if (fill)
                applyReturnSource(d, *fill);
            for (ReceiptNoticeLine &l : d.lines) {
                l.setCell(u"006", QStringLiteral("10"));
                l.setCell(u"007", QStringLiteral("11.3"));
                l.setCell(u"008", QStringLiteral("113"));
            }
            load = [p = s.get()](long long id) { return p->load(id); };
            store = std::move(s);
        } else {
            auto s = std::make_unique<ReceiptNoticeStore>(conn(), nctx());
            d.header.set(RnFieldDate, QStringLiteral("2024-04-16"));
            d.header.set(RnFieldOrder, orderNumber(order), QString::number(order));
            d.header.set(RnFieldMaker, QStringLiteral("张经理"));
            EXPECT_TRUE(s->fillFromOrder(d));
            load = [p = s.get()](long long id) { return p->load(id); };
            store = std::move(s);
        }
        EXPECT_GE(d.lines.size(), lines);
        d.lines.resize(lines);
        const QString posted = isReturn ? QStringLiteral("0") : QStringLiteral("10");
        const QString before = isReturn ? QStringLiteral("10") : QStringLiteral("0");

        Counts n;
        n["save new"] = counted("save new", [&] { return store->save(d, SaveMode::New, {}); });
        n["audit"] = counted("audit", [&] { return store->audit(d.id); });
        EXPECT_EQ(arrivedOnLine(order, lines), posted);
        n["unaudit"] = counted("unaudit", [&] { return store->unaudit(d.id); });
        EXPECT_EQ(arrivedOnLine(order, lines), before);
        std::optional<ReceiptNoticeDraft> edited = load(d.id);
        EXPECT_TRUE(edited.has_value());
        if (edited) {
            EXPECT_EQ(edited->lines.size(), lines);
            n["save edit"] = counted("save edit", [&] { return store->save(*edited, SaveMode::Edit, {}); });
        }
        n["delete"] = counted("delete", [&] { return store->remove(d.id); });
        if (receipt != 0) {
            ReceiptNoticeStore s(conn(), nctx());
            EXPECT_TRUE(s.unaudit(receipt));
            EXPECT_TRUE(s.remove(receipt));
        }
        return n;
    }
};

TEST_F(DbNoticeStatementCount, EveryActionSendsAsManyStatementsForManyLinesAsForFew)
{
    const long long order = auditedOrder(300);
    for (const bool isReturn : {false, true}) {
        const char *kind = isReturn ? "return notice" : "receipt notice";
        const Counts few = actions(isReturn, order, 10);
        const Counts many = actions(isReturn, order, 300);
        ASSERT_EQ(few.size(), 5u) << kind;
        for (const auto &[action, sent] : few) {
            const unsigned long long sentMany = many.at(action);
            std::printf("statements %s %s: %llu (10 lines), %llu (300 lines)\n", kind, action.c_str(), sent, sentMany);
            EXPECT_GT(sent, 0u) << kind << " " << action;
            EXPECT_LE(sentMany, sent + kSlack) << kind << " " << action << ": " << sent << " at 10 lines";
        }
    }
}
