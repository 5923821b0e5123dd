#include "purchasing/orders/PurchaseOrderFixture.h"

#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/notices/ReceiptNoticeLineRules.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "db/Catalog.h"
#include "db/RowVersion.h"
#include "db/UpgradeSteps.h"
#include "templates/DocumentEntryGrid.h"

#include <functional>
#include <mutex>

using ly::BillOutcome;
using ly::Decimal;
using ly::ReceiptNoticeDraft;
using ly::ReceiptNoticeStore;
using ly::SaveMode;

namespace {

QString said(const BillOutcome &o)
{
    return o ? QStringLiteral("ok") : o.message;
}

} // namespace

// On the purchase order fixture: an audited order of S001 in USD at 7 with
// lines P001 and P002 (10 each at 11.3 with tax, 113 a line), from which the
// notices are filled.
class DbReceiptNotice : public PurchaseOrderDbTest {
protected:
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        ly::registerReceiptNoticeProcedures();
        orderId = saveNew({QStringLiteral("P001"), QStringLiteral("P002")});
        ASSERT_TRUE(ly::PurchaseOrderActions(conn(), context()).audit(orderId));
        orderNum = value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {orderId})
                       .toString();
    }
    ly::ReceiptNoticeContext nctx(const QString &op = QStringLiteral("001")) const
    {
        ly::ReceiptNoticeContext c;
        c.operatorCode = op;
        c.operatorName = op == u"001" ? QStringLiteral("张经理") : QStringLiteral("李丽");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        return c;
    }
    ReceiptNoticeStore store(ly::Connection &c) const { return ReceiptNoticeStore(c, nctx()); }
    ReceiptNoticeStore store() { return store(conn()); }

    ReceiptNoticeDraft fromOrder()
    {
        ReceiptNoticeDraft d;
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RnFieldOrder, orderNum, QString::number(orderId));
        d.header.set(ly::RnFieldMaker, QStringLiteral("张经理"));
        EXPECT_TRUE(store().fillFromOrder(d));
        return d;
    }
    long long saveNew(ReceiptNoticeDraft &d)
    {
        const BillOutcome o = store().save(d, SaveMode::New, {});
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    using PurchaseOrderDbTest::saveNew;
    // Arrival totals of the order's lines, "quantity/money|..." in line order.
    QString arrived()
    {
        auto rs = conn().query(QStringLiteral("SELECT AddupArriveQuan, AddupArriveMoneyBb FROM Cg_OrderFormSub "
                                              "WHERE OrderFormMainID = ? ORDER BY OrderFormSubID"),
                               {orderId});
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << ly::plainNumberText(rs.dec(u"AddupArriveQuan")) + u'/' +
                       ly::plainNumberText(rs.dec(u"AddupArriveMoneyBb"));
        return out.join(u'|');
    }
    QString checker(long long id)
    {
        return value(QStringLiteral("SELECT Checker FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
            .toString()
            .trimmed();
    }

    long long orderId = 0;
    QString orderNum;
};

TEST_F(DbReceiptNotice, FromAnOrderTheAuditPostsEachLineToItsOwnOrderLineAndTheUnauditTakesItBack)
{
    ReceiptNoticeDraft d = fromOrder();
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.header.t(ly::RnFieldSupplier), QStringLiteral("艾睿电子"));
    EXPECT_EQ(d.lines[0].cell(u"007"), QStringLiteral("11.3")); // the order's currency, unconverted
    // The operator swaps the lines and takes 4 of P002 only: posting follows
    // each line's order line, not its position or material.
    std::swap(d.lines[0], d.lines[1]);
    d.lines[0].setCell(u"006", QStringLiteral("4"));
    d.lines[0].setCell(u"008", QStringLiteral("45.2"));
    const long long id = saveNew(d);
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"2.5"));

    // The window's order field no longer counts: the stored header does.
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(checker(id), QStringLiteral("张经理"));
    EXPECT_EQ(arrived(), QStringLiteral("10/791|4/316.4"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"1.5"));
    EXPECT_EQ(said(store().audit(id)), QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(arrived(), QStringLiteral("10/791|4/316.4"));

    // The order cannot be unaudited or deleted while the notice names it.
    EXPECT_EQ(said(ly::PurchaseOrderActions(conn(), context()).unaudit(orderId)),
              QStringLiteral("此订单已经被收料通知单使用，不能放弃审核!"));

    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(checker(id), QString());
    EXPECT_EQ(arrived(), QStringLiteral("0/0|0/0"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"2.5"));
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("该单据尚未审核,不能弃审!"));

    ASSERT_TRUE(store().remove(id));
    EXPECT_EQ(said(ly::PurchaseOrderActions(conn(), context()).unaudit(orderId)), QStringLiteral("ok"));
}

TEST_F(DbReceiptNotice, SaveChecksInTheOperatorsOrder)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2024 AND Period = 3"));
    struct Case {
        const char *name;
        std::function<void(ReceiptNoticeDraft &)> change;
        const char *message;
    };
    const auto material = [](int line, const char *code) {
        return [=](ReceiptNoticeDraft &d) {
            while (d.lines.size() <= line)
                d.lines.append(d.lines.last());
            d.lines[line].cells[0] = QString::fromUtf8(code);
        };
    };
    const Case cases[] = {
        {"closed before faulty lines",
         [&](ReceiptNoticeDraft &d) {
             d.header.set(ly::RnFieldDate, QStringLiteral("2024-03-10"));
             d.lines[0].cells[0] = QStringLiteral("P003");
         },
         "收料日期所在的会计期间已经结帐!"},
        {"year before the accounting year", [](ReceiptNoticeDraft &d) { d.header.set(ly::RnFieldDate, QStringLiteral("2023-12-10")); },
         "收料日期中的年份不能小于当前会计年!"},
        {"no period", [](ReceiptNoticeDraft &d) { d.header.set(ly::RnFieldDate, QStringLiteral("2031-02-10")); },
         "收料日期不在会计年月内!"},
        {"not purchasable", material(1, "P003"), "(第 2 条单据分录)-此物料编码不存在!"},
        {"twins on lines 2 and 4",
         [&](ReceiptNoticeDraft &d) {
             material(3, "P002")(d);
             d.lines[2].cells[0] = QStringLiteral("P001 ");
         },
         "(第 2 条单据分录)-物料编码与第4行分录物料编码重复!"},
        {"no lines", [](ReceiptNoticeDraft &d) { d.lines.clear(); }, "单据分录行数不能为零!"},
        {"required cell", [](ReceiptNoticeDraft &d) { d.lines[1].setCell(u"006", QStringLiteral("0")); },
         "(第 2 条单据分录)-数量不能为零!"},
    };
    ly::ReceiptNoticeSaveRules rules;
    rules.columns = {{QStringLiteral("006"), 2, QStringLiteral("数量不能为零!")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptNoticeDraft d = fromOrder();
        c.change(d);
        ly::ScriptedResponder said;
        said.answer(ly::ResultOk);
        const BillOutcome o = store().save(d, SaveMode::New, rules);
        EXPECT_FALSE(o);
        const QString text = o.message.isEmpty() && !said.messages().isEmpty() ? said.texts().first() : o.message;
        EXPECT_EQ(text.toStdString(), c.message);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain")).toInt(), 0);
}

TEST_F(DbReceiptNotice, AnEditKeepsIdNumberAndReceivedQuantitiesAndClearsACleardOrder)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    const QString number = d.header.t(ly::RnFieldNumber);
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET factreceiptquan = 3 WHERE PurReciptMainID = ? "
                                  "AND MNumber = 'P002'"),
                   {id});
    ReceiptNoticeDraft e = *store().load(id);
    EXPECT_EQ(e.lines[0].orderSubId, 1);
    e.header.set(ly::RnFieldOrder, QString(), QString());
    e.header.set(ly::RnFieldPlan, QString(), QString());
    e.lines.removeFirst();
    ASSERT_TRUE(store().save(e, SaveMode::Edit, {}));
    auto rs = conn().query(QStringLiteral("SELECT * FROM Cg_V_PurRecipt WHERE PurReciptMainID = ?"), {id});
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_TRUE(rs.isNull(u"OrderFormMainID"));
    EXPECT_TRUE(rs.isNull(u"OrderFormNum"));
    EXPECT_TRUE(rs.isNull(u"OrderFormSubID")); // no order, no order line
    EXPECT_EQ(rs.toInt(u"PurReciptSubID"), 1);
    EXPECT_EQ(rs.trimmed(u"PurReciptNum"), number);
    EXPECT_EQ(rs.trimmed(u"BillCode"), QStringLiteral("1104"));
    EXPECT_EQ(rs.dec(u"factreceiptquan"), Decimal(3));

    // Saved over a state the window did not load: refused, nothing written.
    ReceiptNoticeDraft stale = e;
    stale.rowVer = 0;
    EXPECT_EQ(said(store().save(stale, SaveMode::Edit, {})), QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptMain SET ChalkitupMan = 'x' WHERE PurReciptMainID = ?"), {id});
    EXPECT_EQ(said(store().checkEditable(id)), QStringLiteral("该单据已记帐,不能修改或删除!"));
    EXPECT_EQ(said(store().save(e, SaveMode::Edit, {})), QStringLiteral("该单据已记帐,不能修改或删除!"));
    EXPECT_EQ(said(store().remove(id)), QStringLiteral("该单据已记帐,不能修改或删除!"));
}

// A notice of the 16th whose first line (P001, batch B1) expires on the
// 20th, loaded and saved again dated the 25th: only an expiry entered is
// judged, on a new line, a copy of the stored line, or the stored line's own
// expiry changed; its material or batch corrected with the expiry untouched
// saves.
TEST_F(DbReceiptNotice, OnlyAnExpiryEnteredIsJudgedWhateverElseOfItsLineChanged)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1 WHERE MNumber = 'P003'"));
    struct Case {
        const char *name;
        std::function<void(ReceiptNoticeDraft &)> change;
        QString message; // '' = saved
    };
    // P003 typed over a line, which drops its order line as the window does.
    const auto p003 = [](ly::ReceiptNoticeLine &l) {
        l.setCell(u"001", QStringLiteral("P003"));
        l.orderSubId = 0;
        l.sourceMaterial.clear();
    };
    const auto entered = [&](ReceiptNoticeDraft &d, ly::ReceiptNoticeLine l) {
        p003(l);
        l.setCell(u"005", QStringLiteral("B3"));
        l.setCell(u"009", QStringLiteral("2024-04-22"));
        d.lines.append(l);
    };
    const QString refused = QStringLiteral("失效日期不能小于收料日期!");
    const Case cases[] = {
        {"untouched", [](ReceiptNoticeDraft &) {}, QString()},
        {"batch", [](ReceiptNoticeDraft &d) { d.lines[0].setCell(u"005", QStringLiteral("B3")); }, QString()},
        {"material", [&](ReceiptNoticeDraft &d) { p003(d.lines[0]); }, QString()},
        {"lines swapped", [](ReceiptNoticeDraft &d) { std::swap(d.lines[0], d.lines[1]); }, QString()},
        {"expiry changed", [](ReceiptNoticeDraft &d) { d.lines[0].setCell(u"009", QStringLiteral("2024-04-22")); },
         refused},
        {"new line", [&](ReceiptNoticeDraft &d) { entered(d, ly::ReceiptNoticeLine{}); }, refused},
        {"copied line", [&](ReceiptNoticeDraft &d) { entered(d, d.lines[0]); }, refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptNoticeDraft first = fromOrder();
        first.lines[0].setCell(u"005", QStringLiteral("B1"));
        first.lines[0].setCell(u"009", QStringLiteral("2024-04-20"));
        const long long id = saveNew(first);
        ReceiptNoticeDraft d = *store().load(id);
        d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-25"));
        c.change(d);
        const BillOutcome o = store().save(d, SaveMode::Edit, {});
        if (c.message.isEmpty()) {
            ASSERT_TRUE(o) << o.message.toStdString();
            // Saved, the draft's lines are its stored lines: saved again unchanged.
            EXPECT_TRUE(store().save(d, SaveMode::Edit, {}));
        } else {
            EXPECT_EQ(said(o), c.message);
            EXPECT_EQ(value(QStringLiteral("SELECT PurReciptDate FROM Cg_PurReciptMain WHERE PurReciptMainID = ?"), {id})
                          .toDate(),
                      QDate(2024, 4, 16));
        }
    }
}

TEST_F(DbReceiptNotice, UnauditGuardsAndAPlanNoticeThatMovesNoQuantityOnOrder)
{
    ReceiptNoticeDraft d;
    d.header.set(ly::RnFieldDate, QStringLiteral("2024-04-16"));
    ly::ReceiptNoticeLine l;
    l.setCell(u"001", QStringLiteral("P001"));
    l.setCell(u"006", QStringLiteral("2"));
    d.lines = {l};
    const long long id = saveNew(d);
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(arrived(), QStringLiteral("0/0|0/0"));
    EXPECT_EQ(said(store().checkEditable(id)), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(said(store().remove(id)), QStringLiteral("该单据已审核确认,不能修改或删除!"));

    conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET GradeCode = '  ' WHERE PurReciptMainID = ?"), {id});
    conn().insertRow(QStringLiteral("Cg_PurReciptMain"), {{QStringLiteral("PurReciptMainID"), 900},
                                                          {QStringLiteral("PurReciptNum"), QStringLiteral("T1")},
                                                          {QStringLiteral("PurReciptDate"), QDate(2024, 4, 20)},
                                                          {QStringLiteral("BillCode"), QStringLiteral("1105")},
                                                          {QStringLiteral("ReturnRource"), id}});
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("此收料通知单已被退货通知单调用，不能弃审!"));
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET GradeCode = 'A' WHERE PurReciptMainID = ?"), {id});
    EXPECT_EQ(said(store().unaudit(id)), QStringLiteral("此收料通知单已经被检验，不能弃审!"));
    EXPECT_EQ(checker(id), QStringLiteral("张经理"));
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET GradeCode = '' WHERE PurReciptMainID = ?"), {id});
    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain WHERE PurReciptMainID = 900"));
    EXPECT_TRUE(store().unaudit(id));
}

TEST_F(DbReceiptNotice, AnOrderNoLongerAuditedFailsTheAuditWhole)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?"), {orderId});
    const BillOutcome o = store().audit(id);
    EXPECT_EQ(said(o), QStringLiteral("审核过程出现错误，恢复到审核前状态!"));
    EXPECT_EQ(o.icon, ly::IconInformation);
    EXPECT_EQ(checker(id), QString());
    EXPECT_EQ(arrived(), QStringLiteral("0/0|0/0"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
}

TEST_F(DbReceiptNotice, AReturnNoticeStoresNegativeAndMovesTotalsTheOtherWay)
{
    ReceiptNoticeDraft arrival = fromOrder();
    ASSERT_TRUE(store().audit(saveNew(arrival)));
    ReceiptNoticeDraft d = fromOrder();
    d.lines.resize(1);
    ReceiptNoticeStore returns(conn(), nctx(), ly::returnNoticeKind());
    ASSERT_TRUE(returns.save(d, SaveMode::New, {}));
    EXPECT_EQ(value(QStringLiteral("SELECT Quantity FROM Cg_PurReciptSub WHERE PurReciptMainID = ?"), {d.id}).toDouble(),
              -10.0);
    EXPECT_EQ(returns.load(d.id)->lines[0].cell(u"006"), QStringLiteral("10"));
    ASSERT_TRUE(returns.audit(d.id));
    EXPECT_EQ(arrived(), QStringLiteral("0/0|10/791"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
}

TEST_F(DbReceiptNotice, WithoutTheAuditRightNothingHappens)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    ui->answer(ly::ResultOk);
    EXPECT_FALSE(ReceiptNoticeStore(conn(), nctx(QStringLiteral("002"))).audit(id));
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("没有权限,请与管理员联系！   ")});
    EXPECT_EQ(checker(id), QString());
}

// Each workstation is a thread with a connection of its own.
TEST_F(DbReceiptNotice, OfTwoAuditsAtOnceOneWinsAndTheTotalsMoveOnce)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    QStringList results;
    std::mutex m;
    const QStringList thrown = runOnWorkstations(params(), 2, [&](ly::Connection &c, int) {
        const BillOutcome o = ReceiptNoticeStore(c, nctx()).audit(id);
        std::lock_guard lock(m);
        results << said(o);
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(results.count(QStringLiteral("ok")), 1) << results.join(u'|').toStdString();
    EXPECT_EQ(arrived(), QStringLiteral("10/791|10/791"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
}

TEST_F(DbReceiptNotice, AnEditRacingAnAuditNeverLeavesTotalsApartFromTheStoredLines)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    ReceiptNoticeDraft edit = *store().load(id);
    edit.lines[0].setCell(u"006", QStringLiteral("6"));
    edit.lines[0].setCell(u"008", QStringLiteral("67.8"));
    QStringList results(2);
    runOnWorkstations(params(), 2, [&](ly::Connection &c, int w) {
        ReceiptNoticeDraft mine = edit;
        const BillOutcome o = w == 0 ? ReceiptNoticeStore(c, nctx()).audit(id)
                                     : ReceiptNoticeStore(c, nctx()).save(mine, SaveMode::Edit, {});
        results[w] = said(o);
    });
    EXPECT_EQ(results[0], QStringLiteral("ok"));
    const Decimal stored =
        Decimal::fromVariant(value(QStringLiteral("SELECT Quantity FROM Cg_PurReciptSub WHERE PurReciptMainID = ? "
                                                  "AND PurReciptSubID = 1"),
                                   {id}));
    if (results[1] == u"ok") {
        EXPECT_EQ(stored, Decimal(6)); // the edit came first and the audit posted it
        EXPECT_EQ(arrived(), QStringLiteral("6/474.6|10/791"));
    } else {
        EXPECT_EQ(results[1], QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(stored, Decimal(10));
        EXPECT_EQ(arrived(), QStringLiteral("10/791|10/791"));
    }
}

// A plan brings its supplier and materials only and takes the order's place;
// the plan condition of the notice is its id.
TEST_F(DbReceiptNotice, APlanFillReplacesTheOrdersLinesAndEmptiesTheOrderField)
{
    conn().insertRow(QStringLiteral("Cg_PurPlanMain"), {{QStringLiteral("PurPlanMainID"), 77},
                                                        {QStringLiteral("PurPlanNum"), QStringLiteral("JH001")},
                                                        {QStringLiteral("PurPlanDate"), QDate(2024, 4, 1)},
                                                        {QStringLiteral("SupplierCode"), QStringLiteral("S001")}});
    conn().insertRow(QStringLiteral("Cg_PurPlanSub"), {{QStringLiteral("PurPlanMainID"), 77},
                                                       {QStringLiteral("PurPlanSubID"), 1},
                                                       {QStringLiteral("MNumber"), QStringLiteral("P002")},
                                                       {QStringLiteral("Quantity"), 5}});
    ReceiptNoticeDraft d = fromOrder();
    d.header.set(ly::RnFieldPlan, QStringLiteral("JH001"), QStringLiteral("77"));
    ASSERT_TRUE(store().fillFromPlan(d));
    EXPECT_EQ(d.header.code(ly::RnFieldOrder), QString());
    EXPECT_EQ(d.header.t(ly::RnFieldDepartment), QStringLiteral("采购部")); // kept from the order
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].material(), QStringLiteral("P002"));
    EXPECT_EQ(d.lines[0].cell(u"006"), QString());
    EXPECT_EQ(d.lines[0].orderSubId, 0);
    d.header.set(ly::RnFieldPlan, QString(), QStringLiteral("999"));
    EXPECT_FALSE(store().fillFromPlan(d)); // no lines: nothing changes
    EXPECT_EQ(d.lines.size(), 1);
}

// ---------------------------------------------------------------- the order as a source

namespace {

// A notice of either kind that names the fixture's order: how it is filled,
// saved and audited, and how a save's refusal reads.
struct SourceKind {
    const char *name;
    bool isReturn;
};
const SourceKind kSourceKinds[] = {{"receipt notice", false}, {"return notice", true}};

} // namespace

class DbNoticeFromOrder : public DbReceiptNotice {
protected:
    // A return notice of the order takes back what arrived: the order's
    // goods stand arrived in full, as audited receipt notices of it leave
    // them, whenever a return notice is filled.
    ReceiptNoticeDraft filled(const SourceKind &k, ly::Connection &c)
    {
        if (!k.isReturn)
            return fromOrder();
        c.execute(QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = Quantity WHERE OrderFormMainID = ?"),
                  {orderId});
        ReceiptNoticeDraft d;
        d.header.set(ly::RtFieldDate, QStringLiteral("2024-04-16"));
        d.header.set(ly::RtFieldOrder, orderNum, QString::number(orderId));
        d.header.set(ly::RtFieldMaker, QStringLiteral("张经理"));
        const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(c, ly::RtFieldOrder, orderId);
        EXPECT_TRUE(fill.has_value());
        if (fill)
            ly::applyReturnSource(d, *fill);
        for (ly::ReceiptNoticeLine &l : d.lines) {
            l.setCell(u"006", QStringLiteral("10"));
            l.setCell(u"007", QStringLiteral("11.3"));
            l.setCell(u"008", QStringLiteral("113"));
        }
        return d;
    }
    ReceiptNoticeDraft filled(const SourceKind &k) { return filled(k, conn()); }
    BillOutcome save(const SourceKind &k, ly::Connection &c, ReceiptNoticeDraft &d,
                     SaveMode mode = SaveMode::New)
    {
        if (k.isReturn)
            return ly::ReturnNoticeStore(c, nctx()).save(d, mode, {});
        return ReceiptNoticeStore(c, nctx()).save(d, mode, {});
    }
    std::unique_ptr<ly::NoticeStore> notices(const SourceKind &k, ly::Connection &c)
    {
        if (k.isReturn)
            return std::make_unique<ly::ReturnNoticeStore>(c, nctx());
        return std::make_unique<ReceiptNoticeStore>(c, nctx());
    }
    int noticeCount() { return value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain")).toInt(); }
    ly::PurchaseOrderActions orderActions(ly::Connection &c) { return ly::PurchaseOrderActions(c, context()); }
    // The order edited while unaudited: its first line (P001) dropped, so
    // that P002 becomes line 1; then audited again.
    void renumberOrder()
    {
        ASSERT_TRUE(orderActions(conn()).unaudit(orderId));
        ly::PurchaseOrderStore orders(conn(), context());
        ly::PurchaseOrderDraft o = *orders.load(orderId);
        o.lines.removeFirst();
        ASSERT_TRUE(orders.save(o, SaveMode::Edit, {}));
        ASSERT_TRUE(orderActions(conn()).audit(orderId));
    }
};

// The order's unaudit holds the order while the notice is saved: the save
// waits for it (a short wait gives up busy) and then finds the order
// unaudited; nothing is saved.
TEST_F(DbNoticeFromOrder, ASaveWaitsForTheOrdersUnauditAndThenRefusesTheUnauditedOrder)
{
    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        auto waiting = openImpatient();
        ReceiptNoticeDraft d = filled(k, *waiting);
        {
            auto holder = openSecond();
            ly::Transaction unaudit(*holder);
            ASSERT_TRUE(ly::claimRowVersion(*holder, QStringLiteral("Cg_OrderFormMain"),
                                            QStringLiteral("OrderFormMainID"), orderId, ly::kVersionNotChecked));
            holder->execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?"),
                            {orderId});
            ReceiptNoticeDraft mine = d;
            EXPECT_EQ(said(save(k, *waiting, mine)), QStringLiteral("其他用户正在处理该单据,请稍后再试!"));
            unaudit.commit();
        }
        const BillOutcome o = save(k, *waiting, d);
        EXPECT_EQ(said(o), QStringLiteral("此采购订单不存在或未审核!"));
        EXPECT_EQ(o.field, k.isReturn ? int(ly::RtFieldOrder) : int(ly::RnFieldOrder));
        EXPECT_EQ(noticeCount(), 0);
        conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '张经理' WHERE OrderFormMainID = ?"),
                       {orderId});
    }
}

// A save not yet committed holds the order: its unaudit waits, and then
// finds the notice naming the order.
TEST_F(DbNoticeFromOrder, TheOrdersUnauditWaitsForASaveAndThenFindsTheNotice)
{
    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        auto waiting = openImpatient();
        {
            auto holder = openSecond();
            ly::Transaction outer(*holder);
            ReceiptNoticeDraft d = filled(k, *holder);
            ASSERT_TRUE(save(k, *holder, d));
            EXPECT_EQ(said(orderActions(*waiting).unaudit(orderId)), QStringLiteral("其他用户正在处理该单据,请稍后再试!"));
            outer.commit();
        }
        EXPECT_EQ(said(orderActions(*waiting).unaudit(orderId)),
                  QStringLiteral("此订单已经被收料通知单使用，不能放弃审核!"));
        conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptSub"));
        conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain"));
    }
}

// Lines copied before the order was edited and audited again no longer match
// its lines: the save refuses them, and a line whose material was typed over
// its order line's is refused likewise; a closed order takes no new arrival.
TEST_F(DbNoticeFromOrder, LinesThatNoLongerMatchTheirOrderLinesAreRefusedAtTheSave)
{
    const QString changed = QStringLiteral("(第 1 条单据分录)-此分录对应的采购订单分录已被修改,请重新选择订单!");
    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        ReceiptNoticeDraft typedOver = filled(k);
        typedOver.lines.removeLast();
        typedOver.lines[0].setCell(u"001", QStringLiteral("P002")); // still order line 1, P001's
        const BillOutcome o = save(k, conn(), typedOver);
        EXPECT_EQ(said(o), changed);
        EXPECT_EQ(o.line, 1);
        EXPECT_EQ(o.column, QStringLiteral("001"));
        typedOver.lines[0].orderSubId = 0; // typed by hand: accepted
        EXPECT_EQ(said(save(k, conn(), typedOver)), QStringLiteral("ok"));
    }
    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptSub"));
    conn().execute(QStringLiteral("DELETE FROM Cg_PurReciptMain"));

    ReceiptNoticeDraft before[2] = {filled(kSourceKinds[0]), filled(kSourceKinds[1])};
    renumberOrder();
    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        ReceiptNoticeDraft d = before[k.isReturn ? 1 : 0];
        EXPECT_EQ(said(save(k, conn(), d)), changed);
    }
    EXPECT_EQ(noticeCount(), 0);
    EXPECT_EQ(arrived(), QStringLiteral("0/0"));

    ASSERT_TRUE(orderActions(conn()).close(orderId));
    ReceiptNoticeDraft receipt = filled(kSourceKinds[0]);
    EXPECT_EQ(said(save(kSourceKinds[0], conn(), receipt)), QStringLiteral("此采购订单已关闭!"));
    ReceiptNoticeDraft goingBack = filled(kSourceKinds[1]); // goods of a closed order may still go back
    EXPECT_EQ(said(save(kSourceKinds[1], conn(), goingBack)), QStringLiteral("ok"));
}

// Typing another material over a copied line makes it a line typed by hand;
// the same material, typed again or by its name, keeps the order line.
TEST_F(DbNoticeFromOrder, AnotherMaterialTypedOverACopiedLineDropsItsOrderLine)
{
    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        for (const auto &[typed, keeps] : {std::pair{"P002", false}, std::pair{"P001", true}, std::pair{"", false}}) {
            SCOPED_TRACE(typed);
            QVector<ly::ReceiptNoticeLine> lines = filled(k).lines;
            lines.removeLast();
            ASSERT_EQ(lines[0].orderSubId, 1);
            lines[0].setCell(u"001", QString::fromUtf8(typed));
            const BillOutcome o = k.isReturn ? ly::checkReturnNoticeCell(conn(), nctx(), lines, 0, u"001")
                                             : ly::ReceiptNoticeLineRules(conn(), nctx()).checkCell(lines, 0, u"001", {});
            ASSERT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(lines[0].orderSubId, keeps ? 1 : 0);
        }
    }
}

// What a notice moves the quantity on order by is counted in the units the
// order recorded: a factor changed after the order's audit, before the
// notice's audit or before its unaudit, changes nothing of it, and the order
// line's figure is rounded once, at the quantity's last decimal.
TEST_F(DbNoticeFromOrder, NoticesMoveTheQuantityOnOrderInTheUnitsTheOrderRecorded)
{
    const auto halveP001 = [&] {
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = PurInvCon1 / 2 WHERE MNumber = 'P001'"));
    };
    // The order itself: audited by the fixture at 1000 a unit, again at 500.
    halveP001();
    ASSERT_TRUE(orderActions(conn()).unaudit(orderId));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal());
    ASSERT_TRUE(orderActions(conn()).audit(orderId));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(5000));
    halveP001(); // 250 a unit since the order's audit

    for (const SourceKind &k : kSourceKinds) {
        SCOPED_TRACE(k.name);
        // A return gives back what a receipt of the whole order took.
        long long arrival = 0;
        if (k.isReturn) {
            ReceiptNoticeDraft a = fromOrder();
            arrival = saveNew(a);
            ASSERT_TRUE(store().audit(arrival));
            EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
        }
        ReceiptNoticeDraft d = filled(k);
        d.lines[1].setCell(u"006", QStringLiteral("0.000006")); // P002: 2.5 on order for 10
        d.lines[1].setCell(u"008", QString());
        ASSERT_TRUE(save(k, conn(), d));
        ASSERT_TRUE(notices(k, conn())->audit(d.id));
        EXPECT_EQ(onOrder(QStringLiteral("P001")), k.isReturn ? Decimal(5000) : Decimal());
        EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(k.isReturn ? u"0.000002" : u"2.499999"));
        halveP001();
        ASSERT_TRUE(notices(k, conn())->unaudit(d.id));
        EXPECT_EQ(onOrder(QStringLiteral("P001")), k.isReturn ? Decimal() : Decimal(5000));
        EXPECT_EQ(onOrder(QStringLiteral("P002")), k.isReturn ? Decimal() : Decimal::fromString(u"2.5"));
        ASSERT_TRUE(notices(k, conn())->remove(d.id));
        if (arrival) {
            ASSERT_TRUE(store().unaudit(arrival));
            ASSERT_TRUE(store().remove(arrival));
        }
        EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(5000));
        EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"2.5"));
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = PurInvCon1 * 2 WHERE MNumber = 'P001'"));
    }
}

// Every writing action of a notice, and the order's, tells the shared texts
// while another workstation holds the document.
TEST_F(DbNoticeFromOrder, ActionsHeldUpByAnotherWorkstationSayItIsBusy)
{
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    ReceiptNoticeDraft audited = fromOrder();
    const long long other = saveNew(audited);
    ASSERT_TRUE(store().audit(other));
    expectSharedFailureMessages(
        QStringLiteral("Cg_PurReciptMain"), QStringLiteral("PurReciptMainID"), id,
        {{"audit", [&](ly::Connection &c) { return said(store(c).audit(id)); }},
         {"save", [&](ly::Connection &c) {
              ReceiptNoticeDraft e = *store(c).load(id);
              return said(store(c).save(e, SaveMode::Edit, {}));
          }},
         {"delete", [&](ly::Connection &c) { return said(store(c).remove(id)); }}});
    expectSharedFailureMessages(QStringLiteral("Cg_PurReciptMain"), QStringLiteral("PurReciptMainID"), other,
                                {{"unaudit", [&](ly::Connection &c) { return said(store(c).unaudit(other)); }}});
    expectSharedFailureMessages(QStringLiteral("Cg_OrderFormMain"), QStringLiteral("OrderFormMainID"), orderId,
                                {{"order close", [&](ly::Connection &c) { return said(orderActions(c).close(orderId)); }}});
}

// A cell that cannot be stored as typed is refused at the save, named with
// its line, before anything is written: numbers that do not read exactly,
// and an expiry date the line's own check refuses.
TEST_F(DbNoticeFromOrder, CellsThatCannotBeStoredAsTypedAreRefusedWithTheirLine)
{
    struct Case {
        const char *name;
        bool receiptOnly;
        const char16_t *cell;
        QString text;
        const char *message;
        const char *column;
    };
    const Case cases[] = {
        {"1e15", false, u"006", QStringLiteral("1e15"), "(第 2 条单据分录)-数量必须为数字!", "006"},
        {"abc", false, u"007", QStringLiteral("abc"), "(第 2 条单据分录)-单价必须为数字!", "007"},
        {"40 digits", false, u"008", QString(40, u'1'), "(第 2 条单据分录)-金额必须为数字!", "008"},
        {"no date", true, u"009", QStringLiteral("2024-13-45"), "第(2)条分录失效日期为非法公历日期!(格式:2024-04-15)", "009"},
        {"before the notice", true, u"009", QStringLiteral("2024-04-01"), "失效日期不能小于收料日期!", "009"},
    };
    for (const SourceKind &k : kSourceKinds)
        for (const Case &c : cases) {
            if (c.receiptOnly && k.isReturn)
                continue;
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            ReceiptNoticeDraft d = filled(k);
            d.lines[1].setCell(u"005", QStringLiteral("B1"));
            d.lines[1].setCell(c.cell, c.text);
            const BillOutcome o = save(k, conn(), d);
            EXPECT_EQ(said(o), QString::fromUtf8(c.message));
            EXPECT_EQ(o.line, 2);
            EXPECT_EQ(o.column, QString::fromUtf8(c.column));
        }
    ReceiptNoticeDraft d = filled(kSourceKinds[0]);
    d.lines[1].setCell(u"009", QStringLiteral("2025-01-01"));
    const BillOutcome o = save(kSourceKinds[0], conn(), d);
    EXPECT_EQ(said(o), QStringLiteral("请先录入批号!"));
    EXPECT_EQ(o.column, QStringLiteral("005"));
    EXPECT_EQ(noticeCount(), 0);
}

// A value too large for its column is refused with its own line, not the
// last of the lines written together, and nothing is saved.
TEST_F(DbNoticeFromOrder, AValueTooLargeForItsColumnIsRefusedWithItsLine)
{
    struct Case {
        const char *name;
        const char16_t *cell;
        QString text;
    };
    const Case cases[] = {
        {"quantity", u"006", QStringLiteral("99999999999999999")},
        {"batch", u"005", QString(41, u'B')},
    };
    for (const SourceKind &k : kSourceKinds)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            ReceiptNoticeDraft d = filled(k);
            for (ly::ReceiptNoticeLine &l : d.lines)
                l.setCell(u"005", QStringLiteral("B1"));
            d.lines[0].setCell(c.cell, c.text);
            const BillOutcome o = save(k, conn(), d);
            // A return of more than arrived is refused as such before it is written.
            const bool overArrived = k.isReturn && std::u16string_view(c.cell) == u"006";
            EXPECT_EQ(said(o), overArrived ? QStringLiteral("(第 1 条单据分录)-退货数量不能大于采购订单的已到货数量!")
                                           : QStringLiteral("单据中第  1 条分录录入数据超出允许范围!"));
            EXPECT_EQ(o.line, 1);
            EXPECT_EQ(noticeCount(), 0);
        }
}

// Orders and notices audited before their lines kept what they put on
// order get it from the upgrade, so that their unaudits still give it back.
TEST_F(DbNoticeFromOrder, TheUpgradeGivesLinesAuditedBeforeWhatTheyPutOnOrder)
{
    ReceiptNoticeDraft d = fromOrder();
    d.lines[1].setCell(u"006", QStringLiteral("4")); // P002 at a quarter: 1
    const long long id = saveNew(d);
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"1.5"));
    conn().execute(QStringLiteral("UPDATE Cg_OrderFormSub SET OnOrderQuan = 0"));
    conn().execute(QStringLiteral("UPDATE Cg_PurReciptSub SET OnOrderQuan = 0"));
    int steps = 0;
    for (const ly::UpgradeStepDef &step : ly::upgradeSteps(ly::Catalog::accountSet()))
        if (step.version == 28)
            for (const QString &statement : step.statements) {
                conn().execute(statement);
                ++steps;
            }
    ASSERT_GT(steps, 0);
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal(10000));
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal::fromString(u"2.5"));
    ASSERT_TRUE(store().remove(id));
    ASSERT_TRUE(ly::PurchaseOrderActions(conn(), context()).unaudit(orderId));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    EXPECT_EQ(onOrder(QStringLiteral("P002")), Decimal());
}

// A return filled from a receipt notice that was edited and audited again
// before the return's save no longer matches its lines: refused.
TEST_F(DbNoticeFromOrder, AReturnOfReceiptLinesRenumberedSinceItsFillIsRefused)
{
    ReceiptNoticeDraft receipt = fromOrder();
    const long long id = saveNew(receipt);
    ASSERT_TRUE(store().audit(id));
    ReceiptNoticeDraft back;
    back.header.set(ly::RtFieldDate, QStringLiteral("2024-04-17"));
    back.header.set(ly::RtFieldReceipt, receipt.header.t(ly::RnFieldNumber), QString::number(id));
    const std::optional<ly::ReturnSourceFill> fill = ly::readReturnSource(conn(), ly::RtFieldReceipt, id);
    ASSERT_TRUE(fill.has_value());
    ly::applyReturnSource(back, *fill);
    back.lines.removeLast(); // P001, the receipt's line 1
    back.lines[0].setCell(u"006", QStringLiteral("1"));

    ASSERT_TRUE(store().unaudit(id));
    ReceiptNoticeDraft edited = *store().load(id);
    edited.lines.removeFirst(); // P002 becomes line 1
    ASSERT_TRUE(store().save(edited, SaveMode::Edit, {}));
    ASSERT_TRUE(store().audit(id));

    const BillOutcome o = ly::ReturnNoticeStore(conn(), nctx()).save(back, SaveMode::New, {});
    EXPECT_EQ(said(o), QStringLiteral("(第 1 条单据分录)-此分录对应的收料通知单分录已被修改,请重新选择收料通知单!"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE BillCode = '1105'")).toInt(), 0);
}

// Another workstation's document naming the materials holds what its lines'
// references take on them (a key share, taken in its lines' order, P002
// before P001): the audit, which moves the materials' quantity on order,
// goes through without waiting for it, so the two never close a cycle. (The
// impatient workstation would be told to try again had it waited.)
TEST_F(DbReceiptNotice, AnAuditNeverWaitsForADocumentThatOnlyNamesItsMaterials)
{
    if (!conn().dialect().isPostgres())
        GTEST_SKIP() << "SQLite's writer holds the whole file";
    ReceiptNoticeDraft d = fromOrder();
    const long long id = saveNew(d);
    const auto other = openSecond();
    ly::Transaction naming(*other);
    for (const char *m : {"P002", "P001"})
        other->query(QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = ? FOR KEY SHARE"),
                     {QString::fromLatin1(m)});
    const auto impatient = openImpatient();
    EXPECT_EQ(said(store(*impatient).audit(id)), QStringLiteral("ok"));
    EXPECT_EQ(onOrder(QStringLiteral("P001")), Decimal());
    naming.commit();
}
