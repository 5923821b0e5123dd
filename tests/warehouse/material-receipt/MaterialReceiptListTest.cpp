#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include "app/AdminSteps.h"
#include "core/CodeLookup.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "templates/QueryDialog.h"
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "warehouse/material-receipt/MaterialReceiptList.h"
#include "warehouse/posting/PurchaseLineWriteOff.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QRadioButton>
#include <QPushButton>

#include <mutex>
#include <thread>

using namespace ly;

namespace {

using Keys = QVector<PurchaseLineKey>;

} // namespace

// Suppliers S1 and S2, materials M1 to M3, warehouses 01 (the operator's)
// and 02; purchase receipts (1201) of both suppliers, one of them not yet
// audited; material receipts (1212) to list. Operator 001 on 2024-04-15.
class DbMaterialReceiptList : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        registerLookupProcedures();
        Connection &c = conn();
        ensureAccountingCalendar(c, 2024);
        for (const char *s : {"S1", "S2"})
            c.insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(s)},
                                                        {QStringLiteral("SupplierName"), QStringLiteral("供应商") + QLatin1String(s)}});
        for (const char *w : {"01", "02"})
            c.insertRow(QStringLiteral("gy_warehouse"), {{QStringLiteral("WhCode"), QString::fromLatin1(w)},
                                                         {QStringLiteral("WhName"), QStringLiteral("仓库") + QLatin1String(w)}});
        for (const char *m : {"M1", "M2", "M3"})
            c.insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                                                        {QStringLiteral("MName"), QStringLiteral("料") + QLatin1String(m)}});
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张仓管"), QString(1000, u'1'), QStringLiteral("仓管员")});
        c.insertRow(QStringLiteral("gy_whlimit"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                                   {QStringLiteral("whcode"), QStringLiteral("01")}});
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
        registerMaterialReceiptListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        list_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        ui.reset();
        DbSessionTest::TearDown();
    }

    // A document of `billCode` with one line per material.
    void document(long long id, const char *billCode, const char *supplier, QStringList materials,
                  const char *warehouse = "01", bool audited = true)
    {
        Connection &c = conn();
        c.insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), id},
                                                     {QStringLiteral("BillCode"), QString::fromLatin1(billCode)},
                                                     {QStringLiteral("BillNum"), QStringLiteral("B%1").arg(id)},
                                                     {QStringLiteral("BillDate"), QDate(2024, 4, 10)},
                                                     {QStringLiteral("InOutFlag"), 1},
                                                     {QStringLiteral("WhCode"), QString::fromLatin1(warehouse)},
                                                     {QStringLiteral("SupplierCode"), QString::fromLatin1(supplier)},
                                                     {QStringLiteral("KFChecker"), audited ? QStringLiteral("张仓管") : QString()}});
        for (int n = 0; n < materials.size(); ++n)
            c.insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), id},
                                                        {QStringLiteral("InOutSubID"), n + 1},
                                                        {QStringLiteral("MNumber"), materials[n]},
                                                        {QStringLiteral("FactReceiptQuan"), QStringLiteral("%1").arg(n + 2)},
                                                        {QStringLiteral("EMoney"), QStringLiteral("%1").arg(10 * (n + 1))}});
    }
    // Purchase receipts: 11 (S1: M1, M2), 12 (S2: M1, M3), 13 (S1: M3, not audited).
    void purchases()
    {
        document(11, "1201", "S1", {"M1", "M2"});
        document(12, "1201", "S2", {"M1", "M3"});
        document(13, "1201", "S1", {"M3"}, "01", false);
    }
    // A settlement naming a purchase receipt line, as a settlement leaves it.
    void settle(Connection &c, long long receipt, int line)
    {
        c.insertRow(QStringLiteral("Kf_BalanceMain"), {{QStringLiteral("BalanceMainId"), 900 + receipt * 10 + line},
                                                       {QStringLiteral("BillNum"), QStringLiteral("JS%1%2").arg(receipt).arg(line)},
                                                       {QStringLiteral("BillCode"), QStringLiteral("1301")}});
        c.insertRow(QStringLiteral("Kf_BalanceRelation"), {{QStringLiteral("BalanceMainId"), 900 + receipt * 10 + line},
                                                           {QStringLiteral("InvoiceMainID"), 0},
                                                           {QStringLiteral("InOutMainId"), receipt},
                                                           {QStringLiteral("InOutSubId"), line}});
        c.execute(QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = ? WHERE InOutMainID = ? AND InOutSubID = ?"),
                  {QDate(2024, 4, 12), receipt, line});
    }
    // "date year period" of a line's stamp; "-" for none.
    QString stamp(long long receipt, int line)
    {
        const RecordSet rs = conn().query(QStringLiteral("SELECT BalanceDate, BalanceYear, BalancePeriod FROM Gy_InoutSub "
                                                         "WHERE InOutMainID = ? AND InOutSubID = ?"),
                                          {receipt, line});
        if (rs.isNull(u"BalanceDate"))
            return QStringLiteral("-");
        return QStringLiteral("%1 %2 %3")
            .arg(rs.date(0, 0).toString(Qt::ISODate))
            .arg(rs.toInt(u"BalanceYear"))
            .arg(rs.toInt(u"BalancePeriod"));
    }
    // The lines the chooser offers, "receipt/line" in grid order.
    QStringList offered(bool writeOff, WriteOffMatch match, const QStringList &codes)
    {
        KF_FrmStockChoice chooser;
        chooser.setWindowParams({.Bln = writeOff, .match = match, .strWhCode = codes, .strMnumber = codes});
        QStringList out;
        const Grid &g = *chooser.CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, 0) + u'/' + g.TextMatrix(r, 1);
        return out;
    }
    PurchaseLineWriteOffStore store() { return PurchaseLineWriteOffStore(conn()); }

    std::unique_ptr<ScriptedResponder> ui;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<KF_FrmMateInCxjg> list_;
};

// The chooser offers, by supplier or by material, the open lines of audited
// purchase receipts for a write-off and the written-off ones for its undo;
// a line a settlement names is never offered, nor a line of another kind of
// document.
TEST_F(DbMaterialReceiptList, TheChooserOffersOpenOrWrittenOffLinesNoSettlementNames)
{
    purchases();
    document(14, "1212", "S1", {"M1"}); // a material receipt of S1: not a purchase line
    settle(conn(), 12, 2);
    ASSERT_TRUE(store().writeOff({{11, 2}}, QDate(2024, 4, 15)));

    using M = WriteOffMatch;
    const struct {
        bool writeOff;
        M match;
        QStringList codes;
        QStringList lines;
    } cases[] = {
        {true, M::Supplier, {"S1"}, {"11/1"}},
        {true, M::Supplier, {"S2", "S1", "S2"}, {"11/1", "12/1"}},
        {true, M::Material, {"M1"}, {"11/1", "12/1"}},
        {true, M::Material, {"M3"}, {}}, // 12/2 settled, 13/1 not audited
        {false, M::Supplier, {"S1", "S2"}, {"11/2"}}, // 12/2 is the settlement's
        {false, M::Material, {"M2"}, {"11/2"}},
        {false, M::Material, {"M1"}, {}},
        {true, M::Supplier, {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(offered(c.writeOff, c.match, c.codes), c.lines) << c.codes.join(u',').toStdString() << c.writeOff;
}

// A write-off stamps exactly the lines chosen (a receipt id and a line
// number together) with the business date and its period; the undo clears
// exactly those; a line taken meanwhile rolls the whole action back.
TEST_F(DbMaterialReceiptList, WriteOffAndUndoChangeExactlyTheChosenLinesOrNone)
{
    purchases();
    const QDate day(2024, 4, 15);
    BillOutcome o = store().writeOff({{11, 1}, {12, 2}}, day);
    EXPECT_TRUE(o);
    EXPECT_EQ(o.message, QStringLiteral("材料入库单核销完毕!"));
    EXPECT_EQ((QStringList{stamp(11, 1), stamp(11, 2), stamp(12, 1), stamp(12, 2)}),
              (QStringList{"2024-04-15 2024 4", "-", "-", "2024-04-15 2024 4"}));

    // One line already written off, one open: neither changes.
    o = store().writeOff({{11, 2}, {12, 2}}, day);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, kWriteOffLineTakenMessage);
    EXPECT_EQ(stamp(11, 2), QStringLiteral("-"));
    // Not audited, missing, or settled meanwhile: refused the same way.
    for (const Keys &k : {Keys{{13, 1}}, Keys{{11, 9}}})
        EXPECT_EQ(store().writeOff(k, day).message, kWriteOffLineTakenMessage);

    o = store().undo({{12, 2}});
    EXPECT_EQ(o.message, QStringLiteral("材料入库单弃销完毕!"));
    EXPECT_EQ(stamp(12, 2), QStringLiteral("-"));
    EXPECT_EQ(stamp(11, 1), QStringLiteral("2024-04-15 2024 4"));
    EXPECT_EQ(store().undo({{12, 2}}).message, kWriteOffLineTakenMessage);
    settle(conn(), 12, 1);
    EXPECT_EQ(store().undo({{12, 1}}).message, kWriteOffLineTakenMessage);
    EXPECT_FALSE(conn().query(QStringLiteral("SELECT BalanceDate FROM Gy_InoutSub WHERE InOutMainID = 12 AND "
                                             "InOutSubID = 1")).isNull(u"BalanceDate"));
}

// The write-off date's stock period must be open, inside the transaction
// too; an undo is refused for a line whose write-off period has closed.
TEST_F(DbMaterialReceiptList, ClosedPeriodsStopWriteOffAndUndo)
{
    purchases();
    ASSERT_TRUE(store().writeOff({{11, 1}}, QDate(2024, 3, 20)));
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period = 3"));
    EXPECT_EQ(store().writeOff({{11, 2}}, QDate(2024, 3, 25)).message, kStockPeriodClosedMessage);
    EXPECT_EQ(store().writeOff({{11, 2}}, QDate(2031, 1, 5)).message, QStringLiteral("所选年度不正确!"));
    EXPECT_EQ(stamp(11, 2), QStringLiteral("-"));
    EXPECT_EQ(store().undo({{11, 1}}).message, kUndoWriteOffPeriodClosedMessage);
    EXPECT_EQ(stamp(11, 1), QStringLiteral("2024-03-20 2024 3"));
}

// Two workstations writing off the same line: one stamps it, the other is
// told the line is taken; a write-off waiting on a settlement that names the
// line finds it settled once the settlement commits.
TEST_F(DbMaterialReceiptList, TwoWriteOffsOrAWriteOffAndASettlementTakeALineOnce)
{
    purchases();
    QStringList told;
    std::mutex m;
    runOnWorkstations(params(), 2, [&](Connection &c, int) {
        const BillOutcome o = PurchaseLineWriteOffStore(c).writeOff({{11, 1}, {12, 1}}, QDate(2024, 4, 15));
        std::lock_guard lock(m);
        told << o.message;
    });
    told.sort();
    EXPECT_EQ(told, (QStringList{kWriteOffLineTakenMessage, QStringLiteral("材料入库单核销完毕!")}));

    auto settlement = openSecond();
    BillOutcome raced;
    {
        Transaction t(*settlement);
        if (!settlement->dialect().forUpdate().isEmpty())
            settlement->query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID = 12") +
                              settlement->dialect().forUpdate());
        settle(*settlement, 12, 2);
        auto other = openSecond();
        std::thread writer([&] { raced = PurchaseLineWriteOffStore(*other).writeOff({{12, 2}}, QDate(2024, 4, 15)); });
        t.commit();
        writer.join();
    }
    EXPECT_EQ(raced.message, kWriteOffLineTakenMessage);
    EXPECT_EQ(stamp(12, 2), QStringLiteral("2024-04-12 0 0"));
}

// From the list: the rows picked by clicks give the chooser their supplier
// and material codes; 核销 writes off what the chooser's OK hands back, and
// 退出 hands back nothing.
TEST_F(DbMaterialReceiptList, TheListWritesOffWhatTheChooserHandsBack)
{
    purchases();
    document(21, "1212", "S2", {"M2"});
    document(22, "1212", "S1", {"M3", "M1"});
    list_ = std::make_unique<KF_FrmMateInCxjg>();
    list_->show();
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    q->field(KF_FrmMateInCxtj::DateFrom)->setValue(QStringLiteral("2024-04-01"), {});
    list_->Sub_Query(0);
    Grid &g = *list_->CxbbGrid;
    ASSERT_EQ(g.Rows() - g.FixedRows(), 3);
    EXPECT_EQ(g.TextMatrix(g.FixedRows(), 1), QStringLiteral("0")); // no invoice
    EXPECT_EQ(g.TextMatrix(g.FixedRows(), 3), QStringLiteral("S2"));
    list_->setRowSelected(g.FixedRows(), true);     // 21: S2, M2
    list_->setRowSelected(g.FixedRows() + 2, true); // 22: S1, M1
    StockChoiceParams p = list_->choiceParams(true);
    EXPECT_EQ(p.strWhCode, (QStringList{"S2", "S1"}));
    EXPECT_EQ(p.strMnumber, (QStringList{"M2", "M1"}));
    EXPECT_EQ(p.match, WriteOffMatch::Material);

    list_->Option2->setChecked(true);
    ui->onDialog([](QDialog &d) {
        auto &chooser = dynamic_cast<KF_FrmStockChoice &>(d);
        Grid &cg = *chooser.CxbbGrid;
        EXPECT_EQ(cg.Rows() - cg.FixedRows(), 4); // 11/1, 11/2, 12/1, 12/2
        chooser.setRowSelected(cg.FixedRows(), true);
        chooser.markSelected();
        chooser.toggle(cg.Rows() - 1);
        chooser.QdCommand->click();
        return QDialog::Accepted;
    });
    ui->answer(ResultOk);
    list_->runAction(QStringLiteral("hx"));
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("材料入库单核销完毕!"));
    EXPECT_EQ((QStringList{stamp(11, 1), stamp(11, 2), stamp(12, 1), stamp(12, 2)}),
              (QStringList{"2024-04-15 2024 4", "-", "-", "2024-04-15 2024 4"}));

    ui->onDialog([](QDialog &d) {
        auto &chooser = dynamic_cast<KF_FrmStockChoice &>(d);
        chooser.tickAll(true);
        chooser.QxCommand->click();
        return QDialog::Rejected;
    });
    list_->runAction(QStringLiteral("qx"));
    EXPECT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(stamp(11, 1), QStringLiteral("2024-04-15 2024 4"));
}

// Without a warehouse the list keeps to the operator's warehouses and to
// receipts without one; the audit state and an invoice chosen by its lookup
// filter too.
TEST_F(DbMaterialReceiptList, TheListKeepsToTheOperatorsWarehousesAndTheConditions)
{
    document(31, "1212", "S1", {"M1"}, "01");
    document(32, "1212", "S1", {"M1"}, "02");
    document(33, "1212", "S2", {"M2"}, "01", false);
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET InvoiceNum = 'FP1' WHERE InOutMainID = 33"));
    list_ = std::make_unique<KF_FrmMateInCxjg>();
    list_->show();
    QueryDialog &q = *list_->queryDialog();
    using F = KF_FrmMateInCxtj;
    const auto ids = [&](std::initializer_list<std::tuple<int, const char *, const char *>> set, int option) {
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        for (const auto &[field, text, tag] : set)
            q.field(field)->setValue(QString::fromUtf8(text), QString::fromUtf8(tag));
        q.Opt_Check[option]->setChecked(true);
        list_->Sub_Query(0);
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, 0);
        return out;
    };
    EXPECT_EQ(ids({}, 0), (QStringList{"31", "33"}));
    EXPECT_EQ(ids({}, 1), (QStringList{"33"}));
    EXPECT_EQ(ids({}, 2), (QStringList{"31"}));
    EXPECT_EQ(ids({{F::Invoice, "FP1", ""}}, 0), (QStringList{"31", "33"})); // typed, not chosen
    EXPECT_EQ(ids({{F::Invoice, "FP1", "供应商S2"}}, 0), (QStringList{"33"}));
    EXPECT_EQ(ids({{F::Material, "M1", ""}}, 0), (QStringList{"31"}));
    EXPECT_EQ(ids({{F::DateFrom, "2024-04-11", ""}}, 0), (QStringList{}));
}

// The list deletes a receipt, from any of its rows, through the receipt's
// store: all its rows leave the grid and the invoice its stored header names
// loses its stamp, whatever the hidden cells say. An audited receipt or one a
// settlement made stays, with the list's or the store's message.
TEST_F(DbMaterialReceiptList, TheListDeletesThroughTheStoreAndClearsTheStoredInvoicesStamp)
{
    Connection &c = conn();
    for (long long inv : {501, 502})
        c.insertRow(QStringLiteral("Cg_InvoiceMain"), {{QStringLiteral("InvoiceMainID"), inv},
                                                       {QStringLiteral("InvoiceNum"), QStringLiteral("FP%1").arg(inv)},
                                                       {QStringLiteral("InvoiceDate"), QDate(2024, 4, 1)},
                                                       {QStringLiteral("SupplierCode"), QStringLiteral("S1")},
                                                       {QStringLiteral("BanlanceDate"), QDate(2024, 4, 10)},
                                                       {QStringLiteral("BanlanKjYear"), 2024},
                                                       {QStringLiteral("BanlanPeriod"), 4}});
    document(41, "1212", "S1", {"M1", "M2", "M3"}, "01", false);
    document(42, "1212", "S1", {"M1"});
    document(43, "1212", "S1", {"M2"}, "01", false);
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET InvoiceID = 501, InvoiceNum = 'FP501' WHERE InOutMainID = 41"));
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET InvoiceID = 502, InvoiceNum = 'FP502' WHERE InOutMainID = 42"));
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET BanlanceId = 7 WHERE InOutMainID = 43"));
    list_ = std::make_unique<KF_FrmMateInCxjg>();
    list_->show();
    list_->queryDialog()->field(KF_FrmMateInCxtj::DateFrom)->setValue(QStringLiteral("2024-04-01"), {});
    list_->Sub_Query(0);
    Grid &g = *list_->CxbbGrid;
    const auto ids = [&] {
        QStringList out;
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, 0);
        return out;
    };
    ASSERT_EQ(ids(), (QStringList{"41", "41", "41", "42", "43"}));
    // The hidden invoice cells name another invoice: the store goes by the header.
    g.setTextMatrix(g.FixedRows() + 1, 1, QStringLiteral("502"));
    g.setTextMatrix(g.FixedRows() + 1, 2, QStringLiteral("FP502"));

    g.setRow(g.FixedRows() + 3); // 42, audited
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    g.setRow(g.FixedRows() + 4); // 43, a settlement's
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    g.setRow(g.FixedRows() + 1); // 41
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts(), (QStringList{"请确认是否删除当前材料入库单?", "材料入库单已审核或记帐,不能删除!",
                                        "请确认是否删除当前材料入库单?", kMaterialReceiptFromSettlement,
                                        "请确认是否删除当前材料入库单?"}));
    EXPECT_EQ(ids(), (QStringList{"42", "43"}));
    const RecordSet rs = c.query(QStringLiteral("SELECT InvoiceMainID, BanlanceDate FROM Cg_InvoiceMain ORDER BY InvoiceMainID"));
    EXPECT_TRUE(rs.isNull(0, 1));
    EXPECT_FALSE(rs.isNull(1, 1));
}

// The dialog keeps its dates in order (only them) and takes a warehouse
// typed by hand only among the operator's own.
TEST_F(DbMaterialReceiptList, TheDialogChecksTheDateOrderAndTheOperatorsWarehouse)
{
    KF_FrmMateInCxtj q;
    using F = KF_FrmMateInCxtj;
    q.field(F::DateFrom)->setText(QStringLiteral("2024-04-20"));
    q.field(F::DateTo)->setText(QStringLiteral("2024-04-01"));
    q.field(F::AmountFrom)->setText(QStringLiteral("50"));
    q.field(F::AmountTo)->setText(QStringLiteral("5"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckQueryRanges());
    EXPECT_EQ(ui->texts().value(0), QStringLiteral("查询订单日期范围应由小到大!"));
    q.field(F::DateTo)->setText(QStringLiteral(""));
    EXPECT_TRUE(q.CheckQueryRanges());

    q.field(F::Warehouse)->setText(QStringLiteral("02"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckQueryRanges());
    EXPECT_EQ(ui->texts().value(1), QStringLiteral("此仓库不存在!"));
    q.field(F::Warehouse)->setText(QStringLiteral("01"));
    EXPECT_TRUE(q.CheckQueryRanges());
    EXPECT_EQ(q.tag(F::Warehouse), QStringLiteral("01"));
}
