#include "sales/orders/SalesOrderFixture.h"

#include "core/BusinessClock.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/platform/Gy_CusDemand.h"
#include "sales/platform/SalesPlatformQueries.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/ListWindow.h"
#include "support/ScriptedResponder.h"
#include "widgets/Grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ly;

// The platform of operator 002 (李丽, sales, not management) over one stock
// row of LM358DR (M001) and two virtual lines, with two supplier quotes of
// M001, one of today. Today is the workstation's date; the login books on a
// business date long before it, which the platform's day windows ignore.
class DbSalesPlatformWindow : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        SalesOrderDbTest::SetUp();
        Connection &c = conn();
        c.insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "1"}, {"DeptName", "销售部"}});
        c.execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName, DeptCode) VALUES ('002', '李丽', '1')"));
        // The salesperson's documents are of his own customer, as his lists show him.
        giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
        c.insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "深圳仓"}});
        c.insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "01"}, {"MArea", ""}, {"MNumber", "M001"},
                                                   {"BatchNum", "2301"}, {"EndQuan", "5"}});
        c.insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "01"}, {"MArea", ""}, {"MNumber", "M002"},
                                                   {"BatchNum", ""}, {"EndQuan", "0"}});
        c.insertRow(QStringLiteral("Kf_Xnikucun"), {{"ID", 1}, {"Mname", "LM358DR"}, {"pinpai", "ON"},
                                                    {"whname", "香港"}, {"endquan", "100"}});
        c.insertRow(QStringLiteral("Kf_Xnikucun"), {{"ID", 2}, {"Mname", "TL431"}, {"whname", "香港"}});
        c.insertRow(QStringLiteral("Cg_BaojiaBill"), {{"BaojiaID", 1}, {"AskPriceMainID", 0}, {"MNumber", "M001"},
                                                      {"SupplierCode", "S001"}, {"BaojiaDate", today},
                                                      {"Price", "1.2"}});
        c.insertRow(QStringLiteral("Cg_BaojiaBill"), {{"BaojiaID", 2}, {"AskPriceMainID", 0}, {"MNumber", "M001"},
                                                      {"SupplierCode", "S001"}, {"BaojiaDate", today.addDays(-30)},
                                                      {"Price", "1.1"}});

        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("002");
        session_.ctx.Str_OperatorName = QStringLiteral("李丽");
        session_.ctx.Dat_BusinessDate = businessDate;
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        responder_ = std::make_unique<ScriptedResponder>();
    }
    void TearDown() override
    {
        responder_.reset();
        registryScope_.reset();
        sessionScope_.reset();
        session_.env.DataConnect().close();
        SalesOrderDbTest::TearDown();
    }

    QStringList column(Gy_CusDemand &w, Grid *g, const GridLayout &l, const char16_t *key)
    {
        Q_UNUSED(w);
        QStringList out;
        const int col = l.ColOf(key);
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    }
    QStringList listColumn(Gy_CusDemand &w, const char16_t *key)
    {
        return column(w, w.CxbbGrid, w.masterLayout(0), key);
    }
    QStringList detailColumn(Gy_CusDemand &w, int detail, const char16_t *key)
    {
        return column(w, w.detailGrid(0, detail), w.detailLayout(0, detail), key);
    }

    const QDate today{2026, 12, 28};
    const QDate businessDate{2024, 4, 15};
    const BusinessClock::Override clock_{today};
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<ScriptedResponder> responder_;
};

// The first list is the positive local stock alone; 刷新 adds the virtual
// lines after it; 实际库存 drops them again until the next 刷新.
TEST_F(DbSalesPlatformWindow, LocalStockFirstThenBothKinds)
{
    Gy_CusDemand w;
    w.show();
    EXPECT_EQ(w.mode(), PlatformMode::Sales);
    EXPECT_EQ(listColumn(w, u"001"), QStringList({"LM358DR"}));
    EXPECT_EQ(listColumn(w, u"002"), QStringList({"TI"}));   // the local row's packing
    EXPECT_EQ(listColumn(w, u"004"), QStringList({"SOP8"})); // and its model column
    EXPECT_EQ(listColumn(w, u"008"), QStringList({"5"}));
    EXPECT_EQ(listColumn(w, u"014"), QStringList({"实"}));
    w.RefreshStockList();
    EXPECT_EQ(listColumn(w, u"001"), QStringList({"LM358DR", "LM358DR", "TL431"}));
    EXPECT_EQ(listColumn(w, u"002"), QStringList({"TI", "ON", ""})); // the virtual line's brand
    EXPECT_EQ(listColumn(w, u"014"), QStringList({"实", "虚", "虚"}));
    w.ActualStock();
    EXPECT_EQ(listColumn(w, u"014"), QStringList({"实"}));
    w.RefreshStockList();
    EXPECT_EQ(listColumn(w, u"014"), QStringList({"实", "虚", "虚"}));
}

// Choosing the local row: its model becomes current, the supplier quotes
// of its material code and the operator's own quotations are split by the
// workstation's today (one on the business date is one of the long past),
// the supplier masked for this operator; the virtual stock tab follows the
// row's model.
TEST_F(DbSalesPlatformWindow, ChoosingARowFillsTheTabs)
{
    for (const auto &[id, day] : {std::pair{1, today}, std::pair{2, today.addDays(-3)}, std::pair{3, businessDate}}) {
        conn().insertRow(QStringLiteral("XS_QuotationMain"), {{"QuotationMainId", id},
                                                              {"QuotationCode", QStringLiteral("BJ%1").arg(id)},
                                                              {"QuotationDate", day}, {"PersonCode", "002"}});
        conn().insertRow(QStringLiteral("XS_QuotationSub"),
                         {{"QuotationMainId", id}, {"QuotationSubId", 1}, {"WareCode", "M001"}});
    }
    conn().insertRow(QStringLiteral("Cg_BaojiaBill"), {{"BaojiaID", 3}, {"AskPriceMainID", 0}, {"MNumber", "M001"},
                                                      {"SupplierCode", "S001"}, {"BaojiaDate", businessDate},
                                                      {"Price", "0.9"}});
    Gy_CusDemand w;
    w.show();
    w.RefreshStockList();
    w.CxbbGrid->setRow(1);
    w.SelectPlatformRow();
    EXPECT_EQ(w.Str_CurModel, "LM358DR");
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::QuotesToday, u"001"), QStringList({"***"}));
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::QuotesToday, u"008"), QStringList({"1.2"}));
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::QuotesBefore, u"008"), QStringList({"1.1", "0.9"}));
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::OwnToday, u"002"), QStringList({"BJ1"}));
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::OwnRecent, u"002"), QStringList({"BJ2"}));
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::VirtualStock, u"002"), QStringList({"ON"}));
    EXPECT_EQ(w.detailGrid(0, Gy_CusDemand::PurchaseLines)->Rows(), w.detailGrid(0, Gy_CusDemand::PurchaseLines)->FixedRows());

    // Management sees the supplier.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = '002'"));
    w.SelectPlatformRow();
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::QuotesToday, u"001"), QStringList({"艾睿电子"}));
}

// The model search refuses a blank model and keeps the list; a found model
// lists both kinds of rows.
TEST_F(DbSalesPlatformWindow, ModelSearch)
{
    Gy_CusDemand w;
    w.show();
    w.RefreshStockList();
    w.Text1->setText(QStringLiteral("  "));
    responder_->answer(ResultOk);
    w.ModelSearch();
    ASSERT_EQ(responder_->texts(), QStringList({"请输入型号！"}));
    EXPECT_EQ(listColumn(w, u"001").size(), 3);
    w.Text1->setText(QStringLiteral("358"));
    w.Combo1->setCurrentText(QStringLiteral("80"));
    w.ModelSearch();
    EXPECT_EQ(listColumn(w, u"014"), QStringList({"实", "虚"}));
    EXPECT_FALSE(w.Combo1->isEditable());
}

// A poll with one unseen order blinks the order prompt with its count; no
// demand of the last eight days reads steadily, also with one quoted on the
// login's business date; the audit prompt stays hidden for others than "000".
TEST_F(DbSalesPlatformWindow, PollShowsTheCounts)
{
    const long long id = saveNew();
    conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{"OrderBillMainId", id}}, {{"PersonCode", "002"}});
    conn().insertRow(QStringLiteral("XS_QuotationMain"), {{"QuotationMainId", 1}, {"QuotationCode", "BJ1"},
                                                          {"QuotationDate", businessDate}, {"PersonCode", "002"}});
    conn().insertRow(QStringLiteral("XS_QuotationSub"), {{"QuotationMainId", 1}, {"QuotationSubId", 1},
                                                         {"WareCode", "M001"}, {"youbaojia", 1}});
    Gy_CusDemand w;
    w.show();
    EXPECT_EQ(w.TsLabelDj1->text(), "新订单提示");
    w.pollNow();
    EXPECT_EQ(w.TsLabelDj1->text(), "李丽,你好!你有1个订单！");
    EXPECT_TRUE(w.TsLabelDj1->isHidden());
    EXPECT_EQ(w.TsLabelDj->text(), "你没有客户需求！");
    EXPECT_FALSE(w.TsLabelDj->isHidden());
    EXPECT_TRUE(w.TsLabelDj2->isHidden());
    const QueryCondition counted =
        SalesPlatformQueries::orderCondition({QStringLiteral("002"), QStringLiteral("李丽"), QStringLiteral("1")});
    EXPECT_EQ(w.Str_OrderCondi.sql, QStringLiteral(" WHERE ") + counted.sql);
    EXPECT_EQ(w.Str_OrderCondi.args, counted.args);
    w.pollNow();
    EXPECT_FALSE(w.TsLabelDj1->isHidden());
    EXPECT_TRUE(responder_->texts().isEmpty());
}

namespace {
// Stands for a list the platform opens: keeps the condition it was given.
class FakeList : public QWidget, public ParameterizedWindow<ListWindowParams> {
public:
    std::optional<QueryCondition> ready;
    void setWindowParams(const ListWindowParams &p) override { ready = p.readyCondition; }
};
} // namespace

// A click on the order prompt closes the platform and hands the order list
// the condition it counted with; with nothing counted it does nothing. The
// demand prompt hands the quotation list the counted lines' condition.
TEST_F(DbSalesPlatformWindow, PromptClicksOpenTheCountedRows)
{
    registry_.registerKind(QStringLiteral("Xs_O_OrderList"), [] { return new FakeList; });
    registry_.registerKind(QStringLiteral("Xs_Q_QuotationList"), [] { return new FakeList; });
    conn().insertRow(QStringLiteral("XS_QuotationMain"), {{"QuotationMainId", 1}, {"QuotationCode", "BJ1"},
                                                          {"QuotationDate", today}, {"PersonCode", "002"}});
    conn().insertRow(QStringLiteral("XS_QuotationSub"), {{"QuotationMainId", 1}, {"QuotationSubId", 1},
                                                         {"WareCode", "M001"}, {"youbaojia", 1}});
    Gy_CusDemand w;
    w.show();
    w.pollNow();
    EXPECT_EQ(w.TsLabelDj->text(), "你有1个客户需求！");
    w.OpenOrderPrompt(false); // no orders counted
    EXPECT_FALSE(w.isHidden());
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_O_OrderList")), nullptr);

    w.DemandPromptClicked();
    auto *quotations = registry_.existing<FakeList>(QStringLiteral("Xs_Q_QuotationList"));
    ASSERT_NE(quotations, nullptr);
    ASSERT_TRUE(quotations->ready.has_value());
    EXPECT_EQ(quotations->ready->sql, w.Str_DemandCondi.sql);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_V_Quotation a") + quotations->ready->sql,
                            quotations->ready->args)
                  .toInt(),
              1);

    const long long id = saveNew();
    conn().updateRow(QStringLiteral("XS_OrderBillMain"), {{"OrderBillMainId", id}}, {{"PersonCode", "002"}});
    w.pollNow();
    w.OpenOrderPrompt(false);
    EXPECT_TRUE(w.isHidden());
    auto *orders = registry_.existing<FakeList>(QStringLiteral("Xs_O_OrderList"));
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(orders->ready.has_value());
    EXPECT_EQ(orders->ready->args, w.Str_OrderCondi.args);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(DISTINCT OrderBillMainId) FROM Xs_V_OrderBill a") +
                                orders->ready->sql,
                            orders->ready->args)
                  .toInt(),
              1);
    for (const QString &kind : registry_.liveKinds())
        registry_.release(kind);
}

// The model search refills the virtual stock tab for the row chosen before
// the list changes; closing the platform closes the virtual stock window.
TEST_F(DbSalesPlatformWindow, SearchKeepsTheChosenRowsVirtualStockAndCloseTakesItsWindow)
{
    registry_.registerKind(QStringLiteral("KF_FrmNowQuan_Out"), [] { return new QWidget; });
    Gy_CusDemand w;
    w.show();
    w.RefreshStockList();
    w.CxbbGrid->setRow(3); // the virtual TL431 line
    conn().insertRow(QStringLiteral("Kf_Xnikucun"), {{"ID", 3}, {"Mname", "TL431"}, {"pinpai", "TI"}, {"whname", "深圳"}});
    w.Text1->setText(QStringLiteral("LM358DR"));
    w.Combo1->setCurrentText(QStringLiteral("100"));
    w.ModelSearch();
    EXPECT_EQ(detailColumn(w, Gy_CusDemand::VirtualStock, u"002"), QStringList({"", "TI"}));
    EXPECT_EQ(listColumn(w, u"001"), QStringList({"LM358DR", "LM358DR"}));

    QWidget *stockWindow = openWindow(WindowKind<>{"KF_FrmNowQuan_Out"});
    ASSERT_TRUE(stockWindow->isVisible());
    w.close();
    EXPECT_FALSE(stockWindow->isVisible());
    registry_.release(QStringLiteral("KF_FrmNowQuan_Out"));
}

// 保存格式 in the stock list's popup stores the list's widths under their
// keys and says so in the platform's words, titled 系统提示.
TEST_F(DbSalesPlatformWindow, SaveFormatStoresTheWidthsAndSaysSo)
{
    Gy_CusDemand w;
    w.show();
    w.CxbbGrid->setColWidth(w.masterLayout(0).ColOf(u"004"), 2345);
    responder_->answer(ResultOk);
    w.runPopupEntry(0, QStringLiteral("bcgs1"));
    EXPECT_EQ(responder_->texts(), QStringList{QStringLiteral("格式保存成功！")});
    EXPECT_EQ(responder_->messages().value(0).title, QStringLiteral("系统提示"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'Gy_CusDemand_kc' "
                                           "AND ColIndex = '004'"))
                  .toInt(),
              2345);
}

// With a layout that opens column 023 of the list, storing a changed 023
// stamps its row: 022 the operator, 024 the workstation's date and time (not
// the business date); emptying it empties both. The other rows keep theirs.
TEST_F(DbSalesPlatformWindow, StoringColumn023StampsItsRow)
{
    for (const auto &[key, id, edit] : {std::tuple{"022", 16, 0}, std::tuple{"023", 17, 1}, std::tuple{"024", 18, 0}})
        owner().insertRow(QStringLiteral("Xt_Grid"), {{"Grid_Code", "Gy_CusDemand_kc"}, {"ColIndex", key},
                                                     {"ColId", id}, {"ColTitle1", key}, {"ColWidth", 1000},
                                                     {"DefaultColWidth", 1000}, {"Edit_Flag", edit}});
    const BusinessClock::Override now(QDateTime(today, QTime(9, 41, 5)));
    Gy_CusDemand w;
    w.show();
    w.RefreshStockList();
    EntryGrid &e = *w.cellEditor();
    const int col = w.masterLayout(0).ColOf(u"023");
    ASSERT_GE(col, 0);
    const auto store = [&](const QString &text) {
        e.selectQuietly(1, col);
        e.ShowCellEditor();
        ASSERT_FALSE(e.Ydtext->isHidden());
        e.Ydtext->setText(text);
        QTest::keyClick(e.Ydtext, Qt::Key_Return); // on to the next row's 023
        EXPECT_EQ(w.CxbbGrid->Row(), 2);
    };
    store(QStringLiteral(" 王强 "));
    EXPECT_EQ(listColumn(w, u"023"), QStringList({"王强", "", ""}));
    EXPECT_EQ(listColumn(w, u"022"), QStringList({"李丽", "", ""}));
    EXPECT_EQ(listColumn(w, u"024"), QStringList({"2026-12-28 09:41:05", "", ""}));
    store(QStringLiteral("  "));
    EXPECT_EQ(listColumn(w, u"022"), QStringList({"", "", ""}));
    EXPECT_EQ(listColumn(w, u"024"), QStringList({"", "", ""}));
    EXPECT_TRUE(responder_->messages().isEmpty());
}
