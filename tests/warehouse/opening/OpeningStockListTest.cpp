#include "core/DocumentOpen.h"
#include "support/ScriptedResponder.h"
#include "warehouse/opening/OpeningStockFixture.h"
#include "warehouse/opening/OpeningStockList.h"
#include "warehouse/opening/OpeningStockWindow.h"
#include "warehouse/WarehouseWindowFixture.h"

#include <QAction>

using namespace ly;

namespace {

void registerOpeningStock(WindowRegistry &registry)
{
    registerOpeningStockWindow(registry);
    registerOpeningStockListWindows(registry);
}

// Bills of warehouse 01 (granted to the operator) and 02 (not granted).
class DbOpeningStockList
    : public WarehouseListTest<WarehouseWindowTest<OpeningStockDbTest, KF_StartInput>, KF_FrmStartcxjg,
                               &registerOpeningStock> {
protected:
    void SetUp() override
    {
        WarehouseListTest::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        grantWarehouses({QStringLiteral("01")});
    }
    void TearDown() override
    {
        WarehouseListTest::TearDown();
        ui.reset();
    }
    // Saved by one who may use its warehouse; the operator keeps his own.
    long long billOf(const char *warehouse, const QVector<OpeningStockLine> &lines)
    {
        OpeningStockDraft d = bill(warehouse);
        d.lines = lines;
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        const long long id = saved(d);
        grantWarehouses({QStringLiteral("01")});
        return id;
    }
    KF_FrmStartcxjg &list()
    {
        list_ = std::make_unique<KF_FrmStartcxjg>();
        list_->show();
        EXPECT_NE(list_->queryDialog(), nullptr);
        return *list_;
    }
    // Each row as "<sequence>|<bill number>|<material>|<quantity>".
    QStringList rows(KF_FrmStartcxjg &l)
    {
        QStringList out;
        const GridLayout &g = l.gridLayout();
        for (int r = l.CxbbGrid->FixedRows(); r < l.CxbbGrid->Rows(); ++r)
            out << l.CxbbGrid->TextMatrix(r, 1) + u'|' + l.CxbbGrid->TextMatrix(r, g.ColOf(u"003")) + u'|' +
                       l.CxbbGrid->TextMatrix(r, g.ColOf(u"002")) + u'|' + l.CxbbGrid->TextMatrix(r, g.ColOf(u"006"));
        return out;
    }
    std::unique_ptr<ScriptedResponder> ui;
};

} // namespace

// Without a chosen warehouse the list holds the operator's warehouses'
// lines, numbered bill by bill; a deleted bill leaves with its rows and the
// others keep their numbers; a posted one is refused.
TEST_F(DbOpeningStockList, TheOperatorsBillsAreListedNumberedAndDeleted)
{
    const long long first = billOf("01", {line("M1", "5"), line("M2", "2", "A2", "B1")});
    billOf("02", {line("M1", "9", "")});
    const long long third = billOf("01", {line("M1", "7")});
    const QString n1 = store().load(first)->number, n3 = store().load(third)->number;

    KF_FrmStartcxjg &l = list();
    l.Sub_Query(0);
    EXPECT_EQ(rows(l), (QStringList{"1|" + n1 + "|M1|5", "1|" + n1 + "|M2|2", "2|" + n3 + "|M1|7"}));

    l.CxbbGrid->setRow(l.CxbbGrid->FixedRows());
    ui->answer(ResultOk, 2);
    l.DeleteSelectedBill();
    EXPECT_EQ(rows(l), QStringList{"2|" + n3 + "|M1|7"});
    EXPECT_FALSE(store().load(first));

    conn().execute(QStringLiteral("UPDATE Kf_StartMain SET ChalkitupMan = '王会计' WHERE StartMainId = ?"), {third});
    l.CxbbGrid->setRow(l.CxbbGrid->FixedRows());
    ui->answer(ResultOk, 2);
    l.DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该期初单据已记帐,不能删除!"));
    EXPECT_TRUE(store().load(third));
}

// The dialog's supplier takes a supplier by its code or name as every
// supplier field does, and the list holds that supplier's bills only; a
// code of no supplier is refused in its words.
TEST_F(DbOpeningStockList, TheListIsQueriedBySupplier)
{
    conn().insertRow(QStringLiteral("Gy_Supplier"),
                     {{QStringLiteral("SupplierCode"), QStringLiteral("S001")}, {QStringLiteral("SupplierName"), QStringLiteral("艾睿电子")}});
    OpeningStockDraft d = bill("01");
    d.supplier = QStringLiteral("S001");
    d.lines = {line("M1", "5")};
    const long long bought = saved(d);
    billOf("01", {line("M1", "2")});
    KF_FrmStartcxjg &l = list();
    QueryDialog &q = *l.queryDialog();
    EntryField *f = q.field(KF_FrmStartCxtj::Supplier);
    EXPECT_EQ(f->fieldLayout().helpCode.toStdString(), "Xs_CZ_Supplier");
    for (const char *typed : {"S001", "艾睿电子"}) {
        SCOPED_TRACE(typed);
        f->setValue(QString());
        f->setText(QString::fromUtf8(typed));
        f->markUnchecked();
        EXPECT_TRUE(q.CheckQueryRanges()) << ui->texts().join(u'|').toStdString();
        EXPECT_EQ(f->text(), QStringLiteral("艾睿电子"));
        l.Sub_Query(0);
        EXPECT_EQ(column(QStringLiteral("id")), QStringList{QString::number(bought)});
    }
    f->setText(QStringLiteral("S999"));
    f->markUnchecked();
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckQueryRanges());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此供应商不存在!"));
}

// Once the initialisation is complete 新增 and 删除 stay off; 单据 opens.
TEST_F(DbOpeningStockList, ACompletedInitialisationLeavesTheListToViewing)
{
    setOption("KFInit", 1);
    KF_FrmStartcxjg &l = list();
    l.loadWindow();
    EXPECT_FALSE(l.action(QStringLiteral("xz"))->isEnabled());
    EXPECT_FALSE(l.action(QStringLiteral("sc"))->isEnabled());
    EXPECT_TRUE(l.action(QStringLiteral("Bill"))->isEnabled());
}

// The dialog's conditions narrow the list: warehouse, material, batch, area,
// quantity from; ranges in the wrong order are told (bill numbers compared
// as text, so "10" to "9" is in order), an upper bound of 0 is none.
TEST_F(DbOpeningStockList, TheDialogsConditionsNarrowTheListAndItsRangesAreChecked)
{
    const long long a = billOf("01", {line("M1", "5"), line("M2", "12", "A2", "B1")});
    const long long b = billOf("01", {line("M2", "30", "A1", "B2")});
    KF_FrmStartcxjg &l = list();
    QueryDialog &q = *l.queryDialog();
    using F = KF_FrmStartCxtj;
    const auto query = [&](std::initializer_list<std::tuple<int, const char *, const char *>> set) {
        for (int i = 0; i <= F::Area; ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        for (const auto &[field, text, tag] : set)
            q.field(field)->setValue(QString::fromUtf8(text), QString::fromUtf8(tag));
        l.Sub_Query(0);
        return column(QStringLiteral("id"));
    };
    const QString sa = QString::number(a), sb = QString::number(b);
    EXPECT_EQ(query({}), (QStringList{sa, sa, sb}));
    EXPECT_EQ(query({{F::Batch, "B1", ""}}), (QStringList{sa}));
    EXPECT_EQ(query({{F::QuantityFrom, "10", ""}}), (QStringList{sa, sb}));
    EXPECT_EQ(query({{F::Area, "货区A1", "A1"}}), (QStringList{sa, sb}));
    EXPECT_EQ(query({{F::Warehouse, "成品库", "01"}, {F::Material, "M1", ""}}), (QStringList{sa}));

    query({{F::QuantityFrom, "10", ""}, {F::QuantityTo, "5", ""}});
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckQueryRanges());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询数量范围应由小到大!"));
    q.field(F::QuantityTo)->setValue(QStringLiteral("0"));
    EXPECT_TRUE(q.CheckQueryRanges());
    // Bill numbers compare as texts, as the system's own (of equal length) sort.
    const std::pair<const char *, const char *> reversed[] = {{"9", "10"}, {"QCK2", "QCK1"}};
    const std::pair<const char *, const char *> inOrder[] = {{"10", "9"}, {"QCK1", "QCK2"}};
    for (const auto &[from, to] : inOrder) {
        SCOPED_TRACE(std::string(from) + ".." + to);
        q.field(F::NumberFrom)->setValue(QString::fromLatin1(from));
        q.field(F::NumberTo)->setValue(QString::fromLatin1(to));
        EXPECT_TRUE(q.CheckQueryRanges());
    }
    for (const auto &[from, to] : reversed) {
        SCOPED_TRACE(std::string(from) + ".." + to);
        q.field(F::NumberFrom)->setValue(QString::fromLatin1(from));
        q.field(F::NumberTo)->setValue(QString::fromLatin1(to));
        ui->answer(ResultOk);
        EXPECT_FALSE(q.CheckQueryRanges());
        EXPECT_EQ(ui->texts().last(), QStringLiteral("查询单据范围应由小到大!"));
    }

    // An amount or quantity end of more digits than a stored figure holds is
    // refused as the reports refuse it, whichever end; the query lists
    // nothing then. Ends that fit compare exactly, however long; a bill
    // number of any length compares as text.
    const QString forty = QStringLiteral("1") + QString(39, u'0'), nines(40, u'9');
    const struct {
        int from, to;
        QString low, high;
        const char *message;
    } ends[] = {
        {F::QuantityFrom, F::QuantityTo, forty, QStringLiteral("5"), "录入数据超出允许范围!"},
        {F::AmountFrom, F::AmountTo, QStringLiteral("5"), forty, "录入数据超出允许范围!"},
        {F::AmountFrom, F::AmountTo, QStringLiteral("123456789012345"), QStringLiteral("123456789012344"),
         "查询金额范围应由小到大!"},
        {F::NumberFrom, F::NumberTo, nines, QStringLiteral("10"), "查询单据范围应由小到大!"},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE((e.low + QStringLiteral("..") + e.high).toStdString());
        for (int i = 0; i <= F::Area; ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        q.field(e.from)->setValue(e.low);
        q.field(e.to)->setValue(e.high);
        ui->answer(ResultOk);
        EXPECT_FALSE(q.CheckQueryRanges());
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(e.message));
    }
}
