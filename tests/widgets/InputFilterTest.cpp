#include "core/InputFilters.h"
#include "support/ScriptedResponder.h"
#include "widgets/LineEditFilters.h"
#include "widgets/TypedField.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Markers inside a typed sequence for keys that type no plain character.
constexpr char16_t kHome = 0xE000;      // Home key: caret to 0
constexpr char16_t kSelectAll = 0xE001; // the whole text selected
constexpr char16_t kCtrlV = 0xE002;     // Ctrl+V with "12" on the clipboard

void press(QLineEdit &field, int key, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(&field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(&field, &up);
}

void typeInto(QLineEdit &field, const QString &keys)
{
    for (const QChar ch : keys) {
        if (ch == QChar(kHome)) {
            press(field, Qt::Key_Home, Qt::NoModifier, QString());
        } else if (ch == QChar(kSelectAll)) {
            field.selectAll();
        } else if (ch == QChar(kCtrlV)) {
            QApplication::clipboard()->setText(QStringLiteral("12"));
            // As a test keyboard sends it: the letter as text, Ctrl held.
            press(field, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        } else {
            const ushort u = ch.unicode();
            int key = Qt::Key_unknown;
            if (u >= 'a' && u <= 'z')
                key = Qt::Key_A + (u - 'a');
            else if (u >= 0x20 && u < 0x7f)
                key = u;
            press(field, key, Qt::NoModifier, QString(ch));
        }
    }
}

void pasteInto(QLineEdit &field, const QString &text)
{
    QApplication::clipboard()->setText(text);
    field.paste();
}

class InputFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = numberPrecisions();
        NumberPrecisions p;
        p.amount = {16, 2};   // 13 integer digits
        p.quantity = {12, 3}; // 8
        p.price = {10, 4};    // 5
        setNumberPrecisions(p);
        ui_.answer(ResultOk, 1000);
    }
    void TearDown() override { setNumberPrecisions(saved_); }
    // What was told since `from`, one message after the other.
    std::string toldSince(qsizetype from) const { return ui_.texts().mid(from).join(u'|').toStdString(); }

    NumberPrecisions saved_;
    ScriptedResponder ui_;
};

const std::string kOutOfRange = "录入数据超出允许范围!";

struct FieldCase {
    int type;
    int ownInt;
    int ownDeci;
    bool pasted; // else typed key by key
    QString input;
    QString expect;
    bool told = false; // refused in the words for a figure beyond its field
};

QString digits(int n, char first = '1')
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + (first - '0' + i) % 10);
    return s;
}

} // namespace

// Each row: a field of a data type (with its own lengths), what the operator
// typed or pasted into it, and what the field then holds. A key beyond the
// digits does not go in; a paste beyond them is refused whole and told,
// never cut to another number.
TEST_F(InputFilters, FieldsByDataType)
{
    const bool T = false, P = true;
    const QString home(kHome), selAll(kSelectAll), ctrlV(kCtrlV);
    const FieldCase cases[] = {
        // 0 free text: only the apostrophe goes; blanks are trimmed only then.
        {0, 0, 0, T, QStringLiteral("a'b 中"), QStringLiteral("ab 中")},
        {0, 0, 0, P, QStringLiteral("O'Brien"), QStringLiteral("OBrien")},
        {0, 0, 0, P, QStringLiteral(" a b "), QStringLiteral(" a b ")},
        {0, 0, 0, P, QStringLiteral(" x'y "), QStringLiteral("xy")},
        {0, 3, 0, P, QStringLiteral("abcdef"), QString(), true},
        // 1 single-byte text: ASCII; the editing keys (Ctrl+V) work in
        // every type, what they paste judged as a paste.
        {1, 0, 0, T, QStringLiteral("ab!中é"), QStringLiteral("ab!")},
        {1, 0, 0, P, QStringLiteral("ab中c"), QStringLiteral("abc")},
        {1, 0, 0, T, ctrlV, QStringLiteral("12")},
        // 2 letters and digits
        {2, 0, 0, T, QStringLiteral("a-B 7中１"), QStringLiteral("aB7")},
        {2, 0, 0, P, QStringLiteral("A-b 7'"), QStringLiteral("Ab7")},
        {2, 0, 0, T, ctrlV, QStringLiteral("12")},
        // 3 signed whole number: "-" only at the caret's position 0
        {3, 0, 0, T, QStringLiteral("4-5.a"), QStringLiteral("45")},
        {3, 0, 0, T, QStringLiteral("-45"), QStringLiteral("-45")},
        {3, 0, 0, T, QStringLiteral("45") + home + QStringLiteral("-"), QStringLiteral("-45")},
        {3, 0, 0, P, QStringLiteral("4-5"), QStringLiteral("4-5")},
        // 4 unsigned whole number
        {4, 0, 0, T, QStringLiteral("4-5"), QStringLiteral("45")},
        {4, 0, 0, P, QStringLiteral("-45"), QStringLiteral("45")},
        {4, 0, 0, T, ctrlV, QStringLiteral("12")},
        {7, 0, 0, T, ctrlV, QStringLiteral("12")},
        {9, 0, 0, T, ctrlV, QStringLiteral("12")},
        {4, 3, 0, P, QStringLiteral("45678"), QString(), true},
        {4, 3, 0, T, QStringLiteral("45678"), QStringLiteral("456")},
        // 5 signed decimal
        {5, 0, 0, T, QStringLiteral("-4.5.6"), QStringLiteral("-4.56")},
        {5, 0, 0, T, QStringLiteral("4-"), QStringLiteral("4")},
        {5, 0, 0, T, QStringLiteral("-") + home + QStringLiteral("-"), QStringLiteral("--")},
        {5, 3, 0, T, QStringLiteral("12.5"), QStringLiteral("12.")},
        // 6 unsigned decimal
        {6, 0, 0, T, QStringLiteral("4.5.6"), QStringLiteral("4.56")},
        {6, 0, 0, T, QStringLiteral("4.5") + selAll + QStringLiteral("."), QStringLiteral("4.5")},
        {6, 0, 0, T, QStringLiteral("-4１"), QStringLiteral("4")},
        {6, 0, 0, P, QStringLiteral("-4.5"), QStringLiteral("4.5")},
        {6, 0, 2, T, QStringLiteral("12.345"), QStringLiteral(".34")},
        // 7 date: slashes reach the field's check, which rewrites them
        {7, 0, 0, T, QStringLiteral("2006-03-07a."), QStringLiteral("2006-03-07")},
        {7, 0, 0, T, QStringLiteral("2024/7/1"), QStringLiteral("2024/7/1")},
        {7, 0, 0, P, QStringLiteral("2006/3/7"), QStringLiteral("2006/3/7")},
        // 8 signed amount: 13 integer digits, 2 decimals
        {8, 0, 0, P, digits(14) + QStringLiteral(".123"), QString(), true},
        {8, 0, 0, P, digits(13) + QStringLiteral(".123"), QString(), true},
        {8, 0, 0, P, QStringLiteral("-") + digits(13), QString(), true},
        {8, 0, 0, P, digits(13) + QStringLiteral(".12"), digits(13) + QStringLiteral(".12")},
        {8, 3, 0, T, QStringLiteral("-1.567"), QStringLiteral("-1.56")},
        // 9 signed quantity: 8 and 3
        {9, 0, 0, P, QStringLiteral("-123456789.12345"), QString(), true},
        {9, 0, 0, P, QStringLiteral("-1234567.123"), QStringLiteral("-1234567.123")},
        // 10 price: 5 and 4, never negative
        {10, 0, 0, P, QStringLiteral("-123456.78901"), QString(), true},
        {10, 0, 0, P, QStringLiteral("-12345.789"), QStringLiteral("12345.789")},
        {10, 0, 0, T, QStringLiteral("-1.5"), QStringLiteral("1.5")},
        // 11 unsigned amount, 12 unsigned quantity
        {11, 0, 0, T, QStringLiteral("-5.678"), QStringLiteral("5.67")},
        {12, 0, 0, P, QStringLiteral("-1.23456"), QString(), true},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 (%2,%3) %4 [%5]")
                         .arg(c.type)
                         .arg(c.ownInt)
                         .arg(c.ownDeci)
                         .arg(c.pasted ? "pasted" : "typed", c.input)
                         .toStdString());
        QLineEdit field;
        attachDataType(&field, c.type, c.ownInt, c.ownDeci);
        const qsizetype told = ui_.texts().size();
        if (c.pasted)
            pasteInto(field, c.input);
        else
            typeInto(field, c.input);
        EXPECT_EQ(field.text(), c.expect);
        EXPECT_EQ(toldSince(told), c.told ? kOutOfRange : "");
    }
}

// A cell editor takes what the operator pastes or types as it stands, or
// not at all: nothing is dropped from it or cut off in silence, and what
// it refuses leaves the cell's text as it was.
TEST_F(InputFilters, ACellEditorTakesAnEditAsItStandsOrNotAtAll)
{
    struct Case {
        const char *what;
        int type, ownInt, ownDeci;
        const char *before;
        bool pasted; // over the whole text; else typed at the end
        const char *input, *expect;
        bool told = false;
    };
    const Case cases[] = {
        {"minus pasted into an unsigned amount", TypeUnsignedAmount, 0, 0, "5", true, "-3", "5"},
        {"minus pasted into a signed quantity", TypeSignedQuantity, 0, 0, "5", true, "-3", "-3"},
        {"minus pasted into a signed price", TypeSignedDecimal, 11, 4, "", true, "-2", "-2"},
        {"too many decimals pasted", TypeSignedAmount, 0, 0, "5", true, "1.234", "5", true},
        {"digits that fit pasted", TypeSignedAmount, 0, 0, "5", true, "1.23", "1.23"},
        {"a wide character pasted into single-byte text", TypeAscii, 0, 0, "AB", true, "A中", "AB"},
        {"an apostrophe pasted into free text", TypeFreeText, 0, 0, "x", true, "O'Neil", "x"},
        {"letters pasted into a number: the cell's check tells", TypeSignedQuantity, 0, 0, "5", true, "abc", "abc"},
        {"a decimal typed past the limit", TypeSignedAmount, 0, 0, "", false, "12.345", "12.34"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit field;
        attachDataType(&field, c.type, c.ownInt, c.ownDeci)->keepEditsAsTheyStand(true);
        field.setText(QString::fromUtf8(c.before));
        const qsizetype told = ui_.texts().size();
        if (c.pasted) {
            field.selectAll();
            pasteInto(field, QString::fromUtf8(c.input));
        } else {
            field.end(false);
            typeInto(field, QString::fromUtf8(c.input));
        }
        EXPECT_EQ(field.text().toStdString(), c.expect);
        EXPECT_EQ(toldSince(told), c.told ? kOutOfRange : "");
    }
    // A paste refused in the middle leaves the caret where it went in.
    QLineEdit field;
    attachDataType(&field, TypeUnsignedDecimal)->keepEditsAsTheyStand(true);
    field.setText(QStringLiteral("1234"));
    field.setCursorPosition(2);
    pasteInto(field, QStringLiteral("-5"));
    EXPECT_EQ(field.text(), QStringLiteral("1234"));
    EXPECT_EQ(field.cursorPosition(), 2);
}

// A field or cell of a length, of each kind, and a text pasted into it
// (over an old one): blanks, tabs, full-width spaces and line breaks around
// it come off when it is longer than the field holds, so that the value
// pasted is the one taken; a text still too long is refused whole and told,
// the old text kept, never cut into another value (" 2024-04-16 " is never
// 2024-04-1, " 12" never 1). A text that fits stays as pasted, for the
// field's check or the store to read it, and a key beyond the length does
// not go in, without a word.
TEST_F(InputFilters, APastedTextIsTakenWholeOrNotAtAll)
{
    struct Case {
        const char *kind;
        int type, length, ownInt;
        QString pasted, expect;
        bool told;
    };
    const QString old = QStringLiteral("9");
    const Case cases[] = {
        {"date", TypeDate, 10, 0, QStringLiteral(" 2024-04-16 "), QStringLiteral("2024-04-16"), false},
        {"date", TypeDate, 10, 0, QStringLiteral("\t2024-04-16"), QStringLiteral("2024-04-16"), false},
        {"date", TypeDate, 10, 0, QStringLiteral("\u30002024-04-16\u3000"), QStringLiteral("2024-04-16"), false},
        {"date", TypeDate, 10, 0, QStringLiteral("2024-04-16\r\n"), QStringLiteral("2024-04-16"), false},
        {"date", TypeDate, 10, 0, QStringLiteral(" 2024-4-6 "), QStringLiteral(" 2024-4-6 "), false},
        {"date", TypeDate, 10, 0, QStringLiteral("2024-04-15 10:30"), old, true},
        {"year", TypeAscii, 4, 4, QStringLiteral(" 2024"), QStringLiteral("2024"), false},
        {"year", TypeAscii, 4, 4, QStringLiteral("2024\u3000"), QStringLiteral("2024"), false},
        {"year", TypeAscii, 4, 4, QStringLiteral("20245"), old, true},
        {"month", TypeAscii, 2, 2, QStringLiteral(" 12"), QStringLiteral("12"), false},
        {"month", TypeAscii, 2, 2, QStringLiteral("\t12"), QStringLiteral("12"), false},
        {"month", TypeAscii, 2, 2, QStringLiteral("123"), old, true},
        {"code", TypeFreeText, 5, 0, QStringLiteral(" S0001\t"), QStringLiteral("S0001"), false},
        {"code", TypeFreeText, 5, 0, QStringLiteral("\tS01"), QStringLiteral("\tS01"), false},
        {"code", TypeFreeText, 5, 0, QStringLiteral("S00012"), old, true},
        {"figure", TypeSignedAmount, 0, 0, QStringLiteral(" 12.5\t"), QStringLiteral(" 12.5\t"), false},
        {"figure", TypeSignedAmount, 0, 0, QStringLiteral("12.345"), old, true},
        {"figure", TypeSignedAmount, 6, 0, QStringLiteral(" 1234.5 "), QStringLiteral("1234.5"), false},
        // One line never takes a break or a tab inside it, whatever its length.
        {"text", TypeFreeText, 0, 0, QStringLiteral("KM1\nKM3"), old, true},
        {"text", TypeFreeText, 20, 0, QStringLiteral("a\tb"), old, true},
        {"text", TypeFreeText, 20, 0, QStringLiteral("KM1\r\nKM3\r\n"), old, true},
        {"text", TypeFreeText, 20, 0, QStringLiteral("a b\r\n"), QStringLiteral("a b\r\n"), false},
    };
    for (const bool cell : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(cell ? "cell " : "field ") + c.kind + " [" + c.pasted.toStdString() + "]");
            QLineEdit field;
            TypedFieldFilter *filter = attachDataType(&field, c.type, c.ownInt);
            filter->setMaxLength(c.length);
            filter->keepEditsAsTheyStand(cell);
            field.setText(old);
            field.selectAll();
            const qsizetype told = ui_.texts().size();
            pasteInto(field, c.pasted);
            EXPECT_EQ(field.text(), c.expect);
            EXPECT_EQ(toldSince(told), c.told ? kOutOfRange : "");
        }

    // A break pasted over a longer text is refused too; a text the program
    // wrote with a break in it may still be shortened.
    for (const bool cell : {false, true}) {
        QLineEdit field;
        attachDataType(&field, TypeFreeText)->keepEditsAsTheyStand(cell);
        field.setText(QStringLiteral("ABCDEFGH"));
        field.selectAll();
        const qsizetype told = ui_.texts().size();
        pasteInto(field, QStringLiteral("a\tb"));
        EXPECT_EQ(field.text(), QStringLiteral("ABCDEFGH"));
        EXPECT_EQ(toldSince(told), kOutOfRange);
        field.setText(QStringLiteral("KM1\nKM3"));
        field.end(false);
        press(field, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        EXPECT_EQ(field.text(), QStringLiteral("KM1\nKM"));
    }

    // Keys beyond the length do not go in; a text the program wrote longer
    // than the field holds is shown whole, and may be shortened.
    QLineEdit field;
    attachDataType(&field, TypeDate)->setMaxLength(10);
    const qsizetype told = ui_.texts().size();
    typeInto(field, QStringLiteral("2024-04-161"));
    EXPECT_EQ(field.text(), QStringLiteral("2024-04-16"));
    field.setText(QStringLiteral("2024-04-16 10:30"));
    EXPECT_EQ(field.text(), QStringLiteral("2024-04-16 10:30"));
    field.end(false);
    for (int i = 0; i < 3; ++i)
        press(field, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(field.text(), QStringLiteral("2024-04-16 10"));
    typeInto(field, QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("2024-04-16 10"));
    EXPECT_EQ(toldSince(told), "");
}

TEST_F(InputFilters, CleaningMovesCaretToEndAndLeavesUntouchedTextAlone)
{
    QLineEdit field;
    attachDataType(&field, TypeFreeText);
    field.setText(QStringLiteral("ab'cd")); // a stored value is shown as it is
    EXPECT_EQ(field.text(), QStringLiteral("ab'cd"));
    field.clear();
    pasteInto(field, QStringLiteral("ab'cd"));
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));
    EXPECT_EQ(field.cursorPosition(), 4);

    EXPECT_EQ(cleanedTextByType(QStringLiteral(" ab "), TypeFreeText), std::nullopt);
    EXPECT_EQ(cleanedTextByType(QStringLiteral(" 'ab "), TypeFreeText), QStringLiteral("ab"));
    EXPECT_EQ(cleanedTextByType(QStringLiteral("4-5"), TypeSignedDecimal), std::nullopt);
    EXPECT_EQ(cleanedTextByType(QStringLiteral("a😀b"), TypeAscii), QStringLiteral("ab"));
}

TEST_F(InputFilters, ControlKeysRefusedFromTypeTwoOnButBackspaceAlwaysPasses)
{
    for (int type = 1; type <= 12; ++type) {
        SCOPED_TRACE(type);
        const FieldState field{QStringLiteral("12"), 2};
        for (const KeyCode control : {KeyCode(3), KeyCode(22), KeyCode(24), KeyCode(1)}) {
            KeyCode k = control;
            FilterKeyByType(field, type, k);
            EXPECT_EQ(k != 0, type == TypeAscii);
        }
        KeyCode bs = KeyBackspace;
        FilterKeyByType(field, type, bs);
        EXPECT_EQ(bs, KeyBackspace);
    }
    KeyCode free = 3;
    FilterKeyByType(FieldState{}, TypeFreeText, free);
    EXPECT_EQ(free, KeyCode(3));
}

// The editing keys of every field, a date's and a number's too, do what the
// field's menu does: Ctrl+A selects the whole text, Ctrl+C copies it,
// Ctrl+X cuts it, Ctrl+Z takes the cut back, and Ctrl+V pastes, the paste
// judged as the menu's is (the same text left, the same words told: a
// figure beyond its digits refused whole).
TEST_F(InputFilters, EditingKeysWorkInEveryFieldAsItsMenuDoes)
{
    struct Case {
        int type;
        const char *held, *pasted;
        bool taken;
    };
    const Case cases[] = {
        {TypeFreeText, "abc", " x y ", true},         {TypeAscii, "ab", "cd", true},
        {TypeAlnum, "ab12", " 12 ", true},            {TypeSignedInt, "12", "-34", true},
        {TypeUnsignedInt, "12", "34", true},          {TypeSignedDecimal, "1.5", " -2.25 ", true},
        {TypeUnsignedDecimal, "1.5", "2.25", true},   {TypeDate, "2027-01-03", "  2027-01-05  ", true},
        {TypeSignedAmount, "1.5", " 12.5 ", true},    {TypeSignedQuantity, "1.5", "12.3456", false},
        {TypePrice, "1.5", "2.5", true},              {TypeUnsignedAmount, "1.5", "12.345", false},
        {TypeUnsignedQuantity, "1.5", "7", true},
    };
    const auto ctrl = [](QLineEdit &f, int key, const char *letter) {
        press(f, key, Qt::ControlModifier, QString::fromLatin1(letter));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString held = QString::fromLatin1(c.held), pasted = QString::fromLatin1(c.pasted);
        QLineEdit field;
        attachDataType(&field, c.type);
        field.setText(held);
        ctrl(field, Qt::Key_A, "a");
        EXPECT_EQ(field.selectedText(), held);
        QApplication::clipboard()->clear();
        ctrl(field, Qt::Key_C, "c");
        EXPECT_EQ(QApplication::clipboard()->text(), held);
        QApplication::clipboard()->clear();
        ctrl(field, Qt::Key_X, "x");
        EXPECT_EQ(field.text(), QString());
        EXPECT_EQ(QApplication::clipboard()->text(), held);
        ctrl(field, Qt::Key_Z, "z");
        EXPECT_EQ(field.text(), held);

        QLineEdit byMenu;
        attachDataType(&byMenu, c.type);
        byMenu.setText(held);
        byMenu.selectAll();
        qsizetype told = ui_.texts().size();
        pasteInto(byMenu, pasted);
        const std::string toldByMenu = toldSince(told);
        field.selectAll();
        QApplication::clipboard()->setText(pasted);
        told = ui_.texts().size();
        ctrl(field, Qt::Key_V, "v");
        EXPECT_EQ(toldSince(told), toldByMenu);
        EXPECT_EQ(toldByMenu, c.taken ? "" : kOutOfRange);
        EXPECT_EQ(field.text(), byMenu.text());
        EXPECT_EQ(field.text(), c.taken ? pasted : held);
    }
}

TEST_F(InputFilters, BackspaceAndNavigationStillWorkInANumberField)
{
    QLineEdit field;
    attachDataType(&field, TypeUnsignedInt);
    typeInto(field, QStringLiteral("123"));
    press(field, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    press(field, Qt::Key_Left, Qt::NoModifier, QString());
    press(field, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    EXPECT_EQ(field.text(), QStringLiteral("1"));
}

TEST_F(InputFilters, LimitDecimalTextAtTheDigitLimits)
{
    struct Case {
        QString text;
        int n, m;
        QString expect;
    };
    const Case cases[] = {
        {digits(14) + QStringLiteral(".123"), 13, 2, digits(13) + QStringLiteral(".12")},
        {digits(13) + QStringLiteral(".12"), 13, 2, digits(13) + QStringLiteral(".12")},
        {QStringLiteral("-") + digits(13), 13, 2, QStringLiteral("-") + digits(12)},
        {QStringLiteral("-") + digits(12), 13, 2, QStringLiteral("-") + digits(12)},
        {QStringLiteral("45678"), 3, 0, QStringLiteral("456")},
        {QStringLiteral("12."), 3, 0, QStringLiteral("12.")},
        {QStringLiteral("12.5"), 3, 0, QStringLiteral("12.")},
        {QStringLiteral("5.25"), 0, 2, QStringLiteral(".25")},
        {QStringLiteral("55"), 0, 2, QString()},
        // precisions not loaded (width 0): no limit rather than an empty field
        {QStringLiteral("123.456"), -1, 0, QStringLiteral("123.456")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(limitDecimalText(c.text, c.n, c.m), c.expect);
    }

    QLineEdit field(QStringLiteral("123.45"));
    field.setCursorPosition(2);
    LimitDecimalText(field, 2, 1);
    EXPECT_EQ(field.text(), QStringLiteral("12.4"));
    EXPECT_EQ(field.cursorPosition(), 2);
    field.setText(QStringLiteral("12345"));
    field.setCursorPosition(5);
    LimitDecimalText(field, 3, 0);
    EXPECT_EQ(field.cursorPosition(), 3);
}

TEST_F(InputFilters, AmountFieldFollowsPrecisionsLoadedLater)
{
    setNumberPrecisions(NumberPrecisions{});
    QLineEdit field;
    attachDataType(&field, TypeSignedAmount);
    pasteInto(field, QStringLiteral("123456.789"));
    EXPECT_EQ(field.text(), QStringLiteral("123456.789"));

    NumberPrecisions p;
    p.amount = {6, 2};
    setNumberPrecisions(p);
    field.clear();
    pasteInto(field, QStringLiteral("123456.789"));
    EXPECT_EQ(field.text(), QString());
    pasteInto(field, QStringLiteral("123.78"));
    EXPECT_EQ(field.text(), QStringLiteral("123.78"));
    EXPECT_EQ(numberLimitForType(TypeDate, 0, 0, p), std::nullopt);
}

TEST_F(InputFilters, EditableComboBoxFieldIsFilteredToo)
{
    QComboBox combo;
    combo.setEditable(true);
    attachDataType(combo.lineEdit(), TypeUnsignedInt);
    for (const QString &key : {QStringLiteral("4"), QStringLiteral("-"), QStringLiteral("5")}) {
        QKeyEvent down(QEvent::KeyPress, key.at(0).unicode(), Qt::NoModifier, key);
        QCoreApplication::sendEvent(&combo, &down);
    }
    EXPECT_EQ(combo.currentText(), QStringLiteral("45"));
}

TEST_F(InputFilters, TextFromAnInputMethodIsFilteredLikeKeys)
{
    QLineEdit field;
    attachDataType(&field, TypeUnsignedDecimal);
    field.setAttribute(Qt::WA_InputMethodEnabled, true); // as setReadOnly(false) turns it back on
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("1二.-5"));
    QCoreApplication::sendEvent(&field, &commit);
    EXPECT_EQ(field.text(), QStringLiteral("1.5"));
}

TEST(CodeKeys, PunctuationRefusedLettersDigitsBracketsAndChineseAccepted)
{
    const char32_t refused[] = {U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'*', U'+', U',', U'-',
                                U'.', U':', U';', U'<', U'=', U'>', U'?', U'@', U'^', U'`', U'|', U'~',
                                0xA5, 0xF7, 0x3001, 0x3002, 0xB7, 0x30FB, 0x2014, 0x2015, 0x2026,
                                0xFF01, 0xFF03, 0xFFE5, 0xFF05, 0xFF0A, 0xFF0C, 0xFF1B, 0xFF1F};
    for (const char32_t c : refused) {
        KeyCode k = c;
        EXPECT_FALSE(FilterCodeKey(k)) << std::hex << uint(c);
        EXPECT_EQ(k, KeyCode(0));
    }
    const char32_t accepted[] = {U'a', U'Z', U'0', U'9', U'(', U')', U'/', U'[', U']', U'{',
                                 U'}', U'\\', U'_', U'中', 0xFF08, 0xFF09, KeyBackspace};
    for (const char32_t c : accepted) {
        KeyCode k = c;
        EXPECT_TRUE(FilterCodeKey(k)) << std::hex << uint(c);
        EXPECT_EQ(k, KeyCode(c));
    }
}

// The refused double-byte punctuation, read through the Chinese code pages
// themselves: every reading must be refused.
TEST(CodeKeys, RefusedDoubleBytePunctuationAsTheCodePagesReadIt)
{
    const char *gbk[] = {"\xA1\xA2", "\xA1\xA3", "\xA1\xA4", "\xA1\xAA", "\xA1\xAD", "\xA3\xA1", "\xA3\xA3",
                         "\xA3\xA4", "\xA3\xA5", "\xA3\xAA", "\xA3\xAC", "\xA3\xBB", "\xA3\xBF"};
    int codecs = 0;
    for (const char *name : {"GBK", "GB18030", "GB2312"}) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            continue;
        ++codecs;
        for (const char *bytes : gbk) {
            const QString ch = codec->toUnicode(bytes);
            ASSERT_EQ(ch.size(), 1) << name;
            KeyCode k = ch.at(0).unicode();
            EXPECT_FALSE(FilterCodeKey(k)) << name << " U+" << std::hex << uint(ch.at(0).unicode());
        }
    }
    EXPECT_GT(codecs, 0);
}

TEST(CodeKeys, CodeFieldRefusesTypedAndPastedPunctuationOnTopOfItsType)
{
    QLineEdit field;
    attachDataType(&field, TypeFreeText);
    attachCodeKeyFilter(&field);
    typeInto(field, QStringLiteral("A-1(中)，/"));
    EXPECT_EQ(field.text(), QStringLiteral("A1(中)/"));

    field.clear();
    pasteInto(field, QStringLiteral("B 2，x"));
    EXPECT_EQ(field.text(), QStringLiteral("B2x"));
    EXPECT_EQ(field.cursorPosition(), 3);

    // Stored text put in by the window is left alone.
    field.setText(QStringLiteral("C-3"));
    EXPECT_EQ(field.text(), QStringLiteral("C-3"));
}
