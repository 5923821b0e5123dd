#include "app/InstalledDocumentEntry.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

class DbCellsRefusedAndLeft : public InstalledDocumentEntryTest {
protected:
    long long count(const QString &table)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    std::string toldSince(qsizetype told) const { return ui_->texts().mid(told).join(u'|').toStdString(); }
};

} // namespace

// Every document window with lines, on a new document whose line 1 holds
// KM1: a material typed on line 2 that its cell refuses (a code on no
// file; KM1 again where a material is taken once) and left there with Esc
// is refused again by 保存 in the cell's very words, and nothing is stored:
// no save stores a line its own cell refused.
TEST_F(DbCellsRefusedAndLeft, ACodeRefusedAtItsCellAndLeftWithEscIsRefusedAgainBySave)
{
    QStringList unknown, twice;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w || !w->entry || !w->description().hasLines) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        EntryGrid &e = *w->entry;
        const QString material = QStringLiteral("001");
        if (!e.editableShown(e.colOf(material))) {
            registry_.release(kind);
            continue;
        }
        const long long documents = count(w->description().headerTable);
        for (const char *code : {"NOSUCH", "KM1"}) {
            SCOPED_TRACE(code);
            const qsizetype told = ui_->texts().size();
            typeCell(*w, 2, material, QString::fromLatin1(code));
            const std::string refusal = toldSince(told);
            if (refusal.empty() || !e.editorVisible()) {
                // A window that takes the same material on two lines.
                EXPECT_EQ(std::string(code), "KM1") << refusal;
                e.HideCellEditors();
                continue;
            }
            (*code == 'N' ? unknown : twice) << kind;
            QTest::keyClick(e.Ydtext, Qt::Key_Escape);
            EXPECT_EQ(cell(*w, 2, material).toStdString(), code);
            const qsizetype saved = ui_->texts().size();
            w->runToolbarAction(QStringLiteral("bc"));
            EXPECT_EQ(toldSince(saved), refusal);
            EXPECT_EQ(w->operStatus().toStdString(), "2");
            EXPECT_EQ(count(w->description().headerTable), documents);
            if (e.editorVisible())
                QTest::keyClick(e.Ydtext, Qt::Key_Escape);
            // Line 2 as it was: nothing left on it to refuse.
            e.selectQuietly(e.rowOfLine(2), e.colOf(material));
            e.ShowCellEditor();
            e.Ydtext->clear();
            QTest::keyClick(e.Ydtext, Qt::Key_Return);
            e.HideCellEditors();
        }
        registry_.release(kind);
    }
    for (const char *k : {"KF_FrmMateIn", "Balance_KF_MateIn", "Xs_O_OrderBill", "KF_FrmSellOut"})
        EXPECT_TRUE(unknown.contains(QString::fromLatin1(k))) << k << ' ' << unknown.join(u' ').toStdString();
    for (const char *k : {"Xs_Q_Quotation", "Xs_C_ConsignBill", "Xs_Q_QuitWare"})
        EXPECT_TRUE(twice.contains(QString::fromLatin1(k))) << k << ' ' << twice.join(u' ').toStdString();
}
