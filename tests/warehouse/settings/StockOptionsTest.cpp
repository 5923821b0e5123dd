#include "warehouse/settings/StockOptionsStore.h"
#include "warehouse/settings/StockPeriodWindows.h"

#include "core/AccountOptions.h"
#include "db/DbError.h"
#include "db/Procedures.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/posting/StockProcedures.h"
#include "widgets/Grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// Boxes as a string of 0/1 in box order, e.g. "01100000".
StockOptionFlags flags(const char *bits)
{
    StockOptionFlags f{};
    for (int i = 0; i < kStockOptionBoxes; ++i)
        f[size_t(i)] = bits[i] == '1';
    return f;
}
std::string bits(const StockOptionFlags &f)
{
    std::string out;
    for (bool b : f)
        out += b ? '1' : '0';
    return out;
}

} // namespace

// The dependency rule alone: shelf life follows batches, the warehouse's own
// limits follow the high/low alarm; a locked set disables every box.
TEST(StockOptionRules, DependentBoxesFollowTheirMasters)
{
    struct Case {
        const char *ticked, *readOnly, *shownTicked, *shownEnabled;
    } cases[] = {
        {"00000000", "0", "00000000", "11011110"}, // both dependants start disabled
        {"01100100", "0", "01100100", "11111111"},
        {"00100001", "0", "00000000", "11011110"}, // a stored dependant without its master shows unticked
        {"01000100", "0", "01000100", "11111111"}, // ticking the master enables, never ticks
        {"11111111", "1", "11111111", "00000000"}, // initialised: values stay, nothing editable
        {"00100001", "1", "00000000", "00000000"},
    };
    for (const Case &c : cases) {
        const StockOptionBoxStates st = applyStockOptionDependencies(flags(c.ticked), c.readOnly[0] == '1');
        EXPECT_EQ(bits(st.ticked), c.shownTicked) << c.ticked;
        EXPECT_EQ(bits(st.enabled), c.shownEnabled) << c.ticked;
    }
}

class DbStockOptions : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        registerWarehouseProcedures();
    }
    void setValue(const QString &code, const QString &value)
    {
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE SystemCode = 'KF' "
                                      "AND ItemCode = ?"),
                       {value, code});
    }
    void initialised() { setValue(QStringLiteral("KFInit"), QStringLiteral("1")); }
    void drop(const QStringList &codes)
    {
        for (const QString &c : codes)
            conn().execute(QStringLiteral("DELETE FROM Gy_AccInformation WHERE SystemCode = 'KF' AND ItemCode = ?"),
                           {c});
    }
    // The stored values in box order ('-' for a missing row).
    std::string stored()
    {
        std::string out;
        for (const StockOptionBox &b : stockOptionBoxes()) {
            const QVariant v = conn().scalar(
                QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'KF' AND ItemCode = ?"),
                {b.itemCode});
            out += v.isNull() ? std::string("-") : s(v.toString().trimmed());
        }
        return out;
    }
    StockOptionsStore store() { return StockOptionsStore(conn()); }
};

// Every box reads and writes the row of its own item code, whatever order
// the rows' DataType numbers give (the installed rows number KF_Exceed
// before KF_Forbid, the boxes show 盘点冻结出入库 before 超限额领料); a value
// that is empty or no number reads unticked; the saved pair is consistent.
TEST_F(DbStockOptions, BoxesReadAndWriteTheRowsOfTheirItemCodes)
{
    setValue(QStringLiteral("KF_Forbid"), QStringLiteral("1"));
    setValue(QStringLiteral("KF_Batch"), QStringLiteral("1"));
    setValue(QStringLiteral("KF_Alart"), QStringLiteral("abc"));
    setValue(QStringLiteral("KF_Area"), QString());
    StockOptionsView v = store().load();
    EXPECT_EQ(bits(v.ticked), "01010000");
    EXPECT_EQ(bits(v.present), "11111111");
    EXPECT_FALSE(v.readOnly);

    EXPECT_TRUE(store().save(flags("10101111")).missingCodes.isEmpty()); // shelf life without batches drops
    EXPECT_EQ(stored(), "10001111");
    EXPECT_EQ(bits(store().load().ticked), "10001111");

    // The running program reads the same rows by the same codes.
    AccountSetParams p;
    LoadStockOptions(conn(), p);
    EXPECT_EQ(p.StockOptions[KF_Area], 1);
    EXPECT_EQ(p.StockOptions[KF_Forbid], 0);
    EXPECT_EQ(p.StockOptions[KF_Exceed], 1);
    EXPECT_EQ(p.StockOptions[KF_HLFlag], 1);
}

// Missing rows are never inserted: the boxes that have rows are saved, and
// the message names the others.
TEST_F(DbStockOptions, MissingRowsAreToldAndNotInserted)
{
    drop({QStringLiteral("KF_Alart"), QStringLiteral("KF_Allow"), QStringLiteral("KF_HLFlag")});
    EXPECT_EQ(bits(store().load().present), "11111000");
    const auto outcome = store().save(flags("11111111"));
    EXPECT_EQ(stored(), "11111---");
    EXPECT_EQ(s(StockOptionsStore::savedMessage(outcome)),
              "参数信息保存完毕!\n帐套中缺少以下参数,未能保存:最高最低报警、允许负出库、仓库高低储判断");

    QStringList all;
    for (const StockOptionBox &b : stockOptionBoxes())
        all << b.itemCode;
    drop(all);
    EXPECT_EQ(stored(), "--------");
    EXPECT_EQ(store().save(flags("11111111")).missingCodes, all);
    EXPECT_EQ(stored(), "--------");
    EXPECT_EQ(s(StockOptionsStore::savedMessage({})), "参数信息保存完毕!");
}

// After the initialisation the options only show; a save that finds the
// initialisation completed (here or by another workstation while the dialog
// was open) writes nothing and says why.
TEST_F(DbStockOptions, InitialisedOptionsAreReadOnly)
{
    initialised();
    EXPECT_TRUE(store().load().readOnly);
    try {
        store().save(flags("11111111"));
        ADD_FAILURE() << "saved after the initialisation";
    } catch (const StockOptionsLocked &e) {
        EXPECT_EQ(s(e.message()), "系统已经完成初始化操作,不允许修改帐套参数!");
    }
    EXPECT_EQ(stored(), "00000000");
    EXPECT_FALSE(conn().inTransaction());

    drop({QStringLiteral("KFInit")});
    EXPECT_THROW(store().save(flags("11111111")), AccountSetDataMissing);
    EXPECT_EQ(stored(), "00000000");
}

// An initialisation completing on another workstation holds the flag's row:
// the save waits for it (a brief waiter is told to try again), then sees the
// flag under its own lock and refuses.
TEST_F(DbStockOptions, SaveRacingTheInitialisationSeesItsFlag)
{
    const auto other = openSecond();
    {
        Transaction t(*other);
        other->execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
        const auto impatient = openImpatient();
        EXPECT_EQ(failureOf([&] { StockOptionsStore(*impatient).save(flags("10000000")); }), DbError::Busy);
        t.commit();
    }
    EXPECT_THROW(store().save(flags("10000000")), StockOptionsLocked);
    EXPECT_EQ(stored(), "00000000");
}

class DbStockOptionsWindow : public DbStockOptions {
protected:
    void SetUp() override
    {
        DbStockOptions::SetUp();
        conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{"ForeignCurrCode", "RMB"},
                                                                {"ForeignCurrName", "人民币"},
                                                                {"StandardFlag", 1}});
        session_.ctx.Int_AccYear = 2031;
    }
    static std::string boxes(const KF_FrmAccInfo &w, bool enabled)
    {
        std::string out;
        for (QCheckBox *b : w.ChkArea)
            out += (enabled ? b->isEnabled() : b->isChecked()) ? '1' : '0';
        return out;
    }
};

// The dialog: the rule runs while loading and on every click; OK saves,
// reports and hands the new values to the running program; after the
// initialisation every box and OK are disabled but show what is stored.
TEST_F(DbStockOptionsWindow, DialogShowsTheRuleAndSaves)
{
    setValue(QStringLiteral("KF_Quan"), QStringLiteral("1")); // without batches: shows unticked
    setValue(QStringLiteral("KF_Alart"), QStringLiteral("1"));
    setValue(QStringLiteral("KF_HLFlag"), QStringLiteral("1"));
    {
        KF_FrmAccInfo w;
        w.LoadAccOptions();
        EXPECT_EQ(boxes(w, false), "00000101");
        EXPECT_EQ(boxes(w, true), "11011111");
        w.ChkArea[BoxBatch]->setChecked(true);
        EXPECT_EQ(boxes(w, true), "11111111");
        EXPECT_FALSE(w.ChkArea[BoxShelfLife]->isChecked());
        w.ChkArea[BoxShelfLife]->setChecked(true);
        w.ChkArea[BoxAlarm]->setChecked(false);
        EXPECT_EQ(boxes(w, false), "01100000");
        EXPECT_EQ(boxes(w, true), "11111110");

        ScriptedResponder ui;
        ui.answer(ResultOk);
        w.cmdOK[0]->click();
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("参数信息保存完毕!")});
        EXPECT_EQ(ui.messages().at(0).icon, IconInformation);
        EXPECT_EQ(stored(), "01100000");
        EXPECT_EQ(session_.params.StockOptions[KF_Quan], 1);
        EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("RMB"));
    }
    initialised();
    KF_FrmAccInfo w;
    w.LoadAccOptions();
    EXPECT_EQ(boxes(w, false), "01100000");
    EXPECT_EQ(boxes(w, true), "00000000");
    EXPECT_FALSE(w.cmdOK[0]->isEnabled());
    EXPECT_TRUE(w.cmdOK[1]->isEnabled());
}

// The calendar of the login year: two blanks before the period, the dates,
// "√" on the periods the warehouse close has closed; a year without rows
// shows an empty grid under its label.
TEST_F(DbStockOptionsWindow, CalendarListsTheLoginYear)
{
    for (int p = 1; p <= 3; ++p)
        conn().insertRow(QStringLiteral("gy_kjrlb"),
                         {{"KjYear", 2031}, {"Period", p}, {"qsrq", QDate(2031, p, 1)},
                          {"zzrq", QDate(2031, p, 1).addMonths(1).addDays(-1)}, {"kfjzbz", p < 3 ? 1 : 0}});
    KF_FrmKjrlb w;
    ASSERT_TRUE(LoadGridFormat(*w.vsFlx_Grid, QStringLiteral("kf_KJRLB"), w.layout));
    w.FillKjrlbGrid();
    EXPECT_EQ(s(w.Lbl_labText->text()), "2031年");
    const Grid &g = *w.vsFlx_Grid;
    QStringList rows;
    for (int r = g.FixedRows(); r < g.Rows(); ++r) {
        QStringList cells;
        for (const char *key : {"001", "002", "003", "004"})
            cells << g.TextMatrix(r, w.layout.ColOf(QString::fromLatin1(key)));
        rows << cells.join(u'|');
    }
    EXPECT_EQ(s(rows.join(u'\n')), "  1|2031-01-01|2031-01-31|√\n"
                                   "  2|2031-02-01|2031-02-28|√\n"
                                   "  3|2031-03-01|2031-03-31|");
    session_.ctx.Int_AccYear = 2032;
    w.FillKjrlbGrid();
    EXPECT_EQ(s(w.Lbl_labText->text()), "2032年");
    EXPECT_EQ(g.Rows(), g.FixedRows());
}

// The rebuild window: cancel runs nothing; OK rebuilds in one transaction
// and reports; a failure is shown, rolled back, and no completion is told.
TEST_F(DbStockOptionsWindow, RebuildWindowRunsTheRebuildOnOk)
{
    conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "01"}, {"WhName", "01"}});
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "M1"}});
    conn().insertRow(QStringLiteral("Gy_InOutMain"), {{"InOutMainID", 1}, {"BillCode", "1201"}, {"WhCode", "01"},
                                                      {"InOutFlag", 1}});
    conn().insertRow(QStringLiteral("Gy_InoutSub"), {{"InOutMainID", 1}, {"InOutSubID", 1}, {"MNumber", "M1"},
                                                     {"BatchNum", ""}, {"FactReceiptQuan", "7"}});
    const auto stockRows = [&] { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")).toInt(); };
    {
        ScriptedResponder ui;
        KF_FrmModiNowQuan w;
        EXPECT_EQ(s(w.Label1->text()), "请确认要进行整理现存量操作？");
        w.QdCommand[1]->click();
        EXPECT_TRUE(ui.texts().isEmpty());
        EXPECT_EQ(stockRows(), 0);
    }
    {
        ScriptedResponder ui;
        ui.answer(ResultOk);
        KF_FrmModiNowQuan w;
        w.QdCommand[0]->click();
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("现存量整理完毕!")});
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(stockRows(), 1);
    }
    {
        ProcedureRegistry::instance().add(QStringLiteral("KF_SP_ModiNowQuan"), [](Connection &c, const QVariantList &) {
            c.execute(QStringLiteral("DELETE FROM Kf_NowQuan"));
            throw DbError(DbError::Other, QStringLiteral("rebuild failed"));
            return RecordSet();
        });
        ScriptedResponder ui;
        ui.answer(ResultOk);
        KF_FrmModiNowQuan w;
        EXPECT_FALSE(w.RunModiNowQuan());
        registerWarehouseProcedures();
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_FALSE(ui.texts().at(0).contains(QStringLiteral("现存量整理完毕!")));
        EXPECT_FALSE(session_.DataConnect().inTransaction());
        EXPECT_EQ(stockRows(), 1);
    }
}
