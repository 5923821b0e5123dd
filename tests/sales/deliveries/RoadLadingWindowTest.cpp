#include "sales/deliveries/RoadLadingFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "sales/deliveries/RoadLadingWindow.h"
#include "widgets/EntryField.h"

#include <QAction>
#include <QApplication>

#include <algorithm>

using namespace ly;

class DbRoadLadingWindow : public RoadLadingSessionTest {
protected:
    void TearDown() override
    {
        window_.reset();
        RoadLadingSessionTest::TearDown();
    }
    Tr_RoadLading &open(const DocumentOpen &params = {}) { return showNewWindow(window_, params); }
    bool enabled(Tr_RoadLading &w, const char *key) { return w.button(QString::fromLatin1(key))->isEnabled(); }
    void press(Tr_RoadLading &w, const char *key) { w.runToolbarAction(QString::fromLatin1(key)); }
    // Types over field `index` (names too, which key clicks cannot send), then moves on to `next`.
    static void type(Tr_RoadLading &w, int index, const QString &text, int next)
    {
        EntryField *f = w.LrText(index);
        f->setFocus();
        f->selectAll();
        f->insert(text);
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }

    std::unique_ptr<Tr_RoadLading> window_;
};

using F = Tr_RoadLading;

// A clerk enters a lading: the business date, a previewed number and
// himself as maker; names typed into the coded fields bring their codes (a
// material by name the first of that name, with its model); a return date
// before the send date is refused by the layout's captions with the focus
// on it; the save tells the number; audited, it can no longer be edited.
TEST_F(DbRoadLadingWindow, AClerkEntersSavesAndAuditsALading)
{
    Tr_RoadLading &w = open();
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("汽运提货单"));
    EXPECT_EQ(w.headerText(F::FSendDate), QStringLiteral("2024-04-15"));
    const QString preview = w.headerText(F::FNumber);
    EXPECT_TRUE(preview.startsWith(u"QYTD")) << preview.toStdString();
    EXPECT_EQ(w.headerText(F::FMaker), QStringLiteral("张经理"));
    EXPECT_EQ(w.button(QStringLiteral("zh")), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.LrText(F::FSource));

    type(w, F::FSource, QStringLiteral("上海安富利"), F::FMaterial);
    EXPECT_EQ(w.headerTag(F::FSource), QStringLiteral("S02"));
    type(w, F::FMaterial, QStringLiteral("LM358"), F::FQuantity);
    EXPECT_EQ(w.headerTag(F::FMaterial), QStringLiteral("M01"));
    EXPECT_EQ(w.headerText(F::FModel), QStringLiteral("SOIC8"));
    type(w, F::FMaterial, QStringLiteral("M02"), F::FQuantity);
    EXPECT_EQ(w.headerText(F::FMaterial), QStringLiteral("LM358"));
    EXPECT_EQ(w.headerText(F::FModel), QStringLiteral("DIP8"));
    type(w, F::FQuantity, QStringLiteral("50"), F::FReturnDate);
    type(w, F::FReturnDate, QStringLiteral("2024-4-14"), F::FCarrier);
    EXPECT_EQ(w.headerText(F::FReturnDate), QStringLiteral("2024-04-14"));
    type(w, F::FCarrier, QStringLiteral("德邦物流"), F::FTruck);
    EXPECT_EQ(w.headerTag(F::FCarrier), QStringLiteral("02"));

    ui->answer(ResultOk);
    press(w, "bc");
    EXPECT_EQ(ui->texts().last(), QStringLiteral("返回日期不能小于发车日期"));
    EXPECT_EQ(QApplication::focusWidget(), w.LrText(F::FReturnDate));
    EXPECT_EQ(w.billId(), 0);

    type(w, F::FReturnDate, QStringLiteral("2024-04-15"), F::FCarrier);
    ui->answer(ResultOk);
    press(w, "bc");
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(F::FNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const RecordSet rs = row(id);
    EXPECT_EQ(rs.trimmed(u"sourceCode"), QStringLiteral("S02"));
    EXPECT_EQ(rs.trimmed(u"mnumber"), QStringLiteral("M02"));
    EXPECT_EQ(rs.trimmed(u"receivecode"), QStringLiteral("02"));
    EXPECT_EQ(rs.trimmed(u"Maker"), QStringLiteral("张经理"));

    EXPECT_TRUE(enabled(w, "shsh"));
    EXPECT_FALSE(enabled(w, "shqs"));
    ui->answer(ResultOk);
    press(w, "shsh");
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(w.headerText(F::FChecker), QStringLiteral("张经理"));
    EXPECT_FALSE(enabled(w, "shsh"));
    EXPECT_TRUE(enabled(w, "shqs"));
    for (const char *key : {"xg", "sc"}) {
        ui->answer(ResultOk, 2);
        press(w, key);
        EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!")) << key;
    }
    EXPECT_EQ(row(id).recordCount(), 1);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    w.close();
    EXPECT_TRUE(w.windowResult().changed);
}

// New entry walks every lading, whatever its date: abandoning the new one
// shows the lowest id; next and prev stop at the ends. A lading deleted by
// another workstation meanwhile is said so and the neighbour shows.
TEST_F(DbRoadLadingWindow, NewEntryWalksEveryLadingByIdAndDeletesMoveOn)
{
    const long long a = saved(lading("2023-12-01"));
    const long long b = saved(lading("2024-02-10"));
    const long long c = saved(lading("2024-04-15", "2024-04-16"));
    Tr_RoadLading &w = open();
    press(w, "fq");
    EXPECT_EQ(w.billId(), a);
    EXPECT_EQ(w.headerText(F::FSource), QStringLiteral("深圳艾睿"));
    EXPECT_EQ(w.headerTag(F::FSource), QStringLiteral("S01"));
    EXPECT_EQ(w.headerText(F::FModel), QStringLiteral("SOIC8"));
    EXPECT_EQ(w.headerText(F::FQuantity), QStringLiteral("100"));
    EXPECT_EQ(w.headerText(F::FReturnDate), QString());
    press(w, "prev");
    EXPECT_EQ(w.billId(), a);

    // Previewed with the print layout "default": captions and fields as shown.
    DocumentPrintService service;
    DocumentPrinting::install(&service);
    struct Uninstall {
        ~Uninstall() { DocumentPrinting::install(nullptr); }
    } uninstall;
    QStringList texts;
    ui->onDialog([&](QDialog &dlg) {
        for (const Page &p : dynamic_cast<DY_Tybbyldy &>(dlg).document().pages)
            for (const TextItem &t : test::itemsOf<TextItem>(p))
                texts << t.text;
        return int(QDialog::Rejected);
    });
    press(w, "yl");
    for (const char *t : {"汽运提货单", "发车日期", "2023-12-01", "供应商", "深圳艾睿", "数量", "100", "承运单位", "顺丰速运"})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &x) { return x.contains(QString::fromUtf8(t)); }))
            << t << "\n" << texts.join(u'|').toStdString();
    press(w, "last");
    EXPECT_EQ(w.billId(), c);
    EXPECT_EQ(w.headerText(F::FReturnDate), QStringLiteral("2024-04-16"));
    press(w, "next");
    EXPECT_EQ(w.billId(), c);

    // Deleted: the one before shows, as there is none after.
    ui->answer(ResultOk);
    press(w, "sc");
    EXPECT_EQ(w.billId(), b);
    EXPECT_EQ(row(c).recordCount(), 0);

    // Removed by another workstation while shown.
    conn().execute(QStringLiteral("DELETE FROM Tr_roadlading WHERE roadladingId = ?"), {b});
    ui->answer(ResultOk, 2);
    press(w, "sc");
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此提货单已被其他用户删除!"));
    EXPECT_EQ(w.billId(), a);
}

// Closing, by 退出 or the close box, drops a new or edited lading without a
// question; the opener still hears of a save made earlier in the opening.
TEST_F(DbRoadLadingWindow, ClosingDropsTheInputWithoutAQuestion)
{
    const long long id = saved(lading());
    {
        Tr_RoadLading &w = open();
        type(w, F::FQuantity, QStringLiteral("7"), F::FTruck);
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.windowResult().changed);
    }
    Tr_RoadLading &w = open();
    press(w, "fq");
    ASSERT_EQ(w.billId(), id);
    press(w, "xg");
    type(w, F::FQuantity, QStringLiteral("9"), F::FTruck);
    ui->answer(ResultOk);
    press(w, "bc");
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    press(w, "xg");
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    type(w, F::FQuantity, QStringLiteral("8"), F::FTruck);
    press(w, "fh");
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.windowResult().changed);
    EXPECT_EQ(row(id).dec(u"quantity"), Decimal(9));
    EXPECT_FALSE(ui->texts().contains(QStringLiteral("单据尚未保存,是否退出?")));
}

// Two materials of one name, and one whose name is another's code: the one
// picked by F2 is the one the lading keeps when the field is left, saves
// and shows again, with its own model. The lookup lists no stopped
// material, and one typed by name is refused once.
TEST_F(DbRoadLadingWindow, TheMaterialPickedIsTheOneSaved)
{
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M05")},
                                                    {QStringLiteral("MName"), QStringLiteral("M02")},
                                                    {QStringLiteral("model"), QStringLiteral("SOT23")}});
    Tr_RoadLading &w = open();
    type(w, F::FSource, QStringLiteral("深圳艾睿"), F::FMaterial);
    struct Pick {
        const char *search, *shown, *kept, *model;
    };
    for (const Pick &p : {Pick{"M02", "LM358", "M02", "DIP8"}, Pick{"M05", "M02", "M05", "SOT23"},
                          Pick{"M02", "LM358", "M02", "DIP8"}}) {
        const QStringList listed = pickInLookup(*ui, w, F::FMaterial, QString::fromUtf8(p.search));
        EXPECT_EQ(listed, (QStringList{QStringLiteral("M01"), QStringLiteral("M02"), QStringLiteral("M05")}));
        EXPECT_EQ(w.headerText(F::FMaterial), QString::fromUtf8(p.shown));
        w.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason); // left: checked
        EXPECT_EQ(w.headerTag(F::FMaterial), QString::fromUtf8(p.kept)) << p.search;
        EXPECT_EQ(w.headerText(F::FMaterial), QString::fromUtf8(p.shown)) << p.search;
        EXPECT_EQ(w.headerText(F::FModel), QString::fromUtf8(p.model)) << p.search;
    }
    type(w, F::FQuantity, QStringLiteral("20"), F::FCarrier);
    type(w, F::FCarrier, QStringLiteral("01"), F::FTruck);
    ui->answer(ResultOk);
    press(w, "bc");
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(row(id).trimmed(u"mnumber"), QStringLiteral("M02"));
    w.close();

    // Reopened, edited and saved again untouched, it stays M02.
    Tr_RoadLading &again = open({OpenMode::View, id});
    ASSERT_EQ(again.billId(), id);
    EXPECT_EQ(again.headerText(F::FMaterial), QStringLiteral("LM358"));
    EXPECT_EQ(again.headerTag(F::FMaterial), QStringLiteral("M02"));
    EXPECT_EQ(again.headerText(F::FModel), QStringLiteral("DIP8"));
    again.close();
    Tr_RoadLading &w2 = open({OpenMode::New});
    press(w2, "last");
    ASSERT_EQ(w2.billId(), id);
    press(w2, "xg");
    w2.LrText(F::FMaterial)->setFocus();
    w2.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
    ui->answer(ResultOk);
    press(w2, "bc");
    EXPECT_EQ(row(id).trimmed(u"mnumber"), QStringLiteral("M02")) << ui->texts().join(u'|').toStdString();

    // The stopped NE555, typed by its name: refused once, the focus back on it.
    press(w2, "xg");
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    type(w2, F::FMaterial, QStringLiteral("NE555"), F::FQuantity);
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料不存在!")});
    EXPECT_EQ(QApplication::focusWidget(), w2.LrText(F::FMaterial));

    // M01 picked, then stopped on another workstation before the field is
    // left: refused once, and the other LM358 not taken in its place.
    pickInLookup(*ui, w2, F::FMaterial, QStringLiteral("M01"));
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M01'"));
    const qsizetype before = ui->texts().size();
    ui->answer(ResultOk);
    w2.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ui->texts().mid(before), QStringList{QStringLiteral("此物料不存在!")});
    EXPECT_EQ(w2.headerTag(F::FMaterial), QStringLiteral("M01"));
    EXPECT_EQ(QApplication::focusWidget(), w2.LrText(F::FMaterial));
    w2.LrText(F::FMaterial)->clearValue();
}

// M02 picked and left; a key typed and rubbed out, or taken back by Ctrl+Z,
// leaves the text "LM358" it was picked with: the field keeps M02 with its
// model, and the save stores M02. Emptied, the field takes its model away.
TEST_F(DbRoadLadingWindow, AnEditTakenBackKeepsThePickAndAnEmptiedMaterialTakesItsModel)
{
    Tr_RoadLading &w = open();
    type(w, F::FSource, QStringLiteral("深圳艾睿"), F::FMaterial);
    pickInLookup(*ui, w, F::FMaterial, QStringLiteral("M02"));
    w.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w.headerTag(F::FMaterial), QStringLiteral("M02"));
    EntryField *material = w.LrText(F::FMaterial);
    for (const bool undo : {false, true}) {
        material->setFocus();
        QTest::keyClick(material, Qt::Key_End);
        QTest::keyClick(material, Qt::Key_1);
        if (undo)
            QTest::keyClick(material, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(material, Qt::Key_Backspace);
        EXPECT_EQ(material->text(), QStringLiteral("LM358"));
        EXPECT_FALSE(material->isChecked()) << undo;
        w.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(w.headerTag(F::FMaterial), QStringLiteral("M02")) << undo;
        EXPECT_EQ(w.headerText(F::FModel), QStringLiteral("DIP8")) << undo;
    }
    type(w, F::FQuantity, QStringLiteral("20"), F::FCarrier);
    type(w, F::FCarrier, QStringLiteral("01"), F::FTruck);
    ui->answer(ResultOk);
    press(w, "bc");
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(row(w.billId()).trimmed(u"mnumber"), QStringLiteral("M02"));

    press(w, "xg");
    material->setFocus();
    material->selectAll();
    QTest::keyClick(material, Qt::Key_Backspace);
    w.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.headerTag(F::FMaterial), QString());
    EXPECT_EQ(w.headerText(F::FModel), QString());
}

// A material picked and checked, then stopped or deleted on another
// workstation before 保存: the save confirms it inside its transaction and
// refuses it in the field's own words, with the focus on it, storing
// nothing; a new lading and an edit alike.
TEST_F(DbRoadLadingWindow, AMaterialGoneOrStoppedSinceItsCheckIsRefusedByTheSave)
{
    conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("M06")},
                                                    {QStringLiteral("MName"), QStringLiteral("TL431")},
                                                    {QStringLiteral("model"), QStringLiteral("TO92")}});
    struct Case {
        const char *material;
        const char *change;
    };
    for (const Case &c : {Case{"M02", "UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M02'"},
                          Case{"M06", "DELETE FROM gy_material WHERE MNumber = 'M06'"}}) {
        SCOPED_TRACE(c.material);
        Tr_RoadLading &w = open();
        type(w, F::FSource, QStringLiteral("深圳艾睿"), F::FMaterial);
        pickInLookup(*ui, w, F::FMaterial, QString::fromLatin1(c.material));
        type(w, F::FQuantity, QStringLiteral("20"), F::FCarrier);
        type(w, F::FCarrier, QStringLiteral("01"), F::FTruck);
        ASSERT_TRUE(w.LrText(F::FMaterial)->isChecked());
        conn().execute(QString::fromLatin1(c.change));
        const qsizetype told = ui->texts().size();
        ui->answer(ResultOk);
        press(w, "bc");
        EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料不存在!")});
        EXPECT_EQ(QApplication::focusWidget(), w.LrText(F::FMaterial));
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Tr_roadlading")).toInt(), 0);
        w.LrText(F::FMaterial)->clearValue();
        w.close();
    }

    // An edit that picks M01, stopped before its save, keeps what was stored.
    const long long id = saved([] {
        RoadLadingDraft d = lading();
        d.materialCode = QStringLiteral("M01");
        return d;
    }());
    Tr_RoadLading &w = open({OpenMode::New});
    press(w, "last");
    ASSERT_EQ(w.billId(), id);
    press(w, "xg");
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 0 WHERE MNumber = 'M02'"));
    pickInLookup(*ui, w, F::FMaterial, QStringLiteral("M02"));
    w.LrText(F::FQuantity)->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w.headerTag(F::FMaterial), QStringLiteral("M02"));
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M02'"));
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    press(w, "bc");
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此物料不存在!")});
    EXPECT_EQ(row(id).trimmed(u"mnumber"), QStringLiteral("M01"));
    w.LrText(F::FMaterial)->clearValue();
}
