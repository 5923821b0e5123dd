#include "app/InstalledDocumentEntry.h"
#include "core/InputFilters.h"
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

} // namespace

// Every editable date cell of every document window's grid, on a new
// document whose line 1 holds a material: a text that is no date in any
// form a date cell takes ("20240501", 30 February, a thirteenth month) is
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
            for (const char *no : {"20240501", "2024-2-30", "2024-13-01"}) {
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
