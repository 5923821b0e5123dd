#include "warehouse/stock-in/StockInFixture.h"

#include "templates/CodeTableTestSupport.h"

#include "core/Session.h"
#include "warehouse/sell-out/SellOutList.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/stock/StockAlertDialogs.h"
#include "warehouse/stock-in/StockInList.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "warehouse/stock/StockQueryWindows.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/EntryField.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace ly;

namespace {

// The receipt fixture, its source documents open to the sources below.
class OperatorWarehouseDb : public StockInDbTest {
public:
    using SellOutDbTest::delivery;
    using StockInDbTest::notice;
};

// How each warehouse document of the template is filled from its source
// document, which names warehouse 01.
struct SellOutSource {
    using Window = KF_FrmSellOut;
    static QString number(OperatorWarehouseDb &t, Connection &c)
    {
        const long long id = t.delivery({{"M1", "3"}});
        return c.scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString();
    }
    static QString missing() { return QStringLiteral("发货单不存在、未审核或与出库单的红蓝字不符!"); }
};
struct StockInSource {
    using Window = KF_FrmStockIn;
    static QString number(OperatorWarehouseDb &t, Connection &) { return QStringLiteral("SL%1").arg(t.notice({{"M1", "10"}})); }
    static QString missing() { return QStringLiteral("收料通知单不存在、未审核或与入库单的红蓝字不符!"); }
};

} // namespace

// A warehouse document of the warehouse template, whose operator may use
// warehouse 02 only.
template <class Source>
class DbOperatorWarehouseField : public WarehouseWindowTest<OperatorWarehouseDb, typename Source::Window> {
protected:
    using Window = typename Source::Window;
    void SetUp() override
    {
        WarehouseWindowTest<OperatorWarehouseDb, Window>::SetUp();
        this->grantWarehouses({QStringLiteral("02")});
    }
    // Types the text into the warehouse field as the operator does and
    // leaves it (keyClicks knows no Chinese).
    bool typed(Window &w, const QString &text)
    {
        EntryField *f = w.LrText(w.warehouseField());
        f->setFocus();
        f->selectAll();
        f->insert(text);
        return w.CheckHeaderField(w.warehouseField());
    }
    long long documents() { return this->conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain")).toLongLong(); }
};

using WarehouseDocuments = ::testing::Types<SellOutSource, StockInSource>;
TYPED_TEST_SUITE(DbOperatorWarehouseField, WarehouseDocuments);

// Typed by code or by name, the warehouse is taken only among the
// operator's; another one is told as one that does not exist, and a save
// with it, typed or copied from the source document, writes nothing.
TYPED_TEST(DbOperatorWarehouseField, AWarehouseIsTakenOnlyAmongTheOperatorsOnLeavingAndOnSaving)
{
    auto &w = this->open({});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    auto &ui = *this->ui;
    const QString refusal = QStringLiteral("此仓库不存在!");
    struct Case {
        const char *typed;
        const char *taken; // "" when refused
    };
    const Case cases[] = {
        {"02", "02"}, {"01", ""}, {"成品库", ""}, {"09", ""}, {"备品库", "02"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.typed), taken = QString::fromUtf8(c.taken);
        const qsizetype before = ui.texts().size();
        if (taken.isEmpty())
            ui.answer(ResultOk);
        EXPECT_EQ(this->typed(w, text), !taken.isEmpty()) << c.typed;
        EXPECT_EQ(ui.texts().mid(before), taken.isEmpty() ? QStringList{refusal} : QStringList{}) << c.typed;
        if (!taken.isEmpty()) {
            EXPECT_EQ(w.warehouseCode(), taken) << c.typed;
            EXPECT_EQ(w.headerText(w.warehouseField()), QStringLiteral("备品库")) << c.typed;
        }
    }

    // A source document of warehouse 01 is none for him: typed by its
    // number, it is told as one that does not exist and fills nothing.
    const long long before = this->documents();
    w.setHeaderValue(w.sourceField(), TypeParam::number(*this, this->conn()));
    qsizetype told = ui.texts().size();
    ui.answer(ResultOk);
    w.FillFromSource();
    EXPECT_EQ(ui.texts().mid(told), QStringList{TypeParam::missing()});
    EXPECT_EQ(w.warehouseCode(), QStringLiteral("02"));
    EXPECT_EQ(w.entry->lineCount(), 0);

    // Typed over it and refused, the save refuses it as well.
    ui.answer(ResultOk);
    EXPECT_FALSE(this->typed(w, QStringLiteral("01")));
    told = ui.texts().size();
    ui.answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui.texts().mid(told), QStringList{refusal});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(this->documents(), before);
}

// The query dialogs with a warehouse condition, on an operator (T01) who may
// use warehouse 01 only: each takes the typed warehouse as the documents do.
class DbOperatorWarehouseQuery : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "一号库"}});
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "02"}, {"WhName", "二号库"}});
        conn().insertRow(QStringLiteral("gy_whlimit"), {{"czybm", "T01"}, {"whcode", "01"}});
    }
};

TEST_F(DbOperatorWarehouseQuery, EveryWarehouseConditionTakesOnlyTheOperatorsWarehouses)
{
    struct Dialog {
        const char *name;
        std::function<std::unique_ptr<QueryDialog>()> make;
        int field;
    };
    const Dialog dialogs[] = {
        {"stock query", [] { return std::make_unique<KF_FrmNowQuanCxtj_Out>(); }, KF_FrmNowQuanCxtj_Out::Warehouse},
        {"shelf-life alert", [] { return std::make_unique<KF_AlertTimeQuery>(); }, KF_AlertTimeQuery::Warehouse},
        {"sales issue list", [] { return std::make_unique<KF_FrmSellOutQuery>(); }, KF_FrmSellOutQuery::Warehouse},
        {"purchase receipt list", [] { return std::make_unique<KF_FrmStockInQuery>(); }, KF_FrmStockInQuery::Warehouse},
    };
    struct Case {
        const char *typed;
        bool taken;
    };
    const Case cases[] = {{"01", true}, {"一号库", true}, {"02", false}, {"二号库", false}, {"09", false}};
    for (const Dialog &d : dialogs) {
        const std::unique_ptr<QueryDialog> q = d.make();
        EntryField *f = q->field(d.field);
        ASSERT_NE(f, nullptr) << d.name;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.typed);
            f->setFocus();
            f->selectAll();
            f->insert(QString::fromUtf8(c.typed));
            if (!c.taken)
                ui().answer(ResultOk);
            EXPECT_EQ(q->CheckHeaderField(d.field), c.taken);
            EXPECT_EQ(newMessages(), c.taken ? QStringList{} : QStringList{QStringLiteral("此仓库不存在!")});
            if (c.taken) {
                EXPECT_EQ(f->text(), QStringLiteral("一号库"));
                EXPECT_EQ(f->tag(), QStringLiteral("01"));
            }
        }
    }
}
