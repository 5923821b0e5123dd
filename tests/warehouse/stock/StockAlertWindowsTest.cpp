#include "warehouse/stock/StockAlertDialogs.h"
#include "warehouse/stock/StockAlertWindows.h"

#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "templates/CodeTableTestSupport.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

using namespace ly;

// The alert windows opened from the registry as the dispatcher opens them;
// each query runs as the dialog's timer runs it.
class DbStockAlertWindows : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Dat_BusinessDate = QDate(2024, 6, 10);
        registerStockAlertWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "一号库"}});
        // The alerts keep to the operator's warehouses.
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", "01"}});
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "A"}, {"MName", "料A"}, {"HighStorage", 100},
                                                         {"safequan", 10}, {"NowStorage", 130}});
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "01"}, {"MNumber", "A"}, {"MArea", ""},
                                                        {"BatchNum", ""}, {"EndQuan", 130}, {"HighQuan", 100}});
        conn().insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", 1}, {"BillCode", "1201"}, {"WhCode", "01"},
                                                          {"BillDate", QDate(2023, 6, 11)}, {"BillNum", "R1"}});
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", 1}, {"InOutSubID", 1}, {"MNumber", "A"},
                                                         {"BatchNum", ""}, {"FactReceiptQuan", 130}});
    }
    void TearDown() override
    {
        for (const char *kind : {"KF_AlertSafe", "KF_AlertExceed", "KF_AlertMin", "KF_AlertTime", "KF_AlertDzjy",
                                 "KF_AlertWareage", "KF_AlertSafeQuery", "KF_AlertExceedQuery", "KF_AlertMinQuery",
                                 "KF_AlertTimeQuery", "KF_AlertDzjyQuery", "KF_AlertWareageQuery"})
            if (QWidget *w = registry_.existing(QString::fromLatin1(kind)))
                delete w;
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    template <class W> W *query(const char *kind, const std::function<void(QueryDialog &)> &conditions = {})
    {
        auto *w = registry_.instance<W>(QString::fromLatin1(kind));
        w->show();
        QueryDialog *d = w->queryDialog();
        d->fieldLayout(); // loaded, as its first showing loads it
        if (conditions)
            conditions(*d);
        w->runQuery(0);
        return w;
    }
    // A material B<n> stocked like A, past its limits, received a year ago,
    // and a batch of it that expires on 06-20.
    void stockPastItsLimits(int n)
    {
        const QString m = QStringLiteral("B%1").arg(n);
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", m}, {"HighStorage", 50},
                                                         {"lowstorage", 100}, {"safequan", 5}, {"NowStorage", 70}});
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "01"}, {"MNumber", m}, {"MArea", ""},
                                                        {"BatchNum", ""}, {"EndQuan", 70}, {"HighQuan", 50}});
        conn().insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", 10 + n}, {"BillCode", "1201"}, {"WhCode", "01"},
                                                          {"BillDate", QDate(2023, 6, 11)}, {"BillNum", m}});
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", 10 + n}, {"InOutSubID", 1}, {"MNumber", m},
                                                         {"BatchNum", ""}, {"FactReceiptQuan", 70}});
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", 10 + n}, {"InOutSubID", 2}, {"MNumber", m},
                                                         {"BatchNum", m}, {"FactReceiptQuan", 1},
                                                         {"InvalidDate", QDate(2024, 6, 20)}});
        conn().insertRow(QStringLiteral("KF_Batch"), {{"FatherTableNum", 10 + n}, {"SubTableNum", 2}, {"WhCode", "01"},
                                                      {"MNumber", m}, {"BatchNum", m}});
    }
    static QString cell(ListWindow &w, int row, const char16_t *key)
    {
        return w.CxbbGrid->TextMatrix(w.CxbbGrid->FixedRows() + row, w.gridLayout().ColOf(key));
    }
    static bool hidden(ListWindow &w, const char16_t *key) { return w.CxbbGrid->ColHidden(w.gridLayout().ColOf(key)); }

    // The whole result of an alert, held against the golden file of its name.
    void expectGolden(const char *kind, const std::function<void(QueryDialog &)> &conditions = {})
    {
        stockPastItsLimits(1);
        auto *w = query<ReportWindow>(kind, conditions);
        w->waitForResult();
        test::expectGoldenRows(*w->CxbbGrid,
                               QStringLiteral("warehouse/stock/golden/%1.txt").arg(QString::fromLatin1(kind)));
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

// An alert shows the stock of the moment its run began, whatever another
// workstation receives meanwhile, until the next query.
TEST_F(DbStockAlertWindows, AnAlertShowsOneResult)
{
    int saved = 0;
    const auto save = [&] { stockPastItsLimits(++saved); };
    const struct {
        const char *kind;
        std::function<void(QueryDialog &)> conditions;
    } cases[] = {
        {"KF_AlertSafe", {}},
        {"KF_AlertExceed", {}},
        {"KF_AlertMin", {}},
        {"KF_AlertTime",
         [](QueryDialog &d) {
             d.field(KF_AlertTimeQuery::Warehouse)->setValue(QStringLiteral("一号库"), QStringLiteral("01"));
         }},
        {"KF_AlertDzjy", [](QueryDialog &d) { static_cast<KF_AlertDzjyQuery &>(d).cmbquan()->setCurrentIndex(1); }},
        {"KF_AlertWareage", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.kind);
        auto *w = query<ReportWindow>(k.kind, k.conditions);
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.kind);
    }
}

TEST_F(DbStockAlertWindows, EachAlertFillsItsColumnsByKeyWithoutATotalsRow)
{
    auto *safe = query<KF_AlertSafe>("KF_AlertSafe");
    ASSERT_EQ(safe->CxbbGrid->Rows(), safe->CxbbGrid->FixedRows() + 1);
    EXPECT_EQ((QStringList{cell(*safe, 0, u"005"), cell(*safe, 0, u"006"), cell(*safe, 0, u"007")}),
              (QStringList{"10", "130", "120"}));

    auto *over = query<KF_AlertExceed>("KF_AlertExceed", [](QueryDialog &d) {
        d.field(KF_AlertLimitQuery::Warehouse)->setValue(QStringLiteral("一号库"), QStringLiteral("01"));
    });
    EXPECT_EQ(cell(*over, 0, u"007"), "30");
    EXPECT_FALSE(hidden(*over, u"008"));
    EXPECT_EQ(over->Lbl_Xslabel.value(0)->text(), "一号库");
    over->queryDialog()->field(KF_AlertLimitQuery::Warehouse)->clearValue();
    over->runQuery(0);
    EXPECT_TRUE(hidden(*over, u"008"));
    EXPECT_EQ(over->Lbl_Xslabel.value(0)->text(), "");

    auto *slow = query<KF_AlertDzjy>("KF_AlertDzjy", [](QueryDialog &d) {
        static_cast<KF_AlertDzjyQuery &>(d).cmbquan()->setCurrentIndex(1);
    });
    ASSERT_EQ(slow->CxbbGrid->Rows(), slow->CxbbGrid->FixedRows() + 1);
    EXPECT_EQ(cell(*slow, 0, u"012"), "呆滞");
    EXPECT_TRUE(hidden(*slow, u"005"));
    EXPECT_FALSE(hidden(*slow, u"006"));

    auto *age = query<KF_AlertWareage>("KF_AlertWareage");
    ASSERT_EQ(age->CxbbGrid->Rows(), age->CxbbGrid->FixedRows() + 1);
    EXPECT_EQ(cell(*age, 0, u"010"), "366");
    EXPECT_EQ(cell(*age, 0, u"009"), "130");
}

// The safety dialog's query type lists the three comparisons after 全部;
// the window's query keeps to the one chosen, and 全清 goes back to 全部.
TEST_F(DbStockAlertWindows, TheSafetyQueryTypeChoosesTheComparison)
{
    // A is above its safety stock; C at it, D below it, E has none (0).
    for (const auto &[code, safe, stock] : {std::tuple{"C", 20, 20}, std::tuple{"D", 50, 5}, std::tuple{"E", 0, 7}})
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", code}, {"MName", code}, {"safequan", safe},
                                                         {"NowStorage", stock}});
    auto *w = query<KF_AlertSafe>("KF_AlertSafe");
    auto *d = static_cast<KF_AlertSafeQuery *>(w->queryDialog());
    QComboBox *type = d->cmbtype();
    ASSERT_TRUE(type);
    QStringList items;
    for (int i = 0; i < type->count(); ++i)
        items << type->itemText(i);
    EXPECT_EQ(items, (QStringList{"全部", "结存数量=安全库存量", "结存数量>安全库存量", "结存数量<安全库存量"}));
    EXPECT_EQ(type->currentText(), "全部");

    const struct {
        int item;
        QStringList materials;
    } cases[] = {{0, {"A", "C", "D", "E"}}, {1, {"C"}}, {2, {"A", "E"}}, {3, {"D"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(items.value(c.item).toStdString());
        type->setCurrentIndex(c.item);
        w->runQuery(0);
        QStringList listed;
        for (int r = 0; r < w->CxbbGrid->Rows() - w->CxbbGrid->FixedRows(); ++r)
            listed << cell(*w, r, u"001");
        EXPECT_EQ(listed, c.materials);
    }
    QTest::mousePress(d->Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(type->currentText(), "全部");
}

// Each alert's whole result for materials A and B1, as it shows.
TEST_F(DbStockAlertWindows, SafetyStockGoldenRows) { expectGolden("KF_AlertSafe"); }

TEST_F(DbStockAlertWindows, OverstockGoldenRows) { expectGolden("KF_AlertExceed"); }

TEST_F(DbStockAlertWindows, MinimumStockGoldenRows) { expectGolden("KF_AlertMin"); }

TEST_F(DbStockAlertWindows, ShelfLifeGoldenRows)
{
    expectGolden("KF_AlertTime", [](QueryDialog &d) {
        d.field(KF_AlertTimeQuery::Warehouse)->setValue(QStringLiteral("一号库"), QStringLiteral("01"));
    });
}

TEST_F(DbStockAlertWindows, SlowMovingGoldenRows)
{
    expectGolden("KF_AlertDzjy", [](QueryDialog &d) { static_cast<KF_AlertDzjyQuery &>(d).cmbquan()->setCurrentIndex(1); });
}

TEST_F(DbStockAlertWindows, StockAgeGoldenRows) { expectGolden("KF_AlertWareage"); }
