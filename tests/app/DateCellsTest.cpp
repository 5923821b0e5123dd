#include "app/InstalledDocumentEntry.h"
#include "core/InputFilters.h"
#include "core/FieldChecks.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The installed document windows with shelf life kept and KM1, the
// material of every line, kept by it, so that the expiry columns show.
class DbDateCells : public InstalledDocumentEntryTest {
protected:
    void SetUp() override
    {
        InstalledDocumentEntryTest::SetUp();
        session_.params.StockOptions[KF_Quan] = 1;
        owner().execute(QStringLiteral("UPDATE gy_material SET isbzqgl = 1 WHERE MNumber = 'KM1'"));
    }
    long long count(const QString &table)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    std::string toldSince(qsizetype told) const { return ui_->texts().mid(told).join(u'|').toStdString(); }
    static bool toldNoDate(const std::string &told) { return told.find("非法公历日期!(格式:") != std::string::npos; }
};

// The dates at the edges of what a date column holds: a day before 1901
// (the year 1900 stands for none) is refused, any later day up to the last
// a four-digit year reads is taken.
struct EdgeDate {
    const char *text;
    bool taken;
};
constexpr EdgeDate kEdgeDates[] = {
    {"1899-12-31", false}, {"1900-01-01", false}, {"2079-06-07", true}, {"9999-12-31", true}};

} // namespace

// Every editable date cell of every document window's grid, on a new
// document whose line 1 holds a material: a text that is no date in any
// form a date cell takes ("20240501", 30 February, a thirteenth month), or
// a date no date column holds as one (before 1901: the year 1900 is none), is
// refused at its cell in the program's words and stays there; left there
// (Esc), 保存 refuses it again and stores nothing, so that no line is saved
// without the date it was given. A date typed with slashes or without its
// leading zeros is taken and shown as yyyy-mm-dd.
TEST_F(DbDateCells, EveryDateCellRefusesWhatIsNoDateAndTakesEveryFormOfOne)
{
    QStringList swept;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w || !w->entry || !w->description().hasLines) {
            registry_.release(kind);
            continue;
        }
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        EntryGrid &e = *w->entry;
        for (int c = e.beginCol(); c <= e.lastCol(); ++c) {
            if (!e.editableShown(c) || e.layout.col(c).Specs.Text_Data_Type != TypeDate)
                continue;
            const QString code = e.layout.col(c).Texts.ColIndex.trimmed();
            SCOPED_TRACE((kind + u' ' + code).toStdString());
            swept << kind + u':' + code;
            // The receipt notice dates the expiry of a batch.
            if (kind == u"Cg_GoodsInput")
                typeCell(*w, 1, QStringLiteral("005"), QStringLiteral("B1"));
            const long long documents = count(w->description().headerTable);
            for (const char *no : {"20240501", "2024-2-30", "2024-13-01", "1899-12-31", "1900-01-01"}) {
                SCOPED_TRACE(no);
                const qsizetype told = ui_->texts().size();
                typeCell(*w, 1, code, QString::fromLatin1(no));
                EXPECT_TRUE(toldNoDate(toldSince(told))) << toldSince(told);
                EXPECT_EQ(cell(*w, 1, code).toStdString(), no);
                ASSERT_TRUE(e.editorVisible());
                QTest::keyClick(e.Ydtext, Qt::Key_Escape);
                const qsizetype saved = ui_->texts().size();
                w->runToolbarAction(QStringLiteral("bc"));
                EXPECT_TRUE(toldNoDate(toldSince(saved))) << toldSince(saved);
                EXPECT_EQ(w->operStatus().toStdString(), "2");
                EXPECT_EQ(count(w->description().headerTable), documents);
                if (e.editorVisible())
                    QTest::keyClick(e.Ydtext, Qt::Key_Escape);
            }
            for (const char *date : {"2024/5/1", "2024-5-1"}) {
                const qsizetype told = ui_->texts().size();
                typeCell(*w, 1, code, QString::fromLatin1(date));
                EXPECT_EQ(toldSince(told), "") << date;
                EXPECT_EQ(cell(*w, 1, code).toStdString(), "2024-05-01") << date;
            }
        }
        registry_.release(kind);
    }
    // The order's planned date (its shipping date is the buyer's: his own
    // test), the quotation's and the contract's planned dates, the purchase
    // order's and plan's arrival dates, the request for quotation's two, the
    // notice's expiry and the warehouse documents' expiry dates.
    for (const char *c : {"Xs_O_OrderBill:012", "Xs_Q_Quotation:012", "Xs_C_Contract:012", "Cg_orderinput:008",
                          "Cg_planinput:006", "Cg_AskPriceInput:008", "Cg_AskPriceInput:009", "Cg_GoodsInput:009",
                          "KF_FrmSellOut:010", "KF_FrmStockIn:010", "KF_FrmProductIn:010", "KF_FrmOtherIn:010",
                          "KF_FrmStartStockIn:010", "KF_StartInput:010"})
        EXPECT_TRUE(swept.contains(QString::fromLatin1(c))) << c << ' ' << swept.join(u' ').toStdString();
}

// Every date field of the installed layouts (each row of a field group of
// the date type or the date check), laid out by its row as its window lays
// it out: a typed day no date column holds as one is refused by the
// field's check in the date's words, and every later day is taken as
// typed, yyyy-mm-dd, without a word. The two rows of the date type without
// the date check (a contact's birthday, an event's date) are their
// windows' to check as they save (their tests).
TEST_F(DbDateCells, EveryDateFieldRefusesADayNoColumnHoldsAndTakesEveryLaterOne)
{
    RecordSet rows = owner().query(QStringLiteral("SELECT Text_Group_Code, text_index FROM Xt_text_input "
                                                  "WHERE text_data_type = 7 OR judge_type = 2 ORDER BY 1, 2"));
    QStringList swept, savedByTheirWindows;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const QString group = rows.trimmed(u"Text_Group_Code");
        const int index = rows.toInt(u"text_index");
        const QString where = group + u':' + QString::number(index);
        SCOPED_TRACE(where.toStdString());
        const TextInputLayout fields = LoadTextInput(owner(), group);
        const FieldLayout *layout = fields.field(index);
        ASSERT_NE(layout, nullptr);
        if (layout->check != ContentCheck::Date) {
            savedByTheirWindows << where;
            continue;
        }
        swept << where;
        EntryField f(*layout);
        for (const EdgeDate &d : kEdgeDates) {
            SCOPED_TRACE(d.text);
            const QString typed = QString::fromLatin1(d.text);
            f.setFocus();
            f.selectAll();
            QTest::keyClicks(&f, typed);
            EXPECT_EQ(f.text(), typed);
            f.markUnchecked();
            const qsizetype told = ui_->texts().size();
            EXPECT_EQ(f.checkContent(), d.taken);
            const std::string words = toldSince(told);
            EXPECT_EQ(f.text(), typed);
            if (d.taken)
                EXPECT_EQ(words, "");
            else
                EXPECT_EQ(words, invalidDateMessage(QDate::currentDate()).toStdString());
        }
    }
    EXPECT_EQ(savedByTheirWindows.join(u' ').toStdString(), "Gy_Customer_Xl:7 Xs_SSGZ:0");
    for (const char *field : {"Xs_M_ReturnMoney:15", "Xs_M_ReturnMoney:0", "Xs_O_OrderQuery:0", "Gy_Supplier:22"})
        EXPECT_TRUE(swept.contains(QString::fromLatin1(field))) << field;
}

// Every date a document window's header field (but the document's own date,
// which its accounting year bounds) or grid cell takes at the far edge, the
// last day of 2079's first half and of 9999, is stored as typed: the
// document read back shows it, never as none.
TEST_F(DbDateCells, EveryDocumentStoresTheLatestDatesItTakesAsTyped)
{
    QStringList swept;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        QVector<int> fields;
        for (int i = 0; i < w->fieldCount(); ++i) {
            const EntryField *f = w->LrText(i);
            if (f && i != w->description().dateField && f->isEnabled() && f->isVisible() &&
                f->fieldLayout().check == ContentCheck::Date)
                fields << i;
        }
        QStringList cells;
        if (w->description().hasLines)
            for (int c = w->entry->beginCol(); c <= w->entry->lastCol(); ++c)
                if (w->entry->editableShown(c) && w->entry->layout.col(c).Specs.Text_Data_Type == TypeDate)
                    cells << w->entry->layout.col(c).Texts.ColIndex.trimmed();
        if (fields.isEmpty() && cells.isEmpty()) {
            registry_.release(kind);
            continue;
        }
        qint64 id = 0;
        for (const char *date : {"2079-06-07", "9999-12-31"}) {
            SCOPED_TRACE(date);
            const QString typed = QString::fromLatin1(date);
            const qsizetype told = ui_->texts().size();
            if (id != 0)
                w->runToolbarAction(QStringLiteral("xg"));
            for (const int i : fields) {
                type(*w, i, typed, w->description().dateField);
                swept << kind + u':' + QString::number(i);
            }
            if (kind == u"Cg_GoodsInput")
                typeCell(*w, 1, QStringLiteral("005"), QStringLiteral("B1"));
            for (const QString &code : cells) {
                typeCell(*w, 1, code, typed);
                swept << kind + u':' + code;
            }
            w->runToolbarAction(QStringLiteral("bc"));
            ASSERT_EQ(w->operStatus().toStdString(), "1") << toldSince(told);
            id = w->billId();
            registry_.release(kind);
            w = &open(kind, {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
            for (const int i : fields)
                EXPECT_EQ(w->headerText(i).trimmed(), typed) << "field " << i;
            for (const QString &code : cells)
                EXPECT_EQ(cell(*w, 1, code), typed) << code.toStdString();
        }
        registry_.release(kind);
    }
    // The receipt's second date, the contract's, the lading's and the
    // finished-goods receipt's header dates, and the date cells.
    for (const char *c : {"Xs_M_ReturnMoney:15", "Xs_O_OrderBill:012", "Cg_orderinput:008", "KF_FrmStockIn:010",
                          "Cg_AskPriceInput:009"})
        EXPECT_TRUE(swept.contains(QString::fromLatin1(c))) << c << ' ' << swept.join(u' ').toStdString();
}
