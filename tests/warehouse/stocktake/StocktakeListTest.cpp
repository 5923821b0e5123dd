/*
 * Opens the stocktake list over three prepared stocktakes and checks which rows the query
 * conditions find, what deleting and opening a row does, and which ranges the dialog refuses. A
 * row stands for a stocktake line, so the first stocktake, with two lines, can show its id twice.
 * openList() has to run before expectCases(), since it makes the window in list_ that the query
 * runs on. Message boxes are answered through ui, with the answers given before the call that
 * shows them.
 */
#include "core/AccountOptions.h"
#include "core/DocumentOpen.h"
#include "warehouse/sell-out/SellOutFixture.h"
#include "warehouse/WarehouseWindowFixture.h"

#include "db/Connection.h"
#include "templates/QueryDialog.h"
#include "warehouse/stocktake/Stocktake.h"
#include "warehouse/stocktake/StocktakeList.h"
#include "warehouse/stocktake/StocktakeWindow.h"
#include "widgets/Grid.h"

#include <QRadioButton>
#include <QTabWidget>

using namespace ly;

namespace {

// One counted line as texts. An empty area or batch names none; counted must be a decimal number,
// as saved() uses the parsed value directly.
struct Count {
    const char *material;
    const char *area;
    const char *batch;
    const char *counted;
};

// The issue fixture with 100 of M1 in 01/A1, 50 of M2 batch B1 there and 20
// of M1 in 02; M1 of class 0101, M2 of 0102 under 01. Three stocktakes:
// 01 on 04-10 (M1 90 of 100, M2 55 of 50), 02 on 04-15 (M1 20 of 20, posted)
// and 01 on 04-20 (M1 100 of 100).
class DbStocktakeList
    : public WarehouseListTest<WarehouseWindowTest<SellOutDbTest, QWidget>, KF_FrmPDDcxjg,
                               &registerStocktakeListWindows> {
protected:
    void SetUp() override
    {
        WarehouseListTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        // The stock has to be in before saved() runs, which reads the book quantities from it.
        receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
        receipt({{"M1", "20"}}, QStringLiteral("02"));
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        setOption("KF_Forbid", 1);
        session_.params.StockOptions[KF_Forbid] = 1;
        session_.ctx.Int_AccYear = 2024;
        // The codes nest by prefix: 0101 and 0102 lie under 01. Neither M1 nor M2 carries 01
        // itself, so a row found by class 01 is found through its subclass.
        for (const auto &[code, name] : {std::pair{"01", "电子"}, {"0101", "芯片"}, {"0102", "阻容"}})
            conn().insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QString::fromLatin1(code)},
                                                            {QStringLiteral("InvSortName"), QString::fromUtf8(name)}});
        conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0101' WHERE MNumber = 'M1'"));
        conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = '0102' WHERE MNumber = 'M2'"));

        first_ = saved("01", "2024-04-10", {{"M1", "A1", "", "90"}, {"M2", "A1", "B1", "55"}});
        posted_ = saved("02", "2024-04-15", {{"M1", "", "", "20"}});
        // A post is refused without an activation, hence the order. The other two stocktakes stay
        // saved, which gives the posted and not posted options something to tell apart.
        EXPECT_TRUE(st().activate(posted_));
        EXPECT_TRUE(st().post(posted_));
        last_ = saved("01", "2024-04-20", {{"M1", "A1", "", "100"}});
    }

    StocktakeStore st()
    {
        StocktakeStore s(conn(), sessionWarehouseContext());
        s.setBusinessDate(QDate(2024, 4, 15));
        s.setAccountingYear(2024);
        return s;
    }
    long long saved(const char *warehouse, const char *date, const QVector<Count> &counts)
    {
        StocktakeDraft d;
        d.warehouse = QString::fromLatin1(warehouse);
        d.date = QDate::fromString(QString::fromLatin1(date), Qt::ISODate);
        for (const Count &c : counts) {
            StocktakeLine l;
            l.material = QString::fromLatin1(c.material);
            l.area = QString::fromLatin1(c.area);
            l.batch = QString::fromLatin1(c.batch);
            l.countedQuantity = *Decimal::parse(QString::fromLatin1(c.counted));
            l.price = Decimal(2);
            d.lines.append(l);
        }
        // The refresh comes first because difference() is counted less book, and the money is
        // built on it: 90 counted of 100 at price 2 gives -20, 55 of 50 gives 10.
        st().refreshBookQuantities(d.warehouse, d.lines);
        for (StocktakeLine &l : d.lines)
            l.money = l.difference() * l.price;
        const BillOutcome o = st().save(d);
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    QueryDialog &openList()
    {
        list_ = std::make_unique<KF_FrmPDDcxjg>();
        list_->show();
        QueryDialog *q = list_->queryDialog();
        EXPECT_NE(q, nullptr);
        return *q;
    }
    static QStringList ids(std::initializer_list<long long> list)
    {
        QStringList out;
        for (long long id : list)
            out << QString::number(id);
        return out;
    }

    // A field's index with its shown text and, for a picked value, the code behind it as the tag,
    // such as 备品库 with 02.
    struct Set {
        int field;
        const char *text;
        const char *tag = "";
    };
    struct Case {
        const char *name;
        QVector<Set> fields;
        int option; // 0 全部, 1 未记帐, 2 已记帐
        QStringList ids;
    };
    // Runs the cases one after another on the same dialog and compares the id column, row order
    // included. The last case's conditions and rows stay in place, and the tests go on to work
    // with them.
    void expectCases(QueryDialog &q, const QVector<Case> &cases)
    {
        for (const Case &k : cases) {
            SCOPED_TRACE(k.name);
            // Clearing keeps a case's conditions out of the next one and removes the dates a fresh
            // dialog starts with. An index may have no field, hence the null test.
            for (int i = 0; i < q.LrText.size(); ++i)
                if (EntryField *f = q.field(i))
                    f->clearValue();
            for (const Set &s : k.fields)
                q.field(s.field)->setValue(QString::fromUtf8(s.text), QString::fromUtf8(s.tag));
            q.Opt_Check[k.option]->setChecked(true);
            list_->Sub_Query(0);
            EXPECT_EQ(column(QStringLiteral("id")), k.ids);
        }
    }

    long long first_ = 0, posted_ = 0, last_ = 0;
};

} // namespace

// Follows one dialog from its defaults through the conditions to the cells and the range check.
// The last two parts rely on the second expectCases() call, which leaves the four rows shown and
// the fields empty.
TEST_F(DbStocktakeList, TheListFindsStocktakeLinesByEveryCondition)
{
    QueryDialog &q = openList();
    EXPECT_EQ(q.windowTitle(), QStringLiteral("盘点单列表查询条件"));
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("盘点单列表"));
    EXPECT_EQ(static_cast<KF_FrmPDDCxtj &>(q).SSTab1->tabText(1), QStringLiteral("辅助条件"));
    // A fresh dialog lists the stocktakes of the business date.
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), ids({posted_}));

    using F = KF_FrmPDDCxtj;
    const long long a = first_, p = posted_, z = last_;
    // Both ends of a range are included: 04-15 finds p as the lower and as the upper date.
    // Conditions are met line by line: a quantity from 90 keeps the counts of 90 and 100 and drops
    // M2's 55, so a appears once. The amounts are -20, 10, 0 and 0, of which -1 as the upper end
    // leaves just the first.
    expectCases(q, {
        {"nothing set", {}, 0, ids({a, a, p, z})},
        {"from a date alone", {{F::DateFrom, "2024-04-15"}}, 0, ids({p, z})},
        {"up to a date alone", {{F::DateTo, "2024-04-15"}}, 0, ids({a, a, p})},
        {"the warehouse's code", {{F::Warehouse, "备品库", "02"}}, 0, ids({p})},
        {"a class and its subclasses", {{F::MaterialClass, "电子", "01"}}, 0, ids({a, a, p, z})},
        {"a subclass", {{F::MaterialClass, "阻容", "0102"}}, 0, ids({a})},
        {"the material", {{F::Material, "M2"}}, 0, ids({a})},
        {"counted quantities from", {{F::QuantityFrom, "90"}}, 0, ids({a, z})},
        {"an amount up to", {{F::AmountTo, "-1"}}, 0, ids({a})},
        {"an area by its code", {{F::Warehouse, "成品库", "01"}, {F::Area, "货区A1", "A1"}}, 0, ids({a, a, z})},
        {"not posted", {}, 1, ids({a, a, z})},
        {"posted", {}, 2, ids({p})},
        {"an apostrophe is a value like any other", {{F::Material, "M1' OR '1'='1"}}, 0, ids({})},
    });

    // The cells: a zero difference stays empty, a loss shows negative.
    expectCases(q, {{"all", {}, 0, ids({a, a, p, z})}});
    // Column 013 is told by its first value: 100 is the book quantity of M1, where 90 was counted.
    // Column 019 holds the differences, and 012 has a name in the posted row alone.
    EXPECT_EQ(column(QStringLiteral("013")), (QStringList{QStringLiteral("100"), QStringLiteral("50"),
                                                          QStringLiteral("20"), QStringLiteral("100")}));
    EXPECT_EQ(column(QStringLiteral("019")),
              (QStringList{QStringLiteral("-10"), QStringLiteral("5"), QString(), QString()}));
    EXPECT_EQ(column(QStringLiteral("012")),
              (QStringList{QString(), QString(), QStringLiteral("张仓管"), QString()}));
    EXPECT_EQ(column(QStringLiteral("003")).first(), QStringLiteral("2024-04-10"));

    // The range checks at OK.
    q.field(F::AmountFrom)->setValue(QStringLiteral("500"));
    q.field(F::AmountTo)->setValue(QStringLiteral("100"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckQueryRanges());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询金额范围应由小到大!"));
    q.field(F::AmountTo)->setValue(QStringLiteral("0"));
    EXPECT_TRUE(q.CheckQueryRanges()) << "an upper bound of 0 is none";
}

// Deleting works on the stocktake and not on the selected row: both rows of the first one go,
// although one was selected.
TEST_F(DbStocktakeList, APostedStocktakeIsNotDeletedAndAnotherGoesWithAllItsRows)
{
    QueryDialog &q = openList();
    expectCases(q, {{"all", {}, 0, ids({first_, first_, posted_, last_})}});
    Grid &g = *list_->CxbbGrid;

    // Below the fixed rows stand a, a, p, z, so offset 2 is the posted stocktake. Two answers are
    // needed, one for the question and one for the refusal.
    g.setRow(g.FixedRows() + 2);
    ui->answer(ResultOk, 2);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().last(), kStocktakeListPostedMessage);
    EXPECT_EQ(column(QStringLiteral("id")), ids({first_, first_, posted_, last_}));

    // Activating freezes warehouse 01, so the freezeflag of 0 at the end shows that the deletion
    // lifted it.
    ASSERT_TRUE(st().activate(first_));
    g.setRow(g.FixedRows() + 1);
    const int shown = int(ui->texts().size());
    ui->answer(ResultOk);
    list_->DeleteSelectedBill();
    EXPECT_EQ(ui->texts().size(), shown + 1) << "the question alone";
    EXPECT_EQ(column(QStringLiteral("id")), ids({posted_, last_}));
    EXPECT_FALSE(st().load(first_).has_value());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = '01'")).toInt(), 0)
        << "no other activated stocktake holds the warehouse";
}

// The not posted rows are first, first, last; the window gets each id once to move between, in the
// order of the list.
TEST_F(DbStocktakeList, AStocktakeOpensInItsWindowOverTheListsStocktakes)
{
    registerStocktakeWindow(registry_);
    QueryDialog &q = openList();
    expectCases(q, {{"not posted", {}, 1, ids({first_, first_, last_})}});
    Grid &g = *list_->CxbbGrid;
    g.setRow(g.FixedRows() + 2);
    qint64 shown = 0;
    QVector<qint64> navigation;
    // Runs while the window is open, copies what it holds and closes it. The cast to a reference
    // throws if another kind of dialog opens.
    ui->onDialog([&](QDialog &d) {
        auto &w = dynamic_cast<KF_FrmPDD &>(d);
        shown = w.billId();
        navigation = w.navigationSet();
        return QDialog::Rejected;
    });
    list_->OpenSelectedBill();
    EXPECT_EQ(shown, last_);
    EXPECT_EQ(navigation, (QVector<qint64>{first_, last_}));

    // Gone meanwhile: told, nothing opens.
    ASSERT_TRUE(st().remove(last_));
    // Removed through the store, last_ still has its row in the list, so opening it meets a
    // stocktake that is gone.
    g.setRow(g.FixedRows() + 2);
    ui->answer(ResultOk);
    list_->OpenSelectedBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此盘点单已被其他用户删除!"));
}

TEST_F(DbStocktakeList, TheDialogRefusesReversedRangesAndEmptiesTheAreaOfAnotherWarehouse)
{
    QueryDialog &q = openList();
    using F = KF_FrmPDDCxtj;
    // Both texts have 40 digits. The strings must live as long as the table, which keeps pointers
    // into them.
    static const std::string forty = "1" + std::string(39, '0'), nines(40, '9');
    const char *k40Digits = forty.c_str(), *k40Nines = nines.c_str();
    struct Range {
        int from, to;
        const char *low, *high;
        const char *message; // empty: accepted
    };
    // Document numbers compare as text, so 9 to 10 is refused as reversed, and forty nines against
    // 10 likewise, without the message on length. An empty end, or 0 as the upper amount, leaves
    // that side open.
    const Range ranges[] = {
        {F::DateFrom, F::DateTo, "2024-04-16", "2024-04-15", "查询单据日期应由小到大!"},
        {F::DateFrom, F::DateTo, "2024-04-16", "", ""},
        {F::NumberFrom, F::NumberTo, "9", "10", "查询单据范围应由小到大!"},
        {F::QuantityFrom, F::QuantityTo, "5", "4", "查询数量范围应由小到大!"},
        {F::QuantityFrom, F::QuantityTo, "5", "", ""},
        {F::AmountFrom, F::AmountTo, "500", "0", ""},
        // An end longer than a stored figure holds, either end; ends that
        // fit compare exactly, however long.
        {F::AmountFrom, F::AmountTo, k40Digits, "5", "录入数据超出允许范围!"},
        {F::QuantityFrom, F::QuantityTo, "5", k40Digits, "录入数据超出允许范围!"},
        {F::AmountFrom, F::AmountTo, "123456789012345", "123456789012344", "查询金额范围应由小到大!"},
        {F::NumberFrom, F::NumberTo, k40Nines, "10", "查询单据范围应由小到大!"},
    };
    for (const Range &r : ranges) {
        SCOPED_TRACE(std::string(r.low) + ".." + r.high);
        for (int i = 0; i < q.LrText.size(); ++i)
            if (EntryField *f = q.field(i))
                f->clearValue();
        q.field(r.from)->setValue(QString::fromLatin1(r.low));
        q.field(r.to)->setValue(QString::fromLatin1(r.high));
        // An answer is given just where a box is expected, as an accepted range shows none to take
        // it up.
        const bool refused = *r.message != 0;
        if (refused)
            ui->answer(ResultOk);
        EXPECT_EQ(q.CheckQueryRanges(), !refused);
        if (refused) {
            EXPECT_EQ(ui->texts().last(), QString::fromUtf8(r.message));
        }
    }

    q.field(F::Area)->setValue(QStringLiteral("货区A1"), QStringLiteral("A1"));
    EntryField *wh = q.field(F::Warehouse);
    wh->setFocus();
    // One typed character is enough: the area belongs to the warehouse chosen before and must not
    // outlast a change of it.
    QTest::keyClicks(wh, QStringLiteral("0"));
    EXPECT_EQ(q.text(F::Area), QString());
}
