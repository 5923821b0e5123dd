/*
 * Tests saving, editing, deleting and finding materials through the store and the finder, without
 * a window. A test fills a set of panel values, changes what it is about and saves it; an empty
 * result means saved, otherwise the refusal carries the message and the field or box at fault.
 * Rows are then read back directly or through the view. Several tests use a second connection or
 * thread, because the store has to judge duplicates, use and deletion by what the table holds at
 * the save and not by what the panel read earlier.
 */
#include "basedata/Material.h"
#include "basedata/MaterialDemo.h"
#include "basedata/MaterialStore.h"
#include "core/Conversions.h"
#include "core/TextInputLayout.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>
#include <thread>

using namespace ly;

namespace {

// Gives the smallest panel that passes the checks. Box 0 is ticked because at least one attribute
// is required. Code, name, model and caizhi are parameters because uniqueness depends on them; the
// other values are those of a new record.
MaterialPanelValues panel(const QString &code, const QString &name, const QString &model = {},
                          const QString &caizhi = {})
{
    MaterialPanelValues v = MaterialPanelValues::forNew(
        {QStringLiteral("直接批量"), QStringLiteral("A"), QStringLiteral("P-采购")});
    v.text[0] = code;
    v.text[1] = name;
    v.text[2] = model;
    v.text[14] = caizhi;
    v.check[0] = true;
    return v;
}

class DbMaterialStore : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The store needs this layout for each save, so it is read before the tests build one. The
        // class 电阻 and the warehouse 总仓 stored below are what the field lookups find.
        layout_ = LoadTextInput(conn(), QStringLiteral("Gy_material"));
        conn().insertRow(QStringLiteral("Cg_PurSort"), {{"PurSortCode", "01"}, {"PurSortName", "电阻"}, {"CodeLevel", 1}});
        conn().insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", "01"}, {"InvSortName", "原材料"}});
        conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W1"}, {"WhName", "总仓"}});
    }

    // An empty result means the material was saved, so ASSERT_FALSE(save(v)) reads as "must
    // succeed". The panel is taken by value, which leaves the caller's copy as it was for a later
    // save.
    std::optional<MaterialRefusal> save(MaterialPanelValues v, bool isNew = true)
    {
        return MaterialStore(conn(), layout_).save(v, isNew);
    }
    // Without a matching row the result is an invalid QVariant, so isValid() on MNumber serves as
    // the test for existence. isNull() alone would not do, as it is also true for a missing row.
    QVariant value(const QString &code, const QString &column)
    {
        return conn().scalar(QStringLiteral("SELECT %1 FROM gy_material WHERE MNumber = ?").arg(column), {code});
    }

    TextInputLayout layout_;
};

} // namespace

TEST_F(DbMaterialStore, ChecksRunInTheirOrderAndStopAtTheFirst)
{
    struct Case {
        // One change to a panel that would otherwise save. The field or the box is -1 when the
        // refusal does not point to one.
        const char *what;
        std::function<void(MaterialPanelValues &)> change;
        const char *message; // nullptr: saved
        int field;
        int box;
    };
    // Where two faults are combined, the expected message shows which check runs first: an empty
    // field 1 is told before the zero in field 6, and an empty field 8 before the unknown class in
    // field 10. Clearing checked[10] marks the text as not yet looked up. Box 6 without box 7 is
    // refused on box 7, while box 7 alone is accepted.
    const Case cases[] = {
        {"blank code", [](auto &v) { v.text[0] = QStringLiteral("  "); }, "物料编码不能为空!", 0, -1},
        {"lowest index first", [](auto &v) { v.text[1].clear(); v.text[6] = QStringLiteral("0"); }, "型号不能为空!", 1, -1},
        {"empty rate", [](auto &v) { v.text[6].clear(); }, "采购换算率分母不能为零!", 6, -1},
        {"zero rate", [](auto &v) { v.text[9] = QStringLiteral("0.000"); }, "销售换算率分母不能为零!", 9, -1},
        {"unknown class", [](auto &v) { v.text[10] = QStringLiteral("无"); v.checked[10] = false; }, "无此采购物料分类!", 10, -1},
        {"required before checks", [](auto &v) { v.text[10] = QStringLiteral("无"); v.checked[10] = false; v.text[8].clear(); },
         "销售换算率不能为零!", 8, -1},
        {"no attribute", [](auto &v) { v.check[0] = false; }, "请选择物料属性!", -1, 0},
        {"shelf life without batches", [](auto &v) { v.check[6] = true; }, "进行保质期管理的物料必须进行批次管理!", -1, 7},
        {"only subcontracted", [](auto &v) { v.check[0] = false; v.check[5] = true; }, nullptr, -1, -1},
        {"batches alone", [](auto &v) { v.check[7] = true; }, nullptr, -1, -1},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own code and name, such as C9 and R9 for the ninth. The cases that
        // save leave their row behind, and a repeated code or name would be refused as a duplicate
        // before the check under test could show.
        ++n;
        MaterialPanelValues v = panel(QStringLiteral("C%1").arg(n), QStringLiteral("R%1").arg(n));
        c.change(v);
        const auto r = save(v);
        if (!c.message) {
            EXPECT_FALSE(r) << c.what << " " << (r ? r->message.toStdString() : std::string());
            continue;
        }
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(r->field, c.field) << c.what;
        EXPECT_EQ(r->checkBox, c.box) << c.what;
        // The first page is asked for just when a check box is at fault, not for a text field.
        EXPECT_EQ(r->firstPage, c.box >= 0) << c.what;
        EXPECT_FALSE(value(v.text[0].trimmed(), QStringLiteral("MNumber")).isValid()) << c.what;
    }
}

TEST_F(DbMaterialStore, AFieldCheckGivesNameAndCodeAndAPrimaryUnitPassesOn)
{
    MaterialPanelValues v = panel(QStringLiteral("M1"), QStringLiteral("R1"));
    // The class is typed by its name and the warehouse by its code in lower case. With checked
    // cleared, the save has to look both up itself and store the codes 01 and W1.
    v.text[10] = QStringLiteral("电阻");
    v.checked[10] = false;
    v.text[12] = QStringLiteral("w1"); // found by its code, shown by its name
    v.checked[12] = false;
    // A primary unit found by its check is the purchase and the sales unit too.
    conn().insertRow(QStringLiteral("Gy_UnitSet"), {{"UnitCode", "PCS"}, {"UnitName", "个"}});
    // Only the primary unit is typed. The lookup ignores case and stores the code PCS, and the
    // purchase and sales units receive it as well.
    v.text[3] = QStringLiteral("pcs");
    v.checked[3] = false;
    ASSERT_FALSE(save(v));
    for (const char *column : {"primaryunit", "purunit", "saleunit"})
        EXPECT_EQ(value("M1", column).toString(), QStringLiteral("PCS")) << column;
    EXPECT_EQ(value("M1", "saleunitname").toString(), QStringLiteral("个"));
    // A unit a material names stays.
    EXPECT_EQ(failureOf([&] { conn().execute(QStringLiteral("DELETE FROM Gy_UnitSet")); }), DbError::InUse);
    EXPECT_EQ(value("M1", "pursortcode").toString(), QStringLiteral("01"));
    EXPECT_EQ(value("M1", "whcode").toString(), QStringLiteral("W1"));
    const RecordSet row = MaterialStore(conn(), layout_).viewRow(QStringLiteral("M1"));
    const MaterialPanelValues shown = MaterialPanelValues::fromView(row);
    EXPECT_EQ(shown.text[10], QStringLiteral("电阻"));
    // After a read from the view, the tag holds the code and the text holds the name that belongs
    // to it.
    EXPECT_EQ(shown.tag[12], QStringLiteral("W1"));
    EXPECT_EQ(shown.text[12], QStringLiteral("总仓"));
    EXPECT_EQ(shown.text[13], QStringLiteral("17"));
    // The panel was filled with the list entry P-采购, and what comes back is the part before the
    // dash.
    EXPECT_EQ(shown.list[2], QStringLiteral("P"));
}

TEST_F(DbMaterialStore, CodesAndTriplesAreUniqueAndAnEditExcludesItsOwnRow)
{
    ASSERT_FALSE(save(panel(QStringLiteral("M1"), QStringLiteral("R1"), QStringLiteral("0603"))));
    // Codes are compared without regard to case, so m1 is taken once M1 exists. The name R9 is
    // new, which leaves the code as the only reason for the refusal.
    auto r = save(panel(QStringLiteral("m1"), QStringLiteral("R9")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("物料编码重复!"));
    EXPECT_EQ(r->field, 0);
    // An empty material quality is a value like any other.
    r = save(panel(QStringLiteral("M2"), QStringLiteral("R1"), QStringLiteral("0603")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("物料名称+规格型号+材质不能重复!"));
    EXPECT_EQ(r->field, 1);
    // The same name and model are accepted with another caizhi: R1, 0603 and 陶瓷 differ from R1,
    // 0603 and empty in the last part.
    EXPECT_FALSE(save(panel(QStringLiteral("M2"), QStringLiteral("R1"), QStringLiteral("0603"), QStringLiteral("陶瓷"))));
    // Editing M1 with its own triple passes; taking M2's does not.
    EXPECT_FALSE(save(panel(QStringLiteral("M1"), QStringLiteral("R1"), QStringLiteral("0603")), false));
    r = save(panel(QStringLiteral("M1"), QStringLiteral("R1"), QStringLiteral("0603"), QStringLiteral("陶瓷")), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("物料名称+规格型号+材质不能重复!"));
}

TEST_F(DbMaterialStore, WhatIsStoredForEmptyTooLongAndRunningValues)
{
    MaterialPanelValues v = panel(QStringLiteral("M1"), QStringLiteral("R1"));
    v.text[17] = QStringLiteral("1.5");
    ASSERT_FALSE(save(v));
    // An empty warehouse or class is stored as null and not as an empty code. The view still
    // answers with an empty warehouse name, so the row is not lost from it.
    EXPECT_TRUE(value("M1", "whcode").isNull());
    EXPECT_TRUE(value("M1", "pursortcode").isNull());
    EXPECT_EQ(value("M1", "caizhi").toString(), QString());
    EXPECT_EQ(conn().query(QStringLiteral("SELECT whname FROM Gy_V_material WHERE MNumber = 'M1'")).trimmed(u"whname"),
              QString());

    // Stock moved by a document after the panel was read survives the edit.
    MaterialPanelValues shown = MaterialPanelValues::fromView(MaterialStore(conn(), layout_).viewRow("M1"));
    EXPECT_EQ(shown.text[17], QStringLiteral("1.5"));
    // Runs after the panel was read, so the panel still holds the old amounts. If the edit wrote
    // them back, the 5 added here would be gone and speakquan would no longer be 2.
    conn().execute(QStringLiteral("UPDATE gy_material SET NowStorage = NowStorage + 5, speakquan = 2"));
    shown.text[46] = QStringLiteral("贴片电阻");
    ASSERT_FALSE(save(shown, false));
    EXPECT_EQ(Decimal::fromVariant(value("M1", "NowStorage")), Decimal(5));
    EXPECT_EQ(Decimal::fromVariant(value("M1", "speakquan")), Decimal(2));
    EXPECT_EQ(value("M1", "fengzhuang").toString(), QStringLiteral("贴片电阻"));

    // A text of 201 characters is more than this field takes. The save refuses it instead of
    // cutting it, and the value of the previous save stays.
    shown.text[46] = QString(201, u'长');
    auto r = save(shown, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(value("M1", "fengzhuang").toString(), QStringLiteral("贴片电阻"));

    // Deleted by another workstation meanwhile: nothing is written.
    openSecond()->execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = 'M1'"));
    shown.text[46] = QStringLiteral("x");
    // An edit whose row has gone must be refused and must not turn into an insert; the last line
    // of the test checks that M1 has not come back.
    r = save(shown, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("该记录已经被其他人删除,请刷新当前数据!"));
    EXPECT_EQ(r->icon, IconInformation);
    EXPECT_FALSE(value("M1", "MNumber").isValid());
}

// Two workstations save at once: the second passes the checks before the
// first commits, and the unique keys refuse it with the checks' messages.
TEST_F(DbMaterialStore, TheSecondOfTwoConcurrentSavesGetsTheDuplicateMessage)
{
    const ConnectionParams p = params();
    const TextInputLayout layout = layout_;
    // The first connection inserts M7 in both rounds. In the first round code and name both match,
    // and the code message is the one given. In the second, M9 is a new code and just the name
    // with its empty model and caizhi matches.
    for (const auto &[code, name, expected] :
         {std::tuple{"M7", "R7", "物料编码重复!"}, std::tuple{"M9", "R8", "物料名称+规格型号+材质不能重复!"}}) {
        auto first = openSecond();
        // Left open on purpose: until the commit, the second session cannot see this row in its
        // checks.
        first->beginTrans();
        first->insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", "M7"}, {"MName", QString::fromUtf8(name)}, {"issale", 1}});
        std::optional<MaterialRefusal> refusal;
        std::string error;
        // The strings are copied into the lambda, while refusal and error are shared by reference.
        // They are read only after the join, so the two threads do not touch them at the same
        // time.
        std::thread second([&, code = QString::fromUtf8(code), name = QString::fromUtf8(name)] {
            try {
                Connection c;
                c.open(p);
                MaterialPanelValues v = panel(code, name);
                refusal = MaterialStore(c, layout).save(v, true);
            } catch (const std::exception &e) {
                // An exception that left the thread function would end the whole test program, so
                // its text is kept and reported after the join.
                error = e.what();
            }
        });
        // Committed once the second waits for the first's row at the key
        // (PostgreSQL); on SQLite it waits at the start of its transaction
        // or begins after the commit, and its checks find the row.
        EXPECT_TRUE(waitForQueuedSessions(conn(), 1));
        first->commitTrans();
        // Joined ahead of the assertions: a failed ASSERT returns at once, and destroying a thread
        // that is still joinable terminates the program.
        second.join();
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_TRUE(refusal) << code;
        EXPECT_EQ(refusal->message, QString::fromUtf8(expected));
        // Both rounds insert M7, so the table is emptied for the next one.
        conn().execute(QStringLiteral("DELETE FROM gy_material"));
    }
}

TEST_F(DbMaterialStore, InUseIsFoundByATrialDeleteThatKeepsTheMaterial)
{
    ASSERT_FALSE(save(panel(QStringLiteral("M1"), QStringLiteral("R1"))));
    ASSERT_FALSE(save(panel(QStringLiteral("M2"), QStringLiteral("R2"))));
    // This stock row refers to M1 and puts it in use; M2 has nothing that names it.
    conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", "W1"}, {"MNumber", "M1"}, {"MArea", ""}, {"BatchNum", ""}, {"EndQuan", "3"}});
    MaterialStore store(conn(), layout_);
    EXPECT_TRUE(store.isInUse(QStringLiteral("M1")));
    EXPECT_FALSE(store.isInUse(QStringLiteral("M2")));
    EXPECT_TRUE(value("M1", "MNumber").isValid());
    EXPECT_TRUE(value("M2", "MNumber").isValid());
    // Inside an open transaction the trial is a savepoint; the transaction goes on.
    conn().beginTrans();
    // PostgreSQL rejects further statements in a transaction after one has failed, unless it goes
    // back to a savepoint. The update and the commit that follow show that the failed trial did
    // not spoil the transaction.
    EXPECT_TRUE(store.isInUse(QStringLiteral("M1")));
    conn().execute(QStringLiteral("UPDATE gy_material SET MName = 'R1b' WHERE MNumber = 'M1'"));
    conn().commitTrans();
    EXPECT_EQ(value("M1", "MName").toString(), QStringLiteral("R1b"));

    auto r = store.remove(QStringLiteral("M1"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, QStringLiteral("此物料已经被使用,不能删除!"));
    EXPECT_TRUE(value("M1", "MNumber").isValid());
    // The deletion is real this time: an empty result means the material is gone, whereas the
    // trial above left M2 in place.
    EXPECT_FALSE(store.remove(QStringLiteral("M2")));
    EXPECT_FALSE(value("M2", "MNumber").isValid());
}

// The panel read a material while nothing used it; by the save a document
// names it. A change of what a material in use keeps (its units, factors,
// plan price and attribute boxes) is refused with the panel's note and
// writes nothing; other fields save, and so does any change while the
// material is unused.
TEST_F(DbMaterialStore, WhatAMaterialInUseKeepsIsJudgedAgainAtTheSave)
{
    struct Case {
        const char *what;
        std::function<void(MaterialPanelValues &)> change;
        bool locked;
    };
    // Factors are compared as numbers. 2000 against the stored 1 is a change and is refused once
    // the material is in use, while 1.000 is the same value and passes. The reference cost is not
    // among the kept values, so it may change.
    const Case cases[] = {
        {"purchase factor", [](auto &v) { v.text[5] = QStringLiteral("2000"); }, true},
        {"sales factor's second number", [](auto &v) { v.text[9] = QStringLiteral("3"); }, true},
        {"purchase unit", [](auto &v) { v.tag[4] = QStringLiteral("REEL"); v.text[4] = QStringLiteral("盘"); }, true},
        {"plan price", [](auto &v) { v.text[17] = QStringLiteral("9"); }, true},
        {"batch box", [](auto &v) { v.check[7] = !v.check[7]; }, true},
        {"reference cost", [](auto &v) { v.text[18] = QStringLiteral("4.5"); }, false},
        {"the factor written as stored", [](auto &v) { v.text[5] = QStringLiteral("1.000"); }, false},
    };
    conn().insertRow(QStringLiteral("Gy_UnitSet"), {{"UnitCode", "REEL"}, {"UnitName", "盘"}});
    MaterialStore store(conn(), layout_);
    // Joins the columns the cases touch into one text, so a single comparison shows whether a
    // refused save has written to one of them.
    const auto kept = [&](const QString &code) {
        QStringList v;
        for (const char *column : {"PurInvCon1", "SaleInvCon2", "purunit", "planprice", "ispcgl", "consultcost"})
            v << value(code, QString::fromLatin1(column)).toString();
        return v.join(u'|');
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString unused = QStringLiteral("V%1").arg(n), used = QStringLiteral("U%1").arg(n);
        ASSERT_FALSE(save(panel(unused, QStringLiteral("V%1").arg(n))));
        ASSERT_FALSE(save(panel(used, QStringLiteral("U%1").arg(n))));
        // The same change first goes to a material without stock, where it must be accepted. This
        // shows that a later refusal is due to the use and not to the value itself.
        MaterialPanelValues free = MaterialPanelValues::fromView(store.viewRow(unused));
        c.change(free);
        const auto saved = save(free, false);
        EXPECT_FALSE(saved) << saved->message.toStdString();

        MaterialPanelValues shown = MaterialPanelValues::fromView(store.viewRow(used));
        c.change(shown);
        const QString before = kept(used);
        // Inserted after the panel was read and changed, so nothing in the panel tells of the use.
        // The save has to look again for itself.
        conn().insertRow(QStringLiteral("Kf_NowQuan"),
                         {{"WhCode", "W1"}, {"MNumber", used}, {"MArea", ""}, {"BatchNum", ""}, {"EndQuan", "3"}});
        const auto r = save(shown, false);
        if (!c.locked) {
            EXPECT_FALSE(r) << r->message.toStdString();
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, kMaterialInUseNotice);
        EXPECT_TRUE(r->inUse);
        EXPECT_EQ(kept(used), before);
    }
}

// Another workstation's document names the material while the save runs:
// the save waits for it under the material's lock and then refuses.
TEST_F(DbMaterialStore, AMaterialComingIntoUseDuringTheSaveIsRefusedOnceTheDocumentCommits)
{
    ASSERT_FALSE(save(panel(QStringLiteral("M1"), QStringLiteral("R1"))));
    MaterialPanelValues shown = MaterialPanelValues::fromView(MaterialStore(conn(), layout_).viewRow(QStringLiteral("M1")));
    shown.text[5] = QStringLiteral("2000");
    const TextInputLayout layout = layout_;
    // The first function writes the stock row as the document, the second saves the panel while
    // that transaction is still open. The panel was read when M1 was unused, so the refusal can
    // only come from a test made after the wait.
    const std::optional<MaterialRefusal> r = afterWaitingFor(
        params(), conn(),
        [](Connection &c) {
            c.insertRow(QStringLiteral("Kf_NowQuan"),
                        {{"WhCode", "W1"}, {"MNumber", "M1"}, {"MArea", ""}, {"BatchNum", ""}, {"EndQuan", "3"}});
            return true;
        },
        [shown, layout](Connection &c) {
            MaterialPanelValues v = shown;
            return MaterialStore(c, layout).save(v, false);
        });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, kMaterialInUseNotice);
    // Compared as a number, so 1 and 1.000 count as equal; the 2000 of the refused panel was not
    // written.
    EXPECT_EQ(Decimal::fromString(value("M1", "PurInvCon1").toString()), Decimal(1));
}

TEST_F(DbMaterialStore, TheFinderTakesTheLowestCodeAmongWhatTheFilterAccepts)
{
    // LM358 is the name of three materials and the code of a fourth, so one search text can match
    // by either. In order of code they are A9, B2, C1 and LM358.
    const struct {
        const char *code, *name, *model, *caizhi;
        int sale, purchase, stop;
    } rows[] = {
        {"B2", "LM358", "SOP8", "", 1, 0, 0}, {"A9", "LM358", "DIP8", "", 0, 1, 0},
        {"C1", "LM358", "SOP8", "陶瓷", 1, 1, 1}, {"LM358", "运放", "SOP8", "", 1, 1, 0},
    };
    for (const auto &m : rows)
        conn().insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", m.code}, {"MName", m.name}, {"model", m.model}, {"caizhi", m.caizhi},
                          {"issale", m.sale}, {"ispurchase", m.purchase}, {"stopflag", m.stop}, {"cess", "13"},
                          {"PurInvCon1", "1000"}, {"PurInvCon2", "3"}});
    MaterialFinder f(conn());
    const auto code = [](const std::optional<MaterialRecord> &m) { return m ? m->MNumber : QStringLiteral("-"); };
    // Blanks around the code and its case do not matter.
    EXPECT_EQ(code(f.byCode(QStringLiteral(" b2 "))), QStringLiteral("B2"));
    EXPECT_EQ(code(f.byCode(QStringLiteral("A9"), SaleableOnly)), QStringLiteral("-"));
    // A match by code has no precedence over a match by name: A9 wins as the lowest. Each filter
    // then removes the front runner: A9 is not for sale, B2 is not purchased, C1 is stopped, and
    // the material with the code LM358 remains.
    EXPECT_EQ(code(f.byCodeOrName(QStringLiteral("LM358"))), QStringLiteral("A9"));
    EXPECT_EQ(code(f.byCodeOrName(QStringLiteral("LM358"), SaleableOnly)), QStringLiteral("B2"));
    EXPECT_EQ(code(f.byCodeOrName(QStringLiteral("LM358"), SaleableOnly | PurchasableOnly)), QStringLiteral("C1"));
    EXPECT_EQ(code(f.byCodeOrName(QStringLiteral("LM358"), SaleableOnly | PurchasableOnly | NotStoppedOnly)),
              QStringLiteral("LM358"));
    EXPECT_EQ(code(f.byCodeOrName(QStringLiteral("运放"))), QStringLiteral("LM358"));
    EXPECT_EQ(code(f.byCodeOrName(QString())), QStringLiteral("-"));
    EXPECT_EQ(code(f.byNameAndModel(QStringLiteral("LM358"), QStringLiteral("SOP8"))), QStringLiteral("B2"));
    EXPECT_EQ(code(f.byNameAndModel(QStringLiteral("LM358"), QStringLiteral("SOP8"), NotStoppedOnly)), QStringLiteral("B2"));

    const MaterialRecord m = *f.byCode(QStringLiteral("B2"));
    EXPECT_EQ(m.cess, Decimal(13));
    EXPECT_TRUE(m.issale);
    EXPECT_FALSE(m.ispurchase);
    EXPECT_EQ(m.model, QStringLiteral("SOP8"));
    // The factors are 1000 and 3, so 3 purchase units give 3 * 1000 / 3 = 1000 in stock, and 1000
    // * 3 / 1000 leads back to 3.
    EXPECT_EQ(m.purchaseToStock(Decimal(3)), Decimal(1000));
    EXPECT_EQ(m.stockToPurchase(Decimal(1000)), Decimal(3));
    MaterialRecord zero = m;
    // This factor is the divisor when sales units are converted, so a zero raises an error instead
    // of giving a quantity.
    zero.saleinvcon2 = Decimal();
    EXPECT_THROW(zero.salesToStock(Decimal(1)), ConversionError);
}

TEST_F(DbMaterialStore, TheDemoDataGoesInOnce)
{
    addMaterialDemoData(conn());
    // The second call must add nothing, so the count below stays at 32. The fixture has already
    // stored the classes 01 and the warehouse W1, so the tables are not empty at the first call
    // either.
    addMaterialDemoData(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM gy_material WHERE MNumber LIKE 'M%'")).toInt(), 32);
    // Every component has its classes and, as the first warehouse, W1.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_V_material WHERE invsortname = '' OR "
                                           "pursortname = '' OR whname <> '总仓'")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT EndFlag FROM Cg_PurSort WHERE PurSortCode = '01'")).toInt(), 0);
}
