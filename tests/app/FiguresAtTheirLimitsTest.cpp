#include "app/InstalledDocumentEntry.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"

#include <QTest>
#include <gtest/gtest.h>

#include <initializer_list>

using namespace ly;

namespace {

const QString kOutOfRange = QStringLiteral("录入数据超出允许范围!");

// The installed document windows on an account set whose digit counts let
// the editors take a figure of 35 whole digits, with enough stock for any
// quantity an issue is typed with here.
class DbFiguresAtTheirLimits : public InstalledDocumentEntryTest {
protected:
    void SetUp() override
    {
        InstalledDocumentEntryTest::SetUp();
        saved_ = numberPrecisions();
        setNumberPrecisions({{38, 2}, {38, 2}, {38, 4}});
        owner().execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = 1000000"));
    }
    void TearDown() override
    {
        setNumberPrecisions(saved_);
        InstalledDocumentEntryTest::TearDown();
    }
    long long count(const QString &table)
    {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }
    // The code of the first column the operator may type in whose data
    // type is one of `types`; empty for none.
    static QString firstColumn(const EntryGrid &e, std::initializer_list<int> types)
    {
        for (int c = e.beginCol(); c <= e.lastCol(); ++c)
            for (int t : types)
                if (e.editableShown(c) && e.layout.col(c).Specs.Text_Data_Type == t)
                    return e.layout.col(c).Texts.ColIndex;
        return {};
    }
    static QStringList line1(const DocumentWindow &w)
    {
        QStringList cells;
        const int row = w.entry->rowOfLine(1);
        for (int c = 0; c < w.WglrGrid->Cols(); ++c)
            cells << w.WglrGrid->TextMatrix(row, c);
        return cells;
    }
    std::string toldSince(qsizetype told) const { return ui_->texts().mid(told).join(u'|').toStdString(); }
    // `text` typed (or pasted: the key filter takes no "e") into cell `code`
    // of line 1 is refused in the words of a figure beyond its column, the
    // rest of the line as it was, and so is 保存 with it in the editor,
    // which stores nothing; Esc, and the cell takes `fixed` without a word.
    void expectRefused(DocumentWindow &w, const QString &code, const QString &text, const QString &fixed)
    {
        SCOPED_TRACE(code.toStdString() + " " + text.toStdString());
        const QStringList before = line1(w);
        const long long documents = count(w.description().headerTable);
        const qsizetype told = ui_->texts().size();
        if (text.contains(u'e'))
            pasteCell(w, 1, code, text);
        else
            typeCell(w, 1, code, text);
        EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
        QStringList after = line1(w);
        EXPECT_EQ(after.at(w.entry->colOf(code)).toStdString(), text.toStdString());
        after[w.entry->colOf(code)] = before.at(w.entry->colOf(code));
        EXPECT_EQ(after.join(u'|').toStdString(), before.join(u'|').toStdString());
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
        EXPECT_EQ(w.operStatus().toStdString(), "2");
        EXPECT_EQ(count(w.description().headerTable), documents);
        ASSERT_TRUE(w.entry->editorVisible());
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Escape);
        typeCell(w, 1, code, fixed);
        EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
    }

    NumberPrecisions saved_;
};

} // namespace

// Every document window with lines, on a new document whose line 1 holds a
// material and a quantity: a quantity or a price beyond what its
// column holds (19 digits, or "1e30", which the decimal itself would take)
// is refused at its cell in the save's words for such a value, before the
// line's arithmetic or the totals strip meet it, and nothing is stored. A
// quantity and a price each within its column whose amount is beyond the
// amount's column (99999 at 99999999999) are refused at the price, the line
// showing again what it showed. No message anywhere holds the
// decimal's own text.
TEST_F(DbFiguresAtTheirLimits, AFigureBeyondItsColumnIsRefusedAtItsCellInEveryWindow)
{
    QStringList swept;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w || !w->entry || !w->description().hasLines) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        const QString quantity = firstColumn(*w->entry, {TypeSignedQuantity, TypeUnsignedQuantity});
        const QString price = firstColumn(*w->entry, {TypePrice, TypeSignedDecimal});
        if (quantity.isEmpty()) {
            registry_.release(kind);
            continue;
        }
        swept << kind;
        // All the stock there is: the stocktake counts what its book holds.
        const QString all = QStringLiteral("1000000");
        if (cell(*w, 1, quantity).isEmpty())
            typeCell(*w, 1, quantity, all);
        // A price of digits of its own (the purchase documents') never takes
        // more of them as typed: only the pasted exponent form reaches it.
        const bool ownDigits = !price.isEmpty() && w->entry->layout.col(w->entry->colOf(price)).Specs.Text_Int_Length > 0;
        for (const char *figure : {"9300000000000000000", "1e30"}) {
            expectRefused(*w, quantity, QString::fromLatin1(figure), all);
            if (!price.isEmpty() && (!ownDigits || *figure == '1'))
                expectRefused(*w, price, QString::fromLatin1(figure), QStringLiteral("1"));
        }
        // The request for quotation prices no amount.
        if (!price.isEmpty() && kind != u"Cg_AskPriceInput") {
            const qsizetype told = ui_->texts().size();
            typeCell(*w, 1, quantity, QStringLiteral("99999"));
            EXPECT_EQ(toldSince(told), "");
            expectRefused(*w, price, QStringLiteral("99999999999"), QStringLiteral("1"));
        }
        registry_.release(kind);
    }
    EXPECT_GE(swept.size(), 28) << swept.join(u' ').toStdString();
    for (const QString &text : ui_->texts())
        EXPECT_FALSE(text.contains(QStringLiteral("overflow"), Qt::CaseInsensitive)) << text.toStdString();
}

namespace {

// The installed document windows whose lines price an amount of their
// quantity: not the request for quotation (no amount), nor the stocktake
// (its amount is the difference from the book's at the price).
bool pricesAnAmount(const DocumentWindow &w)
{
    const QString name = w.description().windowName;
    return name != u"Cg_AskPriceInput" && name != u"KF_FrmPDD";
}

} // namespace

// Every document window whose lines price an amount, on a new document whose
// line 1 holds a material: a quantity of 99999999999 at a price of 999999999
// makes an amount beyond its column, and a 13-digit quantity at 1.11 one of
// 16 significant digits, more than a stored figure keeps. Either is refused
// at the cell that makes it, in the words for a figure beyond its column;
// Esc keeps the refused figure in its cell, and 保存 refuses it again in the
// same words and stores nothing.
TEST_F(DbFiguresAtTheirLimits, ARefusedFigureLeftInItsCellIsRefusedAgainAtSave)
{
    owner().execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = 9999999999999"));
    QStringList swept;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w || !w->entry || !w->description().hasLines || !pricesAnAmount(*w)) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        const QString quantity = firstColumn(*w->entry, {TypeSignedQuantity, TypeUnsignedQuantity});
        const QString price = firstColumn(*w->entry, {TypePrice, TypeSignedDecimal});
        if (quantity.isEmpty() || price.isEmpty()) {
            registry_.release(kind);
            continue;
        }
        swept << kind;
        const long long documents = count(w->description().headerTable);
        for (const auto &[q, p] : {std::pair{"99999999999", "999999999"}, std::pair{"9999999999999", "1.11"}}) {
            SCOPED_TRACE(std::string(q) + " at " + p);
            const qsizetype told = ui_->texts().size();
            // The quantity may be refused already, at a price or plan price
            // the line holds.
            QString refusedAt = quantity;
            typeCell(*w, 1, quantity, QString::fromLatin1(q));
            if (!w->entry->editorVisible()) {
                refusedAt = price;
                typeCell(*w, 1, price, QString::fromLatin1(p));
            }
            EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
            ASSERT_TRUE(w->entry->editorVisible());
            const QString left = w->entry->Ydtext->text();
            QTest::keyClick(w->entry->Ydtext, Qt::Key_Escape);
            EXPECT_EQ(cell(*w, 1, refusedAt), left);
            w->runToolbarAction(QStringLiteral("bc"));
            EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
            EXPECT_EQ(w->operStatus().toStdString(), "2");
            EXPECT_EQ(count(w->description().headerTable), documents);
            ASSERT_TRUE(w->entry->editorVisible());
            QTest::keyClick(w->entry->Ydtext, Qt::Key_Escape);
            typeCell(*w, 1, refusedAt, refusedAt == price ? QStringLiteral("1") : QStringLiteral("2"));
            typeCell(*w, 1, quantity, QStringLiteral("2"));
            typeCell(*w, 1, price, QStringLiteral("1"));
        }
        registry_.release(kind);
    }
    EXPECT_GE(swept.size(), 25) << swept.join(u' ').toStdString();
}
// Where a line's price is worked out of its amount (the amount typed at a
// quantity of 1), a price beyond the price's column is refused at the
// amount, though the amount itself fits its own; Esc, and 保存 refuses it
// again. So it is in every window whose lines price an amount.
TEST_F(DbFiguresAtTheirLimits, APriceComputedBeyondItsColumnIsRefusedAtTheAmount)
{
    QStringList refused, passed;
    for (const QString &kind : registry_.registeredKinds()) {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        if (!w || !w->entry || !w->description().hasLines || !pricesAnAmount(*w)) {
            registry_.release(kind);
            continue;
        }
        SCOPED_TRACE(kind.toStdString());
        showWithParams(*w, DocumentOpen{});
        enterNewDocument(*w);
        const QString quantity = firstColumn(*w->entry, {TypeSignedQuantity, TypeUnsignedQuantity});
        const QString amount = firstColumn(*w->entry, {TypeSignedAmount, TypeUnsignedAmount});
        if (quantity.isEmpty() || amount.isEmpty()) {
            registry_.release(kind);
            continue;
        }
        typeCell(*w, 1, quantity, QStringLiteral("1"));
        const long long documents = count(w->description().headerTable);
        const qsizetype told = ui_->texts().size();
        typeCell(*w, 1, amount, QStringLiteral("500000000000"));
        if (toldSince(told).empty()) {
            passed << kind;
            registry_.release(kind);
            continue;
        }
        refused << kind;
        EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
        ASSERT_TRUE(w->entry->editorVisible());
        QTest::keyClick(w->entry->Ydtext, Qt::Key_Escape);
        w->runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
        EXPECT_EQ(count(w->description().headerTable), documents);
        registry_.release(kind);
    }
    EXPECT_EQ(passed.join(u' ').toStdString(), "");
    EXPECT_GE(refused.size(), 23) << refused.join(u' ').toStdString();
}

// Every figure field of every document window's header whose digits the
// account set's widths bound (those of digits of their own never take more
// as typed): a figure beyond its column typed and left is refused in the
// words for it, the focus back in the field; the money receipt's amount of
// 19 digits, left there, is refused again by 保存, which stores nothing.
TEST_F(DbFiguresAtTheirLimits, AHeaderFigureBeyondItsColumnIsRefusedWhereItIsTyped)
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
        for (int i = 0; i < w->fieldCount(); ++i) {
            EntryField *f = w->LrText(i);
            if (!f || !f->isEnabled() || !f->isVisible() || !isFigureType(f->fieldLayout().dataType) ||
                f->fieldLayout().intLength > 0)
                continue;
            int next = 0;
            while (next < w->fieldCount() && (next == i || !w->LrText(next) || !w->LrText(next)->isEnabled()))
                ++next;
            SCOPED_TRACE(f->fieldLayout().caption.toStdString());
            swept << kind + u':' + QString::number(i);
            const qsizetype told = ui_->texts().size();
            type(*w, i, QStringLiteral("9300000000000000000"), next);
            EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
            EXPECT_TRUE(f->hasFocus());
            f->setValue(QString());
        }
        registry_.release(kind);
    }
    swept.sort();
    EXPECT_EQ(swept.join(u' ').toStdString(), "Cg_orderinput:15 Cg_orderinput:16 Tr_RoadLading:5 Xs_C_Contract:16 "
                                              "Xs_M_ReturnMoney:11 Xs_M_ReturnMoney:13 Xs_O_OrderBill:16");

    DocumentWindow &w = open(QStringLiteral("Xs_M_ReturnMoney"), {});
    enterNewDocument(w);
    const long long receipts = count(QStringLiteral("Xs_ReturnMoney"));
    const qsizetype told = ui_->texts().size();
    type(w, 13, QStringLiteral("1234567890123456789"), 0);
    EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), receipts);
}

// On digit counts that let the editors take more decimals than the columns
// keep (amounts 4, quantities 6): a figure of more decimals than its
// column is refused where it is typed, in the money receipt's header as in
// a sales order's cell, and again by 保存, which stores nothing, rather than
// rounded without a word (1234567890.123456 as 1234567890.1235); a figure
// of as many decimals as the column keeps is stored exactly.
TEST_F(DbFiguresAtTheirLimits, AFigureOfMoreDecimalsThanItsColumnIsRefusedNotRounded)
{
    setNumberPrecisions({{38, 8}, {38, 8}, {38, 8}});
    DocumentWindow &w = open(QStringLiteral("Xs_M_ReturnMoney"), {});
    enterNewDocument(w);
    const long long receipts = count(QStringLiteral("Xs_ReturnMoney"));
    qsizetype told = ui_->texts().size();
    type(w, 13, QStringLiteral("1234567890.123456"), 0);
    EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), receipts);
    type(w, 13, QStringLiteral("1234567890.1234"), 0);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << toldSince(told);
    EXPECT_EQ(owner().query(QStringLiteral("SELECT ReturnMoney FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {w.billId()})
                  .dec(u"ReturnMoney"),
              *Decimal::parse(QStringLiteral("1234567890.1234")));

    DocumentWindow &order = open(QStringLiteral("Xs_O_OrderBill"), {});
    enterNewDocument(order);
    const long long orders = count(order.description().headerTable);
    told = ui_->texts().size();
    typeCell(order, 1, QStringLiteral("005"), QStringLiteral("1.1234567"));
    EXPECT_EQ(toldSince(told), kOutOfRange.toStdString());
    ASSERT_TRUE(order.entry->editorVisible());
    QTest::keyClick(order.entry->Ydtext, Qt::Key_Escape);
    order.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(toldSince(told), (kOutOfRange + u'|' + kOutOfRange).toStdString());
    EXPECT_EQ(count(order.description().headerTable), orders);
}
