#include "templates/CodeTableTestSupport.h"

#include "core/Session.h"
#include "db/DbError.h"

#include "sales/settings/PriceList.h"
#include "sales/settings/PriceListWindow.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/WindowRegistry.h"
#include "support/LookupAnswers.h"
#include "support/Waiting.h"

#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace ly;

// The customer price list on a small fixture: two customers, two materials
// and three stored prices (a zero quantity and price and a 1900 date among
// them), the business date 2026-03-10.
class DbPriceList : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        session_.ctx.Dat_BusinessDate = QDate(2026, 3, 10);
        // Management: every customer is the login's to type.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
        registerPriceListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
        for (const auto &[code, name] : {std::pair{"C001", "华强电子"}, std::pair{"C002", "明达贸易"}})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", code}, {"CusName", QString::fromUtf8(name)}});
        conn().insertRow(QStringLiteral("gy_material"),
                         {{"MNumber", "M001"}, {"MName", "LM358"}, {"model", "SOP8"}, {"saleunitname", "个"}});
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M002"}, {"MName", "NE555"}, {"model", "DIP8"}});
        price(1, "C001", "M001", "10", "0.5", QDate(2026, 1, 5));
        price(2, "C001", "M002", "0", "0", QDate(1900, 1, 1));
        price(3, "C002", "M001", "5", "1.25", QDate());
        // The id service past the fixture's own ids, as an upgrade leaves it.
        conn().execute(QStringLiteral("UPDATE Gy_BillNumber SET IDNow = 100 WHERE BillCode = '3301'"));
    }
    void TearDown() override
    {
        for (const char *kind : {"XS_B_PriceList", "Xs_B_PriceListQuery"})
            if (QWidget *w = registry_.existing(QString::fromLatin1(kind)))
                delete w;
        registryScope_.reset();
        DbCodeTableTest::TearDown();
    }
    void price(long long id, const char *cus, const char *ware, const char *qty, const char *value, const QDate &date)
    {
        conn().insertRow(QStringLiteral("Xs_PriceList"), {{"PriceListId", id}, {"CusCode", cus}, {"WareCode", ware},
                                                          {"Quantity", qty}, {"CapitalUnitTaxPrice", value},
                                                          {"PriceDate", date}});
    }
    XS_B_PriceList *list()
    {
        auto *w = registry_.instance<XS_B_PriceList>(XS_B_PriceListKind.id());
        w->show();
        return w;
    }
    Xs_B_PriceListQuery *dialog() { return registry_.instance<Xs_B_PriceListQuery>(Xs_B_PriceListQueryKind.id()); }
    // OK in the dialog with these texts (empty: blank).
    void query(const QString &customer = {}, const QString &goods = {})
    {
        Xs_B_PriceListQuery *d = dialog();
        d->show();
        type(d->LrText[Xs_B_PriceListQuery::Customer], customer);
        type(d->LrText[Xs_B_PriceListQuery::Goods], goods);
        d->QdCommand->click();
    }
    // The data rows as "id|customer|name|material|name|model|unit|qty|price|date".
    static QStringList rows(const XS_B_PriceList &w)
    {
        QStringList out;
        for (int r = w.WglrGrid->FixedRows(); r < w.WglrGrid->Rows() && w.isMarkedRow(r); ++r) {
            QStringList cells;
            for (const char16_t *key : {u"001", u"002", u"003", u"004", u"005", u"006", u"007", u"008", u"009", u"010"})
                cells << w.cell(r, key);
            out << cells.join(u'|');
        }
        return out;
    }
    // Types into a cell as the operator does, leaving the editor open.
    static void typeCell(XS_B_PriceList &w, int row, const char16_t *key, const QString &text)
    {
        w.WglrGrid->Select(row, w.colOf(key));
        if (text.isEmpty()) {
            QTest::keyClick(w.WglrGrid, Qt::Key_Space);
            w.Ydtext->clear();
            return;
        }
        keys(w.WglrGrid, text.left(1));
        ASSERT_TRUE(w.editorOpen());
        keys(w.Ydtext, text.mid(1));
    }
    static void leaveUp(XS_B_PriceList &w) { QTest::keyClick(w.Ydtext, Qt::Key_Up); }
    QString stored(const QString &sql) { return valueOf(sql, {}); }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
};

TEST_F(DbPriceList, TheDialogChoosesTheRowsShownInCodeOrder)
{
    XS_B_PriceList *w = list();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("价格清单设置"));
    EXPECT_TRUE(rows(*w).isEmpty()) << "nothing before the dialog's first OK";
    const struct {
        const char *customer, *goods;
        QStringList expected;
    } cases[] = {
        {"", "",
         {"1|C001|华强电子|M001|LM358|SOP8|个|10|0.5|2026-01-05", "2|C001|华强电子|M002|NE555|DIP8||||",
          "3|C002|明达贸易|M001|LM358|SOP8|个|5|1.25|"}},
        {"", "M001", {"1|C001|华强电子|M001|LM358|SOP8|个|10|0.5|2026-01-05", "3|C002|明达贸易|M001|LM358|SOP8|个|5|1.25|"}},
        {"明达贸易", "", {"3|C002|明达贸易|M001|LM358|SOP8|个|5|1.25|"}},
        {"C001", "M002", {"2|C001|华强电子|M002|NE555|DIP8||||"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.customer) + "/" + c.goods);
        query(QString::fromUtf8(c.customer), QString::fromUtf8(c.goods));
        EXPECT_EQ(rows(*w), c.expected);
        // Blank rows under the data, in a grid of at least the layout's rows.
        const Grid &g = *w->WglrGrid;
        EXPECT_GE(g.Rows(), g.FixedRows() + 10 + 2 + 1);
        EXPECT_FALSE(w->isMarkedRow(g.Rows() - 3));
    }
    // Cancel forgets the conditions: the next showing starts blank.
    dialog()->show();
    dialog()->QxCommand->click();
    EXPECT_TRUE(dialog()->text(Xs_B_PriceListQuery::Customer).isEmpty());
    EXPECT_EQ(rows(*w).size(), 1) << "the list keeps what it loaded";
}

// Rows are updated in place, added with the id service's ids, and refused
// by the unique key or when gone; codes may be typed as names.
TEST_F(DbPriceList, RowsAreSavedWhenLeft)
{
    XS_B_PriceList *w = list();
    query();
    const int first = w->WglrGrid->FixedRows();
    typeCell(*w, first, u"008", QStringLiteral("12"));
    QTest::keyClick(w->Ydtext, Qt::Key_Down);
    EXPECT_TRUE(newMessages().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SELECT Quantity FROM Xs_PriceList WHERE PriceListId = 1")).toDouble(), 12);
    EXPECT_EQ(stored(QStringLiteral("SELECT PriceDate FROM Xs_PriceList WHERE PriceListId = 1")).left(10),
              QStringLiteral("2026-03-10"));
    EXPECT_EQ(w->cell(first, u"010"), QStringLiteral("2026-01-05")) << "the date shows at the next load";

    // A new row: the customer and the material typed by their names.
    const int fresh = first + 3;
    typeCell(*w, fresh, u"002", QStringLiteral("XX"));
    ui().answer(ResultOk);
    QTest::keyClick(w->Ydtext, Qt::Key_Right);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此客户编码不存在!")});
    EXPECT_TRUE(w->editorOpen());
    w->Ydtext->setText(QStringLiteral("明达贸易"));
    QTest::keyClick(w->Ydtext, Qt::Key_Right);
    EXPECT_EQ(w->cell(fresh, u"002"), QStringLiteral("C002"));
    EXPECT_EQ(w->cell(fresh, u"003"), QStringLiteral("明达贸易"));
    typeCell(*w, fresh, u"004", QStringLiteral("LM358"));
    QTest::keyClick(w->Ydtext, Qt::Key_Right);
    EXPECT_EQ(w->cell(fresh, u"004"), QStringLiteral("M001"));
    EXPECT_EQ(w->cell(fresh, u"006"), QStringLiteral("SOP8"));
    typeCell(*w, fresh, u"009", QStringLiteral("2"));
    ui().answer(ResultOk);
    leaveUp(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该客户货物编码已存在!")});
    EXPECT_EQ(w->WglrGrid->Row(), fresh);
    typeCell(*w, fresh, u"004", QStringLiteral("M002"));
    leaveUp(*w);
    EXPECT_TRUE(newMessages().isEmpty());
    const QString id = stored(QStringLiteral("SELECT PriceListId FROM Xs_PriceList WHERE CusCode = 'C002' AND WareCode = 'M002'"));
    EXPECT_NE(id, QStringLiteral("<none>"));
    EXPECT_EQ(w->cell(fresh, u"001"), id);
    EXPECT_TRUE(w->cell(fresh, u"010").isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), QStringLiteral("4"));
    // Its next change updates it.
    typeCell(*w, fresh, u"008", QStringLiteral("3"));
    leaveUp(*w);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), QStringLiteral("4"));
    EXPECT_EQ(stored("SELECT Quantity FROM Xs_PriceList WHERE PriceListId = " + id).toDouble(), 3);

    // Changed to a pair another row has: refused.
    typeCell(*w, first + 1, u"002", QStringLiteral("C002"));
    ui().answer(ResultOk);
    leaveUp(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该客户货物编码已存在!")});
    EXPECT_EQ(stored(QStringLiteral("SELECT CusCode FROM Xs_PriceList WHERE PriceListId = 2")), QStringLiteral("C001"));
}

// A price or a quantity beyond what its column holds, typed or pasted, is
// refused at its cell in the words for it and stays there to be mended;
// left there (Esc), leaving the row refuses it again, and nothing is written.
TEST_F(DbPriceList, AFigureBeyondItsColumnIsRefusedAtItsCellAndNeverWritten)
{
    XS_B_PriceList *w = list();
    query();
    const int first = w->WglrGrid->FixedRows();
    const auto stored1 = [&] {
        return stored(QStringLiteral("SELECT Quantity FROM Xs_PriceList WHERE PriceListId = 1")) + u'|' +
               stored(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList WHERE PriceListId = 1"));
    };
    for (const auto &[key, text] : {std::pair{u"009", "930000000000"}, std::pair{u"008", "99999999999999"},
                                    std::pair{u"009", "123456789.1234567"}}) {
        SCOPED_TRACE(text);
        const QString before = stored1();
        typeCell(*w, first, key, QString::fromLatin1(text));
        ui().answer(ResultOk);
        QTest::keyClick(w->Ydtext, Qt::Key_Down);
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("录入数据超出允许范围!")});
        ASSERT_TRUE(w->editorOpen());
        EXPECT_EQ(w->WglrGrid->Row(), first);
        EXPECT_EQ(w->Ydtext->text(), QString::fromLatin1(text));
        QTest::keyClick(w->Ydtext, Qt::Key_Escape);
        EXPECT_EQ(w->cell(first, key), QString::fromLatin1(text));
        ui().answer(ResultOk);
        QTest::keyClick(w->WglrGrid, Qt::Key_Down);
        EXPECT_EQ(newMessages(), QStringList{QStringLiteral("录入数据超出允许范围!")});
        EXPECT_EQ(w->WglrGrid->Row(), first);
        EXPECT_EQ(stored1(), before);
        ASSERT_TRUE(w->editorOpen());
        w->Ydtext->setText(QStringLiteral("7"));
        QTest::keyClick(w->Ydtext, Qt::Key_Down);
        EXPECT_TRUE(newMessages().isEmpty());
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList WHERE PriceListId = 1")).toDouble(), 7);
}

// A customer or a material that another workstation deletes between the
// cell's check and the row's save is refused in the cell's own words, at
// that cell, with nothing written; mended, the row saves.
TEST_F(DbPriceList, AKeptCustomerOrMaterialGoneBeforeTheSaveIsRefusedInTheCellsWords)
{
    const struct {
        const char *customer, *material;
        const char16_t *key;
        const char *gone, *message, *mended;
    } cases[] = {
        {"C009", "M009", u"002", "DELETE FROM Gy_Customer WHERE CusCode = 'C009'", "此客户编码不存在!", "C002"},
        {"C008", "M008", u"004", "DELETE FROM gy_material WHERE MNumber = 'M008'", "此存货编码不存在!", "M002"},
    };
    XS_B_PriceList *w = list();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", c.customer}, {"CusName", c.customer}});
        conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", c.material}, {"MName", c.material}});
        query();
        const int fresh = w->WglrGrid->FixedRows() + int(rows(*w).size());
        const QString count = stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList"));
        typeCell(*w, fresh, u"002", QString::fromUtf8(c.customer));
        QTest::keyClick(w->Ydtext, Qt::Key_Right);
        typeCell(*w, fresh, u"004", QString::fromUtf8(c.material));
        QTest::keyClick(w->Ydtext, Qt::Key_Right);
        typeCell(*w, fresh, u"009", QStringLiteral("2"));
        ASSERT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
        openSecond()->execute(QString::fromUtf8(c.gone));
        ui().answer(ResultOk);
        leaveUp(*w);
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), count);
        EXPECT_EQ(w->WglrGrid->Row(), fresh);
        EXPECT_EQ(w->WglrGrid->Col(), w->colOf(c.key));
        ASSERT_TRUE(w->editorOpen());
        w->Ydtext->setText(QString::fromUtf8(c.mended));
        leaveUp(*w);
        EXPECT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")).toInt(), count.toInt() + 1);
    }
}

// A row picked by F2 is the row the cell keeps when it is left and the row
// saves, where another material has its name and another customer's name is
// its code: the cell holds the code, which its check takes before any name.
// The lookups list only rows the cells take.
TEST_F(DbPriceList, TheRowPickedByItsLookupIsTheRowSaved)
{
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C003"}, {"CusName", "C001"}});
    // Management: the customer lookup lists every customer in use.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M003"}, {"MName", "LM358"}, {"model", "DIP8"}, {"issale", 1}});
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M005"}, {"MName", "M001"}, {"model", "SOT23"}, {"issale", 1}});
    conn().execute(QStringLiteral("UPDATE gy_material SET issale = 1 WHERE MNumber = 'M001'"));
    XS_B_PriceList *w = list();
    query();
    const int fresh = w->WglrGrid->FixedRows() + 3;
    QStringList listed;
    const auto pickIn = [&](const char16_t *key, const QString &code) {
        listed.clear();
        chooseInNextLookup(ui(), code, listed);
        typeCell(*w, fresh, key, code.left(1));
        QTest::keyClick(w->Ydtext, Qt::Key_F2);
        QApplication::setActiveWindow(w);
        QTest::keyClick(w->Ydtext, Qt::Key_Right);
    };
    pickIn(u"002", QStringLiteral("C003"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("C003")}));
    EXPECT_EQ(w->cell(fresh, u"002"), QStringLiteral("C003"));
    EXPECT_EQ(w->cell(fresh, u"003"), QStringLiteral("C001"));
    pickIn(u"004", QStringLiteral("M003"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("M001"), QStringLiteral("M003"), QStringLiteral("M005")}));
    EXPECT_EQ(w->cell(fresh, u"004"), QStringLiteral("M003"));
    EXPECT_EQ(w->cell(fresh, u"006"), QStringLiteral("DIP8"));
    typeCell(*w, fresh, u"009", QStringLiteral("2"));
    leaveUp(*w);
    const QString pair = QStringLiteral("SELECT CusCode || '/' || WareCode FROM Xs_PriceList WHERE PriceListId = ");
    const QString id = w->cell(fresh, u"001");
    EXPECT_EQ(stored(pair + id), QStringLiteral("C003/M003"));

    // M001, the name of M005: M001 kept and saved.
    pickIn(u"004", QStringLiteral("M001"));
    EXPECT_EQ(w->cell(fresh, u"004"), QStringLiteral("M001"));
    EXPECT_EQ(w->cell(fresh, u"006"), QStringLiteral("SOP8"));
    leaveUp(*w);
    EXPECT_EQ(stored(pair + id), QStringLiteral("C003/M001"));
    query();
    const QStringList shown = rows(*w);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString &r) {
        return r.startsWith(id + QStringLiteral("|C003|C001|M001|LM358|SOP8|"));
    })) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
}

// A row another workstation deleted is told and not counted as saved; a
// reload finishes the edit in progress first; deleting takes the row from
// the table, a row never saved only from the grid.
TEST_F(DbPriceList, VanishedRowsReloadsAndDeletes)
{
    XS_B_PriceList *w = list();
    query();
    const int first = w->WglrGrid->FixedRows();
    openSecond()->execute(QStringLiteral("DELETE FROM Xs_PriceList WHERE PriceListId = 2"));
    typeCell(*w, first + 1, u"008", QStringLiteral("7"));
    ui().answer(ResultOk);
    leaveUp(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("该记录已经被其他人删除,请刷新当前数据!")});
    EXPECT_EQ(w->WglrGrid->Row(), first + 1);
    EXPECT_EQ(w->PendingRow(), first + 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), QStringLiteral("2"));
    // Deleting it from the grid writes nothing and lets the cursor go.
    ui().answer(ResultOk);
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::deleteQuestion()});
    EXPECT_EQ(rows(*w).size(), 2);
    EXPECT_EQ(w->PendingRow(), -1);

    // The open edit is checked and written before the rows are read again.
    typeCell(*w, first, u"009", QStringLiteral("0.75"));
    query();
    EXPECT_EQ(stored(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList WHERE PriceListId = 1")).toDouble(), 0.75);
    EXPECT_EQ(w->cell(first, u"009"), QStringLiteral("0.75"));
    EXPECT_EQ(w->cell(first, u"010"), QStringLiteral("2026-03-10"));

    // A stored row goes from the table; a row never saved only from the grid.
    ui().answer(ResultOk);
    w->WglrGrid->Select(first, w->colOf(u"002"));
    w->runAction(QStringLiteral("sh"));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList WHERE PriceListId = 1")), QStringLiteral("0"));
    const int fresh = first + 1;
    typeCell(*w, fresh, u"008", QStringLiteral("4"));
    w->WglrGrid->Select(fresh, w->colOf(u"009")); // stored in the row, not written
    ASSERT_TRUE(w->isMarkedRow(fresh));
    ui().answer(ResultOk);
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(rows(*w).size(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), QStringLiteral("1"));
}

// Closing on a row the rules refuse keeps the window open on it with the
// change pending: a pair another row has, a number cell that holds no
// number, a row deleted meanwhile, a figure beyond its column. A write the
// database refuses (rolled back and told) lets the window close.
TEST_F(DbPriceList, ClosingKeepsARefusedRowAndGoesOnAfterADatabaseFailure)
{
    XS_B_PriceList *w = list();
    query();
    const int first = w->WglrGrid->FixedRows();
    const auto closeRefused = [&](const QString &message) {
        ui().answer(ResultOk);
        w->close();
        EXPECT_EQ(newMessages(), QStringList{message});
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->WglrGrid->Row(), first);
        EXPECT_EQ(w->PendingRow(), first);
    };

    typeCell(*w, first, u"002", QStringLiteral("C002"));
    closeRefused(QStringLiteral("该客户货物编码已存在!"));
    EXPECT_EQ(w->cell(first, u"002"), QStringLiteral("C002"));
    typeCell(*w, first, u"002", QStringLiteral("C001"));
    leaveUp(*w);
    EXPECT_TRUE(newMessages().isEmpty());

    typeCell(*w, first, u"009", QStringLiteral("2"));
    w->WglrGrid->setTextMatrix(first, w->colOf(u"008"), QStringLiteral("abc"));
    closeRefused(QStringLiteral("数量必须为数字!"));
    w->WglrGrid->setTextMatrix(first, w->colOf(u"008"), QStringLiteral("10"));
    typeCell(*w, first, u"009", QStringLiteral("2"));
    leaveUp(*w);
    EXPECT_TRUE(newMessages().isEmpty());

    openSecond()->execute(QStringLiteral("DELETE FROM Xs_PriceList WHERE PriceListId = 1"));
    typeCell(*w, first, u"009", QStringLiteral("3"));
    closeRefused(QStringLiteral("该记录已经被其他人删除,请刷新当前数据!"));
    ui().answer(ResultOk);
    QTest::keyClick(w->WglrGrid, Qt::Key_Delete);
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::deleteQuestion()});
    ASSERT_EQ(w->cell(first, u"001"), QStringLiteral("2"));

    // A figure its column cannot hold is its cell's to mend: the window stays.
    typeCell(*w, first, u"009", QStringLiteral("1"));
    w->WglrGrid->setTextMatrix(first, w->colOf(u"008"), QStringLiteral("100000000000000"));
    closeRefused(QStringLiteral("录入数据超出允许范围!"));
    w->HideCellEditors();
    w->WglrGrid->setTextMatrix(first, w->colOf(u"008"), QStringLiteral("100"));

    // The database refusing the write: told, and closing goes on.
    Connection &station = Session::current().DataConnect();
    station.setStatementTrace([](const TracedStatement &t) {
        if (t.sql.contains(QStringLiteral("Xs_PriceList"), Qt::CaseInsensitive) && !t.sql.startsWith(u"SELECT"))
            throw DbError(DbError::Other, QStringLiteral("disk full"));
    });
    ui().answer(ResultOk);
    w->close();
    station.setStatementTrace({});
    EXPECT_EQ(newMessages(), QStringList{GridEditWindow::saveFailedMessage()});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stored(QStringLiteral("SELECT Quantity FROM Xs_PriceList WHERE PriceListId = 2")).toDouble(), 0);
}

class DbPriceListRace : public DbTest {};

// Two workstations adding a row of one customer and material at once: the
// unique key lets one in and tells the other.
TEST_F(DbPriceListRace, TwoRowsOfOnePairOnTwoConnections)
{
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C001"}, {"CusName", "华强电子"}});
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M001"}, {"MName", "LM358"}});
    QVector<PriceRowSave> results(2);
    const QStringList failures = runOnWorkstations(params(), 2, [&](Connection &c, int w) {
        Transaction t(c);
        PriceListRow row{.cusCode = QStringLiteral("C001"), .wareCode = QStringLiteral("M001"),
                         .quantity = Decimal(w + 1), .capitalTaxPrice = Decimal(1)};
        results[w] = savePriceListRow(c, row, QDate(2026, 3, 10), std::nullopt);
        if (results[w] == PriceRowSave::Saved)
            t.commit();
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
    EXPECT_EQ(std::count(results.begin(), results.end(), PriceRowSave::Saved), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), PriceRowSave::Duplicate), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")).toInt(), 1);
}

// A salesperson outside management: the customer cell's lookup lists his
// own customer, the cell takes that one typed by hand and refuses the other
// in its own words, and the row's save confirms the customer so.
TEST_F(DbPriceList, ASalespersonsCustomerCellTakesOnlyWhatItsLookupOffers)
{
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '业务员' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "T01"}, {"PersonName", QStringLiteral("测试员")}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'T01' WHERE CusCode = 'C002'"));
    XS_B_PriceList *w = list();
    query();
    const int fresh = w->WglrGrid->FixedRows() + 3;
    QStringList listed;
    chooseInNextLookup(ui(), QString(), listed);
    typeCell(*w, fresh, u"002", QStringLiteral("C"));
    QTest::keyClick(w->Ydtext, Qt::Key_F2);
    QApplication::setActiveWindow(w);
    EXPECT_EQ(listed, QStringList{QStringLiteral("C002")});
    struct Typed {
        const char *text;
        const char *kept; // "" when refused
    };
    for (const Typed &t : {Typed{"C001", ""}, Typed{"华强电子", ""}, Typed{"明达贸易", "C002"}}) {
        SCOPED_TRACE(t.text);
        w->Ydtext->setText(QString::fromUtf8(t.text));
        if (!*t.kept)
            ui().answer(ResultOk);
        QTest::keyClick(w->Ydtext, Qt::Key_Right);
        EXPECT_EQ(newMessages(), *t.kept ? QStringList{} : QStringList{QStringLiteral("此客户编码不存在!")});
        if (*t.kept) {
            EXPECT_EQ(w->cell(fresh, u"002"), QString::fromLatin1(t.kept));
        } else {
            typeCell(*w, fresh, u"002", QStringLiteral("C"));
        }
    }
    // No longer his before the row saves: its save refuses the customer in
    // the cell's words and stores nothing.
    typeCell(*w, fresh, u"004", QStringLiteral("M002"));
    QTest::keyClick(w->Ydtext, Qt::Key_Right);
    typeCell(*w, fresh, u"009", QStringLiteral("2"));
    ASSERT_TRUE(newMessages().isEmpty()) << newMessages().join(u'|').toStdString();
    const QString count = stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList"));
    openSecond()->execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = NULL WHERE CusCode = 'C002'"));
    ui().answer(ResultOk);
    leaveUp(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此客户编码不存在!")});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), count);
}

// The rows of C002 (row 3: M001 at 1.25) belong to salesperson S02; S01 is
// another salesperson, T01 management. Each write of the price list keeps a
// salesperson to his own customers' rows as the customer cell keeps him to
// his customers: another's stored row takes no new price and no other
// customer, no row is added for another's customer and none of another's is
// deleted, each refused in the cell's words with nothing written; the
// customer's salesperson and management do them all, and a row moved to
// another's customer is refused to its own salesperson too.
TEST_F(DbPriceList, EveryWriteKeepsASalespersonToHisOwnCustomersRows)
{
    for (const char *op : {"S01", "S02"}) {
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, Explain) VALUES (?, ?, '业务员')"),
                        {QString::fromLatin1(op), QString::fromLatin1(op)});
        conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", op}, {"PersonName", op}});
    }
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'S02' WHERE CusCode = 'C002'"));
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'S01' WHERE CusCode = 'C001'"));
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M003"}, {"MName", "TL431"}});
    const auto saved = [&](PriceListRow row, const QString &op) {
        switch (savePriceListRow(conn(), row, QDate(2026, 3, 10), op)) {
        case PriceRowSave::Saved: return QStringLiteral("saved");
        case PriceRowSave::OutOfRange: return QStringLiteral("out of range");
        default: return QStringLiteral("other");
        }
    };
    const auto row3 = [](const char *cus, const char *ware, const char *price) {
        return PriceListRow{.id = 3, .cusCode = QString::fromLatin1(cus), .wareCode = QString::fromLatin1(ware),
                            .quantity = Decimal(5), .capitalTaxPrice = Decimal::fromString(QString::fromLatin1(price))};
    };
    struct Case {
        const char *name;
        std::function<QString(const QString &op)> act;
        const char *outsider, *salesperson, *management;
    };
    const Case cases[] = {
        {"a new price", [&](const QString &op) { return saved(row3("C002", "M001", "7.5"), op); },
         "out of range", "saved", "saved"},
        {"moved to the outsider's customer", [&](const QString &op) { return saved(row3("C001", "M003", "1.25"), op); },
         "out of range", "out of range", "saved"},
        {"a new row", [&](const QString &op) {
             return saved(PriceListRow{.cusCode = QStringLiteral("C002"), .wareCode = QStringLiteral("M002"),
                                       .quantity = Decimal(1), .capitalTaxPrice = Decimal(2)},
                          op);
         },
         "out of range", "saved", "saved"},
        {"a delete", [&](const QString &op) {
             switch (deletePriceListRow(conn(), 3, op)) {
             case PriceRowDelete::Deleted: return QStringLiteral("saved");
             case PriceRowDelete::OutOfRange: return QStringLiteral("out of range");
             case PriceRowDelete::Gone: break;
             }
             return QStringLiteral("other");
         },
         "out of range", "saved", "saved"},
    };
    const auto table = [&] {
        QStringList out;
        const RecordSet rs = conn().query(QStringLiteral("SELECT PriceListId, CusCode, WareCode, Quantity, "
                                                         "CapitalUnitTaxPrice FROM Xs_PriceList ORDER BY PriceListId"));
        for (int r = 0; r < rs.recordCount(); ++r)
            out << QStringList{rs.text(r, 0), rs.text(r, 1), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4)}.join(u'|');
        return out;
    };
    for (const Case &c : cases)
        for (const auto &[op, expected] : {std::pair{"S01", c.outsider}, std::pair{"S02", c.salesperson},
                                           std::pair{"T01", c.management}}) {
            SCOPED_TRACE(std::string(c.name) + " by " + op);
            const QStringList before = table();
            // Each case from the fixture's rows: what went through is rolled back.
            Transaction t(conn());
            EXPECT_EQ(c.act(QString::fromLatin1(op)).toStdString(), expected);
            if (QString::fromLatin1(expected) != u"saved") {
                EXPECT_EQ(table(), before);
            }
        }
}

// The customer given to another salesperson while the list is open: the
// row's next price and its delete are refused in the customer cell's words
// and write nothing.
TEST_F(DbPriceList, ARowWhoseCustomerIsNoLongerHisIsNeitherSavedNorDeleted)
{
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET Explain = '业务员' WHERE czybm = 'T01'"));
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "T01"}, {"PersonName", QStringLiteral("测试员")}});
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'T01' WHERE CusCode = 'C002'"));
    XS_B_PriceList *w = list();
    query();
    int row = -1;
    for (int r = w->WglrGrid->FixedRows(); r < w->WglrGrid->Rows() && w->isMarkedRow(r); ++r)
        if (w->cell(r, u"001") == u"3")
            row = r;
    ASSERT_GE(row, 0) << rows(*w).join(u'\n').toStdString();
    openSecond()->execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = NULL WHERE CusCode = 'C002'"));
    ui().answer(ResultOk, 2);
    w->WglrGrid->Select(row, w->colOf(u"002"));
    w->runAction(QStringLiteral("sh"));
    EXPECT_EQ(newMessages(), (QStringList{GridEditWindow::deleteQuestion(), QStringLiteral("此客户编码不存在!")}));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList WHERE PriceListId = 3")), QStringLiteral("1"));
    typeCell(*w, row, u"009", QStringLiteral("7.5"));
    ui().answer(ResultOk);
    leaveUp(*w);
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("此客户编码不存在!")});
    EXPECT_EQ(stored(QStringLiteral("SELECT CapitalUnitTaxPrice FROM Xs_PriceList WHERE PriceListId = 3")).toDouble(), 1.25);
}
