// The record panels of the code tables, the payment terms, the customer and
// supplier files and the material file meet a read that fails as 修改 or 下张
// opens a row: the panel was being opened on row B while it held row A.
#include "BaseWindowFixture.h"
#include "templates/FailingRead.h"

#include "basedata/BaseDataPanels.h"
#include "basedata/CarrierPayconWindows.h"
#include "basedata/Gy_InOutClass.h"
#include "basedata/Gy_Material.h"

#include <QTabWidget>

#include <functional>
#include <vector>

using namespace ly;

namespace {

// A window opened on its list, with what the test needs of it.
struct Panel {
    std::unique_ptr<RecordPanelWindow> window;
    std::function<int(const QString &code)> rowOf; // the list's row of a code, -1 when none
    QPushButton *next = nullptr;                   // 下张; nullptr where the panel has none
};

// One read that opening row B makes.
struct Read {
    const char *what;
    const char *fragment;
    const char *value; // bound by the statement; nullptr: B's code
};

struct PanelCase {
    const char *what;
    std::function<Panel()> open;
    const char *table, *codeColumn, *nameColumn; // where another workstation renames A
    const char *a, *b;
    std::vector<Read> reads;
    bool navigates = false; // the panel has 下张
};

void PrintTo(const PanelCase &c, std::ostream *os)
{
    *os << c.what;
}

template <class W> Panel codeTable(std::unique_ptr<W> w)
{
    W *raw = w.get();
    Panel p;
    p.rowOf = [raw](const QString &code) { return raw->findCodeRow(code); };
    if constexpr (std::is_base_of_v<PartnerFileWindow, W>) {
        DbCodeTableTest::press(*raw, "sx");
        p.next = raw->navigator->Command3;
    }
    p.window = std::move(w);
    return p;
}

template <class W> std::unique_ptr<W> shown()
{
    auto w = std::make_unique<W>();
    w->show();
    EXPECT_TRUE(w->isLoaded());
    return w;
}

Panel materialFile()
{
    auto w = shown<Gy_Material>();
    w->LoadRecords();
    Gy_Material *raw = w.get();
    Panel p;
    p.rowOf = [raw](const QString &code) {
        const int col = raw->gridLayout().ColOf(u"001");
        return col < 0 ? -1 : raw->CzxsGrid->FindRow(code, -1, col);
    };
    p.next = raw->Command3;
    p.window = std::move(w);
    return p;
}

const std::vector<PanelCase> &panelCases()
{
    static const std::vector<PanelCase> cases = {
        {"receive/issue categories", [] { return codeTable(shown<Gy_InOutClass>()); }, "Gy_InOutClass",
         "InOutClassCode", "InOutClassName", "01", "02",
         {{"the row", "FROM Gy_InOutClass", nullptr}, {"its in-use test", "DELETE FROM Gy_InOutClass", nullptr}}},
        {"payment terms", [] { return codeTable(shown<Gy_PayCon>()); }, "Gy_Paycon", "PayCode", "PayName", "01", "02",
         {{"the row", "FROM Gy_Paycon", nullptr}, {"its in-use test", "DELETE FROM Gy_Paycon", nullptr}}},
        {"customer file", [] { return codeTable(shown<Gy_Customer>()); }, "Gy_Customer", "CusCode", "CusName", "C1",
         "C2",
         {{"the customer", "FROM Gy_V_Customer", nullptr},
          {"the operator's standing", "AS Management FROM Gy_Czygl", "T01"}},
         true},
        {"supplier file", [] { return codeTable(shown<Gy_Supplier>()); }, "Gy_Supplier", "SupplierCode",
         "SupplierName", "S1", "S2", {{"the supplier", "FROM Gy_V_Supplier", nullptr}}, true},
        {"material file", materialFile, "gy_material", "MNumber", "MName", "M1", "M2",
         {{"the material", "FROM Gy_V_material", nullptr}, {"its in-use test", "DELETE FROM gy_material", nullptr}},
         true},
    };
    return cases;
}

} // namespace

class DbFailedPanelReads : public DbBaseWindowTest, public ::testing::WithParamInterface<PanelCase> {
protected:
    void SetUp() override
    {
        DbBaseWindowTest::SetUp();
        registerMaterialWindows(registry_);
        grant({QStringLiteral("Gy_InOutClass_Edit"), QStringLiteral("Gy_Paycon_Edit"),
               QStringLiteral("Gy_Customer_Edit"), QStringLiteral("Gy_Supplier_Edit"),
               QStringLiteral("Gy_material_Edit")});
        // A salesperson: his standing keeps the salesperson of his customers.
        makeManagement(false);
        const auto two = [this](const char *table, const char *code, const char *name,
                                const std::pair<const char *, const char *> (&rows)[2], QVariantMap more = {}) {
            for (const auto &[c, n] : rows) {
                QVariantMap row = more;
                row.insert(QString::fromLatin1(code), QString::fromUtf8(c));
                row.insert(QString::fromLatin1(name), QString::fromUtf8(n));
                conn().insertRow(QString::fromLatin1(table), row);
            }
        };
        two("Gy_InOutClass", "InOutClassCode", "InOutClassName", {{"01", "采购入库"}, {"02", "销售出库"}},
            {{"inoutflag", 1}});
        two("Gy_Paycon", "PayCode", "PayName", {{"01", "月结"}, {"02", "现结"}});
        two("Gy_Customer", "CusCode", "CusName", {{"C1", "甲电子"}, {"C2", "乙电子"}}, {{"PersonCode", "T01"}});
        two("Gy_Supplier", "SupplierCode", "SupplierName", {{"S1", "丙公司"}, {"S2", "丁公司"}});
        two("gy_material", "MNumber", "MName", {{"M1", "电阻"}, {"M2", "电容"}});
    }

    QString nameOnFile(const PanelCase &c, const char *code)
    {
        return valueOf(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(QString::fromLatin1(c.nameColumn), QString::fromLatin1(c.table),
                                QString::fromLatin1(c.codeColumn)),
                       {QString::fromLatin1(code)});
    }
    static void rename(ly::Connection &on, const PanelCase &c, const char *code, const QString &name)
    {
        on.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                       .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.nameColumn),
                            QString::fromLatin1(c.codeColumn)),
                   {name, QString::fromLatin1(code)});
    }
    static void pressKey(RecordPanelWindow &w, const char *key)
    {
        QAction *a = w.toolButton(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }

    // After the failed read: the panel as it was, not editing, the list on
    // `stayedOn`; another workstation renames A; typing and 保存 here write
    // nothing; the next 修改 opens the row the list stands on as it is on
    // file.
    void expectNothingToWriteOver(const PanelCase &c, Panel &p, FailingRead &fail, const QString &shownBefore,
                                  const char *stayedOn)
    {
        RecordPanelWindow &w = *p.window;
        EXPECT_TRUE(fail.fired());
        EXPECT_EQ(newMessages(), QStringList{fail.told()});
        EXPECT_EQ(w.EditState, RecordPanelWindow::Browse);
        EXPECT_EQ(w.StTab->currentIndex(), 0);
        EXPECT_FALSE(w.Frame1->isEnabled());
        EXPECT_EQ(w.CzxsGrid->Row(), p.rowOf(QString::fromLatin1(stayedOn)));
        EXPECT_EQ(w.LrText[1]->text(), shownBefore);

        const QString original = nameOnFile(c, c.b);
        rename(*openSecond(), c, c.a, QStringLiteral("他人改名"));
        type(w.LrText[1], QStringLiteral("误写"));
        QTest::mouseClick(w.BcCommand, Qt::LeftButton);
        EXPECT_TRUE(newMessages().isEmpty());
        EXPECT_EQ(nameOnFile(c, c.a), QStringLiteral("他人改名"));
        EXPECT_EQ(nameOnFile(c, c.b), original);

        pressKey(w, "xg");
        EXPECT_EQ(w.EditState, RecordPanelWindow::Edit);
        EXPECT_EQ(w.LrText[1]->text(), nameOnFile(c, stayedOn));
        EXPECT_TRUE(newMessages().isEmpty());
    }
};

// 修改 on B, the panel holding A from an earlier 修改; then 下张 from A to B
// where the panel has it: each read that opening B makes fails in turn.
TEST_P(DbFailedPanelReads, APanelWhoseReadFailsIsLeftAsItWasAndWritesNothing)
{
    const PanelCase &c = GetParam();
    FailingRead fail(Session::current().DataConnect(), isPostgres() ? openSecond() : nullptr);
    for (const Read &r : c.reads) {
        const QVariant value = QString::fromLatin1(r.value ? r.value : c.b);
        {
            SCOPED_TRACE(std::string("修改, ") + r.what);
            rename(conn(), c, c.a, QStringLiteral("原名"));
            Panel p = c.open();
            RecordPanelWindow &w = *p.window;
            ASSERT_GE(p.rowOf(QString::fromLatin1(c.a)), 0);
            w.CzxsGrid->setRow(p.rowOf(QString::fromLatin1(c.a)));
            pressKey(w, "xg");
            ASSERT_EQ(w.EditState, RecordPanelWindow::Edit);
            const QString shownBefore = w.LrText[1]->text();
            QTest::mouseClick(w.QxCommand, Qt::LeftButton);
            w.CzxsGrid->setRow(p.rowOf(QString::fromLatin1(c.b)));
            fail.arm(QString::fromLatin1(r.fragment), value);
            ui().answer(ResultOk);
            pressKey(w, "xg");
            expectNothingToWriteOver(c, p, fail, shownBefore, c.b);
        }
        if (!c.navigates)
            continue;
        {
            SCOPED_TRACE(std::string("下张, ") + r.what);
            rename(conn(), c, c.a, QStringLiteral("原名"));
            Panel p = c.open();
            RecordPanelWindow &w = *p.window;
            w.CzxsGrid->setRow(p.rowOf(QString::fromLatin1(c.a)));
            pressKey(w, "xg");
            ASSERT_EQ(w.EditState, RecordPanelWindow::Edit);
            const QString shownBefore = w.LrText[1]->text();
            ASSERT_TRUE(p.next->isEnabled());
            fail.arm(QString::fromLatin1(r.fragment), value);
            ui().answer(ResultOk);
            QTest::mouseClick(p.next, Qt::LeftButton);
            expectNothingToWriteOver(c, p, fail, shownBefore, c.a);
        }
    }
}

namespace {
std::string panelName(const ::testing::TestParamInfo<PanelCase> &info)
{
    static const char *const names[] = {"InOutClass", "PayCon", "Customer", "Supplier", "Material"};
    return names[info.index];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Panels, DbFailedPanelReads, ::testing::ValuesIn(panelCases()), panelName);
