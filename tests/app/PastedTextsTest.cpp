#include "app/InstalledDocumentEntry.h"
#include "core/InputFilters.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "templates/QueryDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

const std::string kOutOfRange = "录入数据超出允许范围!";

// A value in each of the forms a spreadsheet or a mail hands it over in.
QStringList pastedForms(const QString &value)
{
    return {u' ' + value + u' ', u'\t' + value, value + u'\t', QChar(0x3000) + value + QChar(0x3000),
            value + QStringLiteral("\r\n")};
}

// The installed windows on digit counts of two decimals for amounts and
// quantities, four for prices, as the session's.
class DbPastedTexts : public InstalledDocumentEntryTest {
protected:
    void SetUp() override
    {
        InstalledDocumentEntryTest::SetUp();
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 2}, {16, 2}, {16, 4}});
    }
    void TearDown() override
    {
        setNumberPrecisions(saved_);
        InstalledDocumentEntryTest::TearDown();
    }
    std::string toldSince(qsizetype told) const { return ui_->texts().mid(told).join(u'|').toStdString(); }

    // Pastes `text` over header field `index` as the field's context menu
    // does, or by Ctrl+V, then leaves it for field `next` (which checks it).
    static void pasteField(EntryField &f, const QString &text, QWidget &next, bool byKey = false)
    {
        f.setFocus();
        f.selectAll();
        QApplication::clipboard()->setText(text);
        if (byKey)
            QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
        else
            f.paste();
        next.setFocus(Qt::MouseFocusReason);
    }
    // The same over the cell `code` of line `line`, then Enter; by Ctrl+V
    // into its open editor, or on the cell not yet in edit (`onClosedCell`),
    // which opens the editor with the paste.
    static void pasteCellBy(DocumentWindow &w, int line, const QString &code, const QString &text, bool byKey,
                            bool onClosedCell = false)
    {
        if (!byKey) {
            pasteCell(w, line, code, text);
            return;
        }
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
        QApplication::clipboard()->setText(text);
        if (onClosedCell) {
            w.entry->HideCellEditors();
            QTest::keyClick(w.WglrGrid, Qt::Key_V, Qt::ControlModifier);
            ASSERT_TRUE(w.entry->editorVisible());
        } else {
            w.entry->ShowCellEditor();
            w.entry->Ydtext->selectAll();
            QTest::keyClick(w.entry->Ydtext, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    }

    NumberPrecisions saved_;
};

// Where a pasted value goes in a sales order, and where its store writes
// it: a header field or a cell of line 1 of each kind (date, code,
// figure), with a text of the value that is longer than the field or cell
// takes, or of more decimals than it takes.
struct Door {
    enum Kind { Date, Code, Figure };
    const char *what;
    Kind kind;
    int field;        // header field, or -1
    const char *cell; // or the cell of line 1
    const char *value;
    QString overLong;
    const char *column; // of the header table, or of the line table for a cell
};

} // namespace

// Every kind of field and cell of a document (date, code, figure, in the
// header and in the grid), each given its value pasted as a spreadsheet or
// a mail hands it over (blanks, a tab, full-width spaces around it, a line
// break after it), by the context menu and by Ctrl+V alike: the field's or
// cell's check takes the value, and the store writes that value, never one
// the field's length cut it into. A text longer than the field or cell
// holds, or a figure of more decimals than it takes, is refused as it is
// pasted in the words for it, the field or cell keeping what it held.
TEST_F(DbPastedTexts, WhatIsPastedIsTheValueStoredOrItIsRefused)
{
    using D = Door;
    const Door doors[] = {
        {"header date", D::Date, 1, nullptr, "2024-04-15", QStringLiteral("2024-04-15 10:30"), "OrderDate"},
        {"header code", D::Code, 6, nullptr, "04", QStringLiteral("04") + QString(39, u'0'), "DeptCode"},
        {"header figure", D::Figure, 16, nullptr, "12.5", QStringLiteral("12.345"), "Ernest"},
        {"cell code", D::Code, -1, "001", "KM2", QString(41, u'K'), "WareCode"},
        {"cell figure", D::Figure, -1, "005", "3", QStringLiteral("3.125"), "Quantity"},
        {"cell date", D::Date, -1, "012", "2024-05-10", QStringLiteral("2024-05-10 10:30"), "PrepareDate"},
    };
    // What the store wrote, as the value was written in the table above.
    const auto stored = [&](const DocumentWindow &w, const Door &d) -> std::string {
        const DocumentDescription &desc = w.description();
        const QString column = QString::fromLatin1(d.column);
        const RecordSet rs = owner().query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                               .arg(column, d.field >= 0 ? desc.headerTable : desc.lineTable, desc.idColumn),
                                           {w.billId()});
        if (rs.eof())
            return "(nothing)";
        switch (d.kind) {
        case D::Date: return rs.date(column).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        case D::Figure:
            return rs.dec(column) == *Decimal::parse(QString::fromLatin1(d.value)) ? d.value : rs.text(column).toStdString();
        case D::Code: return rs.trimmed(column).toStdString();
        }
        return {};
    };
    const QStringList forms = pastedForms(QStringLiteral("%1"));
    // By the menu, by Ctrl+V in the open editor, by Ctrl+V on the cell.
    for (const int how : {0, 1, 2})
        for (const QString &form : forms) {
            const bool byKey = how > 0;
            SCOPED_TRACE(("[" + form + "]" + (how == 2 ? " by Ctrl+V on the cell" : byKey ? " by Ctrl+V" : " by the menu")).toStdString());
            DocumentWindow &w = open(QStringLiteral("Xs_O_OrderBill"), {});
            enterNewDocument(w);
            const qsizetype told = ui_->texts().size();
            for (const Door &d : doors) {
                SCOPED_TRACE(d.what);
                const QString text = form.arg(QString::fromLatin1(d.value));
                if (d.field >= 0)
                    pasteField(*w.LrText(d.field), text, *w.LrText(0), byKey);
                else
                    pasteCellBy(w, 1, QString::fromLatin1(d.cell), text, byKey, how == 2);
                EXPECT_EQ(toldSince(told), "");
            }
            w.runToolbarAction(QStringLiteral("bc"));
            ASSERT_GT(w.billId(), 0) << toldSince(told);
            for (const Door &d : doors)
                EXPECT_EQ(stored(w, d), d.value) << d.what;
            registry_.release(QStringLiteral("Xs_O_OrderBill"));
        }

    DocumentWindow &w = open(QStringLiteral("Xs_O_OrderBill"), {});
    enterNewDocument(w);
    for (const int how : {0, 1, 2})
        for (const Door &d : doors) {
            const bool byKey = how > 0;
            SCOPED_TRACE(std::string(d.what) + (how == 2 ? " by Ctrl+V on the cell" : byKey ? " by Ctrl+V" : " by the menu"));
            const QString before = d.field >= 0 ? w.LrText(d.field)->text() : cell(w, 1, QString::fromLatin1(d.cell));
            const qsizetype told = ui_->texts().size();
            if (d.field >= 0)
                pasteField(*w.LrText(d.field), d.overLong, *w.LrText(0), byKey);
            else
                pasteCellBy(w, 1, QString::fromLatin1(d.cell), d.overLong, byKey, how == 2);
            EXPECT_EQ(toldSince(told), kOutOfRange);
            EXPECT_EQ(d.field >= 0 ? w.LrText(d.field)->text() : cell(w, 1, QString::fromLatin1(d.cell)), before);
        }
}

// A text of one line pasted with a line break or a tab inside it (two
// cells of a spreadsheet, two lines of a mail), by the menu or by Ctrl+V,
// is refused whole in the words for it, the field or cell keeping what it
// held: the money receipt's handler and bill number, the order's material
// cell. What stands around it on one line is taken as ever, and the
// receipt's amount takes a paste by Ctrl+V as it takes one by the menu, its
// store without the blanks around it.
TEST_F(DbPastedTexts, ATextOfOneLineIsNeverStoredWithABreakInside)
{
    DocumentWindow &r = open(QStringLiteral("Xs_M_ReturnMoney"), {});
    enterNewDocument(r);
    const int processor = 9, billNo = 12, amount = 13;
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by Ctrl+V" : "by the menu");
        for (const auto &[field, text] : {std::pair{processor, QStringLiteral("KM1\nKM3")},
                                          std::pair{billNo, QStringLiteral("a\tb")},
                                          std::pair{processor, QStringLiteral("KM1\r\nKM3\r\n")}}) {
            const QString before = r.LrText(field)->text();
            const qsizetype told = ui_->texts().size();
            pasteField(*r.LrText(field), text, *r.LrText(0), byKey);
            EXPECT_EQ(toldSince(told), kOutOfRange);
            EXPECT_EQ(r.LrText(field)->text(), before);
        }
        const qsizetype told = ui_->texts().size();
        pasteField(*r.LrText(processor), QStringLiteral("张 三\r\n"), *r.LrText(amount), byKey);
        pasteField(*r.LrText(amount), QStringLiteral(" 12.5 "), *r.LrText(0), byKey);
        EXPECT_EQ(toldSince(told), "");
        EXPECT_EQ(r.LrText(amount)->text(), QStringLiteral(" 12.5 "));
    }
    r.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(r.billId(), 0);
    const RecordSet rs = owner().query(
        QStringLiteral("SELECT Processor, billno, ReturnMoney FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {r.billId()});
    EXPECT_EQ(rs.text(u"Processor"), QStringLiteral("张 三"));
    EXPECT_EQ(rs.text(u"billno"), QString());
    EXPECT_EQ(rs.dec(u"ReturnMoney"), *Decimal::parse(QStringLiteral("12.5")));

    DocumentWindow &o = open(QStringLiteral("Xs_O_OrderBill"), {});
    enterNewDocument(o);
    for (const bool byKey : {false, true}) {
        const qsizetype told = ui_->texts().size();
        pasteCellBy(o, 1, QStringLiteral("001"), QStringLiteral("KM2\tKM3"), byKey);
        EXPECT_EQ(toldSince(told), kOutOfRange);
        EXPECT_EQ(cell(o, 1, QStringLiteral("001")), QStringLiteral("KM1"));
        if (o.entry->editorVisible())
            QTest::keyClick(o.entry->Ydtext, Qt::Key_Escape);
    }
}

// A list's conditions take a pasted date, year or month as the value it
// is: the sales order list's dates and the purchase plan list's year and
// month ask for the value pasted (never 2024-04-01 for " 2024-04-16 ",
// 202 for " 2024" or 1 for " 12"), and a text longer than the field holds
// is refused as it is pasted, the field keeping what it held.
TEST_F(DbPastedTexts, AListIsQueriedByTheValuePastedIntoItsConditions)
{
    const struct {
        const char *kind;
        const char *dialog;
        int field;
        const char *value;
        QString overLong;
        QVariant asked;
    } conditions[] = {
        {"date from", "Xs_O_OrderQuery", 0, "2024-04-01", QStringLiteral("2024-04-01 08:00"), QDate(2024, 4, 1)},
        {"date to", "Xs_O_OrderQuery", 1, "2024-04-16", QStringLiteral("2024-04-16 18:00"), QDate(2024, 4, 16)},
        {"year", "Cg_PlanListQuery", 0, "2024", QStringLiteral("20245"), QStringLiteral("2024")},
        {"month", "Cg_PlanListQuery", 1, "12", QStringLiteral("123"), QStringLiteral("12")},
    };
    for (const auto &c : conditions) {
        SCOPED_TRACE(c.kind);
        auto *q = dynamic_cast<QueryDialog *>(registry_.instance(QString::fromLatin1(c.dialog)));
        ASSERT_NE(q, nullptr);
        q->show();
        EntryField &f = *q->field(c.field);
        QWidget &next = *q->QdCommand;
        for (const QString &text : pastedForms(QString::fromLatin1(c.value))) {
            SCOPED_TRACE(("[" + text + "]").toStdString());
            const qsizetype told = ui_->texts().size();
            pasteField(f, text, next);
            ASSERT_TRUE(q->CheckQueryRanges()) << toldSince(told);
            EXPECT_EQ(toldSince(told), "");
            EXPECT_TRUE(q->condition().args.contains(c.asked)) << q->condition().sql.toStdString();
        }
        const QString before = f.text();
        const qsizetype told = ui_->texts().size();
        pasteField(f, c.overLong, next);
        EXPECT_EQ(toldSince(told), kOutOfRange);
        EXPECT_EQ(f.text(), before);
        q->hide();
        registry_.release(QString::fromLatin1(c.dialog));
    }
}
