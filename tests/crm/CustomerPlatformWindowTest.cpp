#include "templates/CodeTableTestSupport.h"

#include "core/BusinessClock.h"
#include "core/Rights.h"
#include "crm/Gy_CustomerPingTai.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QDialog>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ly;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

int dataRows(const Grid *g) { return g->Rows() - g->FixedRows(); }

// The row whose column `key` holds `text`, -1 when none.
int rowOf(const Grid *g, const GridLayout &layout, const char *key, const QString &text)
{
    const int col = layout.ColOf(QString::fromLatin1(key));
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        if (col >= 0 && g->TextMatrix(r, col).trimmed() == text)
            return r;
    return -1;
}

// The quotation window as the platform sees it: it records how it was
// opened and reports a change when told to.
struct QuotationScript {
    std::vector<DocumentOpen> opens;
    bool changed = false;
};
class FakeQuotation : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    explicit FakeQuotation(QuotationScript &script) : script_(script) {}
    void setWindowParams(const DocumentOpen &p) override { script_.opens.push_back(p); }
    DocumentResult windowResult() const override { return {script_.changed}; }

private:
    QuotationScript &script_;
};

} // namespace

// The platform on a small account: T01, a salesman, owns K_1 (two contacts,
// an event, an order) and KX1 (one contact); P1 has no salesman. Two
// quotation lines of today: KX1 asks for M_1, K_1 for MX1; only M_1 has a
// supplier quote and virtual stock. Today is the workstation's date; the
// login's business date, years before, moves none of the platform's days.
class DbCustomerPlatformWindow : public DbCodeTableTest {
protected:
    BusinessClock::Override clock_{QDate(2026, 3, 9)};

    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        const QDate today(2026, 3, 9);
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        // Layouts this account may lack: one key column each, enough to see rows.
        for (const char *code : {"Gy_CusDemand_jy", "Gy_CusDemand_xgxq", "Gy_CusDemand_bj", "Gy_CusDemand_kc"}) {
            if (conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_Grid WHERE Grid_Code = ?"), {code}).toInt() > 0)
                continue;
            owner().insertRow("Xt_Grid", {{"Grid_Code", code}, {"ColIndex", ""}, {"ColId", 0}, {"BeginCol", 1}, {"FixRows", 1},
                                          {"FixCols", 1}});
            owner().insertRow("Xt_Grid", {{"Grid_Code", code}, {"ColIndex", "001"}, {"ColId", 1}, {"ColTitle1", "A"}});
        }
        row("Gy_Department", {{"DeptCode", "1"}, {"DeptName", u("销售部")}});
        row("Gy_Person", {{"PersonCode", "T01"}, {"PersonName", u("测试员")}, {"DeptCode", "1"}});
        for (const auto &[code, person] : {std::pair{"K_1", "T01"}, std::pair{"KX1", "T01"}, std::pair{"P1", ""}})
            row("Gy_Customer", {{"CusCode", code}, {"CusName", QString::fromLatin1(code) + u("公司")},
                                {"PersonCode", person}, {"stopflag", 0}});
        long long contact = 10;
        for (const auto &[cus, name] : {std::pair{"K_1", "张三"}, std::pair{"K_1", "李四"}, std::pair{"KX1", "张三"}})
            row("Gy_linkman", {{"ID", contact++}, {"mokuai", 1}, {"mkcode", "Gy_Customer"}, {"linkmanCode", cus},
                               {"linkmanName1", u(name)}, {"linkmanName", u(name)}});
        row("Xs_Sjgz", {{"ShiJianId", 7000000000LL}, {"SJ_Date", today}, {"CusCode", "K_1"},
                        {"ShiJianNeiRong", u("拜访")}});
        for (const char *m : {"M_1", "MX1"})
            row("gy_material", {{"MNumber", m}, {"MName", QString::fromLatin1(m) + "-N"}});
        row("XS_OrderBillMain", {{"OrderBillMainId", 500}, {"OrderCode", "D500"}, {"OrderDate", today},
                                 {"CusCode", "K_1"}});
        row("XS_OrderBillSub", {{"OrderBillMainId", 500}, {"OrderBillSubId", 1}, {"WareCode", "M_1"}});
        for (const auto &[id, cus, ware] : {std::tuple{100, "KX1", "M_1"}, std::tuple{101, "K_1", "MX1"}}) {
            row("XS_QuotationMain", {{"QuotationMainId", id}, {"QuotationCode", QStringLiteral("Q%1").arg(id)},
                                     {"QuotationDate", today}, {"CusCode", cus}});
            row("XS_QuotationSub", {{"QuotationMainId", id}, {"QuotationSubId", 1}, {"WareCode", ware},
                                    {"Quantity", 10}, {"PrepareDate", QDate(1900, 1, 1)}});
        }
        row("Gy_Supplier", {{"SupplierCode", "G1"}, {"SupplierName", u("华强供应")}});
        row("Cg_AskPriceMain", {{"AskPriceMainID", 900}, {"AskPriceNum", "A900"}, {"AskPriceDate", today},
                                {"SupplierCode", "G1"}});
        row("Cg_AskPriceSub", {{"AskPriceMainID", 900}, {"AskPriceSubID", 1}, {"MNumber", "M_1"}});
        row("Kf_Xnikucun", {{"ID", 1}, {"Mname", "M_1-N"}, {"endquan", 5}});
    }

    void row(const char *table, const QVariantMap &values)
    {
        SCOPED_TRACE(table);
        try {
            conn().insertRow(QString::fromLatin1(table), values);
        } catch (const std::exception &e) {
            ADD_FAILURE() << table << ": " << e.what();
        }
    }

    std::unique_ptr<Gy_CustomerPingTai> openPlatform()
    {
        auto w = std::make_unique<Gy_CustomerPingTai>();
        w->show();
        EXPECT_TRUE(w->layoutsLoaded());
        return w;
    }
    // A click on the customer row of `code`.
    void clickCustomer(Gy_CustomerPingTai &w, const char *code)
    {
        const int r = rowOf(w.customerGrid(), w.masterLayout(Gy_CustomerPingTai::CustomerPage), "001",
                            QString::fromLatin1(code));
        ASSERT_GE(r, 0) << code;
        w.customerGrid()->setRow(r);
        w.selectMasterRow(Gy_CustomerPingTai::CustomerPage);
    }
    // A click on the quotation line of quotation `id`.
    void clickLine(Gy_CustomerPingTai &w, long long id)
    {
        const PaneRows &lines = w.quotationRows();
        for (int i = 0; i < lines.size(); ++i)
            if (lines.rows[i].id == id) {
                w.quotationGrid()->setRow(w.quotationGrid()->FixedRows() + i);
                w.chooseQuotationLine();
                return;
            }
        FAIL() << "no line of " << id;
    }
    Grid *pane(Gy_CustomerPingTai &w, int page, int detail) { return w.detailGrid(page, detail); }
};

// Opening: the customer side, the own customers listed, the quotation lines
// of the last month; no pane filled before the first click. A click on a
// customer refills its four panes; a click on a customer with nothing
// empties them again.
TEST_F(DbCustomerPlatformWindow, CustomerClickRefillsItsPanes)
{
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    EXPECT_EQ(w->windowTitle(), u("客户管理平台"));
    EXPECT_EQ(w->currentPage(), W::CustomerPage);
    EXPECT_EQ(w->findChild<QStackedWidget *>("WorkbenchToolbars")->currentWidget(), w->SzToolbar);
    EXPECT_EQ(w->lowerTabs(W::CustomerPage)->tabText(w->lowerTabs(W::CustomerPage)->currentIndex()), u("事件跟踪"));
    EXPECT_EQ(dataRows(w->customerGrid()), 2); // K_1 and KX1, not the public P1
    EXPECT_EQ(dataRows(w->quotationGrid()), 2);
    for (int d : {W::Contacts, W::Events, W::Orders, W::QuotesToday})
        EXPECT_EQ(dataRows(pane(*w, W::CustomerPage, d)), 0) << d;

    clickCustomer(*w, "K_1");
    EXPECT_EQ(w->customerKey(), "K_1");
    EXPECT_EQ(dataRows(w->contactsGrid()), 2);
    EXPECT_EQ(dataRows(w->eventsGrid()), 1);
    EXPECT_EQ(w->eventRows().rows.value(0).id, 7000000000LL); // 64-bit ids survive
    EXPECT_EQ(dataRows(pane(*w, W::CustomerPage, W::Orders)), 1);
    EXPECT_EQ(dataRows(pane(*w, W::CustomerPage, W::QuotesToday)), 1);
    const int height = w->dataRowHeight();
    if (height > 0) {
        EXPECT_EQ(w->contactsGrid()->RowHeight(w->contactsGrid()->FixedRows()), height);
    }

    // 公共 lists P1 alone; its click leaves K_1's rows nowhere.
    w->toolAction(W::CustomerPage, "dy")->trigger();
    ASSERT_EQ(dataRows(w->customerGrid()), 1);
    clickCustomer(*w, "P1");
    EXPECT_EQ(w->customerKey(), "P1");
    for (int d : {W::Contacts, W::Events, W::Orders, W::QuotesToday})
        EXPECT_EQ(dataRows(pane(*w, W::CustomerPage, d)), 0) << d;

    // The quotation side brings its own toolbar and lower tabs.
    w->setCurrentPage(W::QuotationPage);
    EXPECT_EQ(w->findChild<QStackedWidget *>("WorkbenchToolbars")->currentWidget(), w->XS_Toolbar);
    EXPECT_EQ(w->findChild<QStackedWidget *>("WorkbenchDetails")->currentWidget(), w->lowerTabs(W::QuotationPage));
}

// A quotation line sets both keys: the material panes follow its material,
// the customer panes its customer; the line is marked seen by the sales
// side. A line of a material without quotes or stock empties those panes.
TEST_F(DbCustomerPlatformWindow, QuotationLineSwitchesBothKeys)
{
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    clickCustomer(*w, "K_1");
    w->setCurrentPage(W::QuotationPage);

    clickLine(*w, 100);
    EXPECT_EQ(w->materialKey(), "M_1");
    EXPECT_EQ(w->customerKey(), "KX1");
    EXPECT_EQ(dataRows(pane(*w, W::QuotationPage, W::SupplierQuotesToday)), 1);
    EXPECT_EQ(dataRows(pane(*w, W::QuotationPage, W::StockVirtual)), 1);
    EXPECT_EQ(dataRows(w->contactsGrid()), 1);
    EXPECT_EQ(dataRows(w->eventsGrid()), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT xs_ck FROM XS_QuotationSub WHERE QuotationMainId = 100")).toInt(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COALESCE(cg_ck, 0) FROM XS_QuotationSub WHERE QuotationMainId = 100"))
                  .toInt(),
              0);

    clickLine(*w, 101);
    EXPECT_EQ(w->materialKey(), "MX1");
    EXPECT_EQ(w->customerKey(), "K_1");
    EXPECT_EQ(dataRows(pane(*w, W::QuotationPage, W::SupplierQuotesToday)), 0);
    EXPECT_EQ(dataRows(pane(*w, W::QuotationPage, W::StockVirtual)), 0);
    EXPECT_EQ(dataRows(w->contactsGrid()), 2);
    EXPECT_EQ(dataRows(w->eventsGrid()), 1);

    // The popup over the lines works on the customer grid's current row again.
    w->customerGrid()->setRow(rowOf(w->customerGrid(), w->masterLayout(W::CustomerPage), "001", "KX1"));
    w->ShowCustomerDetails();
    EXPECT_EQ(w->customerKey(), "KX1");
    EXPECT_EQ(dataRows(w->contactsGrid()), 1);
}

// Every action on a customer reads the current customer first: with none
// chosen it says so and does nothing else.
TEST_F(DbCustomerPlatformWindow, ActionsWithoutACurrentCustomer)
{
    grant({"Gy_Customer_Edit", "Gy_Customer_ShanChu", "Gy_Customer_Xj_L", "Gy_Customer_Edit_L",
           "Gy_Customer_ShanChu_L"});
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    newMessages();
    for (const char *name : {"XiuGaiKeHu", "ShanChuKeHu", "SheWeiSiYou"}) {
        SCOPED_TRACE(name);
        ui().answer(ResultOk);
        w->runPopupEntry(W::CustomerPage, QString::fromLatin1(name));
        EXPECT_EQ(newMessages(), QStringList{u("没有选择客户！")});
    }
    const struct {
        int detail;
        const char *name;
    } detailEntries[] = {{W::Contacts, "Tianjia"},   {W::Contacts, "xiugai"},    {W::Contacts, "shanchuL"},
                         {W::Contacts, "ChaKan_LianXiRen"}, {W::Events, "XinJian_Sj"}, {W::Events, "XiuGai_Sj"},
                         {W::Events, "ChaKan_Sj"},  {W::Events, "ShanChu_Sj"}};
    for (const auto &e : detailEntries) {
        SCOPED_TRACE(e.name);
        ui().answer(ResultOk);
        w->runDetailPopupEntry(W::CustomerPage, e.detail, QString::fromLatin1(e.name));
        EXPECT_EQ(newMessages(), QStringList{u("没有选择客户！")});
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer")).toInt(), 3);
}

// Deleting an event asks first; Cancel keeps it, OK deletes it and the pane
// is read again. A salesman who is not management is refused before that.
TEST_F(DbCustomerPlatformWindow, EventDeleteAsksFirst)
{
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    clickCustomer(*w, "K_1");
    w->eventsGrid()->setRow(w->eventsGrid()->FixedRows());
    newMessages();
    ui().answer(ResultOk);
    w->runDetailPopupEntry(W::CustomerPage, W::Events, "ShanChu_Sj");
    EXPECT_EQ(newMessages(), QStringList{u("你不是管理员,不能修改事件！")});

    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = ? WHERE czybm = 'T01'"), {u("管理层")});
    ui().answer(ResultCancel);
    w->runDetailPopupEntry(W::CustomerPage, W::Events, "ShanChu_Sj");
    EXPECT_EQ(newMessages(), QStringList{u("请确认是否删除当前记录?")});
    EXPECT_EQ(dataRows(w->eventsGrid()), 1);

    ui().answer(ResultOk);
    w->eventsGrid()->setRow(w->eventsGrid()->FixedRows());
    w->runDetailPopupEntry(W::CustomerPage, W::Events, "ShanChu_Sj");
    EXPECT_EQ(newMessages().value(0), u("请确认是否删除当前记录?"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_Sjgz")).toInt(), 0);
    EXPECT_EQ(dataRows(w->eventsGrid()), 0);
}

// Widths are stored under each column's key, so a column keeps its width
// wherever it was dragged.
TEST_F(DbCustomerPlatformWindow, ColumnWidthsSavedByKey)
{
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    Grid *g = w->contactsGrid();
    const GridLayout &layout = w->detailLayout(W::CustomerPage, W::Contacts);
    int col = 1;
    while (col < g->Cols() && layout.col(col).Texts.ColIndex.isEmpty())
        ++col;
    ASSERT_LT(col, g->Cols());
    const QString key = layout.col(col).Texts.ColIndex;
    g->setColWidth(col, 2345);
    newMessages();
    ui().answer(ResultOk);
    w->runDetailPopupEntry(W::CustomerPage, W::Contacts, "Bcgs3");
    EXPECT_EQ(newMessages(), QStringList{u("格式保存成功！")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = ?"),
                            {"Gy_Customer_Xl", key})
                  .toInt(),
              2345);
}

// The quotation side with the quotation window in place: its lines' rows,
// the window's openings, and the line of quotation `id` made current.
class DbCustomerPlatformQuotations : public DbCustomerPlatformWindow {
protected:
    void SetUp() override
    {
        DbCustomerPlatformWindow::SetUp();
        registry_.registerKind(QStringLiteral("Xs_Q_Quotation"), [this] { return new FakeQuotation(script_); });
        scope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        scope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        DbCustomerPlatformWindow::TearDown();
    }
    void quotation(long long id, const QDate &date, int lines = 1)
    {
        row("XS_QuotationMain", {{"QuotationMainId", id}, {"QuotationCode", QStringLiteral("Q%1").arg(id)},
                                 {"QuotationDate", date}, {"CusCode", "K_1"}});
        for (int i = 1; i <= lines; ++i)
            row("XS_QuotationSub", {{"QuotationMainId", id}, {"QuotationSubId", i}, {"WareCode", "M_1"}});
    }
    static QList<long long> lineIds(const Gy_CustomerPingTai &w)
    {
        QList<long long> out;
        for (const PaneRow &r : w.quotationRows().rows)
            out << r.id;
        return out;
    }
    static void onLineOf(Gy_CustomerPingTai &w, long long id)
    {
        w.setCurrentPage(Gy_CustomerPingTai::QuotationPage);
        const int i = int(lineIds(w).indexOf(id));
        ASSERT_GE(i, 0) << id;
        w.quotationGrid()->setRow(w.quotationGrid()->FixedRows() + i);
    }
    void answerTheWindow()
    {
        ui().onDialog([](QDialog &) { return int(QDialog::Accepted); });
    }

    QuotationScript script_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> scope_;
};

// 单据 and the double click open the line's quotation modally in mode "2"
// on the grid's condition, 新增 a new one in mode "1". A change brings the
// refresh question: OK lists the lines again, Cancel keeps them.
TEST_F(DbCustomerPlatformQuotations, TheQuotationWindowOpensModallyAndAChangeAsksToRefresh)
{
    grant({QStringLiteral("Xs_Q_QuotationListEdit")});
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    ASSERT_EQ(lineIds(*w), (QList<long long>{100, 101}));

    onLineOf(*w, 101);
    answerTheWindow();
    w->toolAction(W::QuotationPage, QStringLiteral("Bill"))->trigger();
    ASSERT_EQ(script_.opens.size(), 1u);
    EXPECT_EQ(script_.opens[0].Str_CallParam, OpenMode::FromList);
    EXPECT_EQ(script_.opens[0].Lng_OpenBillID, 101);
    EXPECT_EQ(script_.opens[0].Str_PassQueryCondi.sql,
              QStringLiteral(" WHERE a.QuotationDate >= ? AND a.QuotationDate <= ?"));
    EXPECT_EQ(script_.opens[0].Str_PassQueryCondi.args.size(), 2);
    EXPECT_EQ(ui().dialogs().size(), 1) << "shown modally";
    EXPECT_TRUE(newMessages().isEmpty()) << "nothing changed, nothing asked";

    // The navigation condition finds the lines the grid shows.
    const QueryCondition nav = script_.opens[0].Str_PassQueryCondi;
    EXPECT_EQ(conn().query(QStringLiteral("SELECT DISTINCT QuotationMainId FROM Xs_V_Quotation a") + nav.sql, nav.args)
                  .recordCount(),
              2);

    quotation(102, QDate(2026, 3, 9));
    script_.changed = true;
    onLineOf(*w, 100);
    answerTheWindow();
    ui().answer(ResultOk);
    emit w->quotationGrid()->DblClick();
    ASSERT_EQ(script_.opens.size(), 2u);
    EXPECT_EQ(script_.opens[1].Lng_OpenBillID, 100);
    EXPECT_EQ(newMessages(), QStringList{u("销售报价单发生变化,是否刷新销售报价单列表?")});
    EXPECT_EQ(lineIds(*w).size(), 3);

    quotation(103, QDate(2026, 3, 9));
    answerTheWindow();
    ui().answer(ResultCancel);
    w->toolAction(W::QuotationPage, QStringLiteral("xz"))->trigger();
    ASSERT_EQ(script_.opens.size(), 3u);
    EXPECT_EQ(script_.opens[2].Str_CallParam, OpenMode::New);
    EXPECT_EQ(newMessages(), QStringList{u("销售报价单发生变化,是否刷新销售报价单列表?")});
    EXPECT_EQ(lineIds(*w).size(), 3);
}

// 删除 checks the right, then the selection, asks, and only then refuses an
// audited quotation; a deleted quotation's rows all leave the grid without
// a new query.
TEST_F(DbCustomerPlatformQuotations, DeleteAsksBeforeTheAuditCheckAndDropsTheRows)
{
    row("XS_QuotationSub", {{"QuotationMainId", 100}, {"QuotationSubId", 2}, {"WareCode", "MX1"}});
    auto w = openPlatform();
    using W = Gy_CustomerPingTai;
    ASSERT_EQ(lineIds(*w), (QList<long long>{100, 100, 101}));
    QAction *del = w->toolAction(W::QuotationPage, QStringLiteral("sc"));
    newMessages();

    w->quotationGrid()->setRow(0); // the heading row: the right comes first
    ui().answer(ResultOk);
    del->trigger();
    EXPECT_EQ(newMessages(), QStringList{rightRefusedMessage()});
    grant({QStringLiteral("Xs_Q_QuotationListEdit")});
    del->trigger();
    EXPECT_TRUE(newMessages().isEmpty()) << "no line chosen";

    conn().execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = ? WHERE QuotationMainId = 100"), {u("张三")});
    onLineOf(*w, 100);
    ui().answer(ResultOk, 2);
    del->trigger();
    EXPECT_EQ(newMessages(), (QStringList{u("请确认是否删除当前销售报价单?"), u("该销售报价单已审核确认,不能删除!")}));
    EXPECT_EQ(ui().messages().last().icon, IconInformation);

    conn().execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = '' WHERE QuotationMainId = 100"));
    ui().answer(ResultCancel);
    del->trigger();
    EXPECT_EQ(newMessages(), QStringList{u("请确认是否删除当前销售报价单?")});
    EXPECT_EQ(lineIds(*w).size(), 3);

    quotation(102, QDate(2026, 3, 9)); // not listed until the next query
    ui().answer(ResultOk);
    del->trigger();
    EXPECT_EQ(newMessages(), QStringList{u("请确认是否删除当前销售报价单?")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationSub WHERE QuotationMainId = 100")).toInt(), 0);
    EXPECT_EQ(lineIds(*w), QList<long long>{101});
    EXPECT_EQ(dataRows(w->quotationGrid()), 1);
}
