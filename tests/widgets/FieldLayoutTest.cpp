#include "widgets/Calendar.h"
#include "widgets/EntryField.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "widgets/Twips.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ly;

namespace {

QVariantMap fieldRow(const QString &group, int index, const QVariantMap &more = {})
{
    QVariantMap row{{QStringLiteral("Text_Group_Code"), group}, {QStringLiteral("text_index"), index}};
    for (auto it = more.begin(); it != more.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

FieldLayout existsCheck(FieldShows shows)
{
    FieldLayout f;
    f.check = ContentCheck::Exists;
    f.shows = shows;
    f.judgeBase = QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = @ OR czymc = @");
    f.codeColumn = QStringLiteral("czybm");
    f.nameColumn = QStringLiteral("czymc");
    f.errorMessage = QStringLiteral("无此操作员!");
    f.caption = QStringLiteral("操作员");
    return f;
}

} // namespace

// A date is rewritten yyyy-mm-dd; one no date column holds as a date (the
// year 1900 stands for none) is no date, never raised into another year.
TEST(FieldChecks, DatesAreRewrittenAndDatesBeforeTheYear1901Refused)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2024-2-5", "2024-02-05"},   {" 2024/02/05 ", "2024-02-05"}, {"2024.2.5", "2024-02-05"},
        {"1850-02-03", nullptr},      {"1899-12-31", nullptr},        {"1900-01-01", nullptr},
        {"1900-12-31", nullptr},      {"1901-01-01", "1901-01-01"},   {"9999-12-31", "9999-12-31"},
        {"2079-06-07", "2079-06-07"}, {"30-1-1", "1930-01-01"},       {"10000-01-01", nullptr},
        {"24-2-5", "2024-02-05"},     {"2024-02-30", nullptr},        {"2024-2", nullptr},
        {"abc", nullptr},             {"2024-02/05", nullptr},        {"20240205", nullptr},
        // Blanks a cell's check takes off are taken off here too.
        {"2024-2-5\t", "2024-02-05"}, {"\u30002024-2-5\u3000", "2024-02-05"},
    };
    for (const auto &[text, expected] : cases) {
        const auto got = normalizedDateText(QString::fromUtf8(text));
        if (expected)
            EXPECT_EQ(got, QString::fromUtf8(expected)) << text;
        else
            EXPECT_EQ(got, std::nullopt) << text;
    }
    EXPECT_EQ(invalidDateMessage(QDate(2024, 5, 20)), QStringLiteral("非法公历日期!(格式:2024-05-20)"));
    // What a store writes for a date cell: none for an empty one, the date
    // in every form a cell takes, and nothing (refused) for the rest.
    EXPECT_EQ(storedDate(QStringLiteral(" ")), QDate());
    EXPECT_EQ(storedDate(QStringLiteral("\t\u3000")), QDate());
    EXPECT_EQ(storedDate(QStringLiteral("2024-5-1\t")), QDate(2024, 5, 1));
    EXPECT_EQ(storedDate(QStringLiteral("24.5.1")), QDate(2024, 5, 1));
    EXPECT_EQ(storedDate(QStringLiteral("9999/12/31")), QDate(9999, 12, 31));
    for (const char *no : {"20240501", "2024-2-30", "2024-13-01", "abc", "1899/12/31", "1900-1-1"})
        EXPECT_EQ(storedDate(QString::fromUtf8(no)), std::nullopt) << no;
}

TEST(FieldChecks, RequiredFieldsRefuseEmptyAndZero)
{
    FieldLayout f;
    f.caption = QStringLiteral("数量");
    f.required = Required::NotEmpty;
    EXPECT_EQ(requiredFieldMessage(f, QStringLiteral("  ")), QStringLiteral("数量不能为空!"));
    EXPECT_EQ(requiredFieldMessage(f, QStringLiteral("0")), std::nullopt);
    f.required = Required::NotZero;
    for (const char *zero : {"", "0", "0.00", "-0", "abc", ".", " 0 "})
        EXPECT_EQ(requiredFieldMessage(f, QString::fromUtf8(zero)), QStringLiteral("数量不能为零!")) << zero;
    for (const char *nonZero : {"0.5", "12abc", "-3", "0.01"})
        EXPECT_EQ(requiredFieldMessage(f, QString::fromUtf8(nonZero)), std::nullopt) << nonZero;
    f.required = Required::No;
    EXPECT_EQ(requiredFieldMessage(f, QString()), std::nullopt);
}

TEST(FieldChecks, LeadingNumbersAsTextAndAsValue)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12abc", "12"}, {" -3.5x", "-3.5"}, {"+.5", "0.5"}, {"-.5", "-0.5"}, {"12.", "12"},
        {"1.2.3", "1.2"}, {"0.50", "0.50"}, {"", "0"},     {"abc", "0"},     {".", "0"}, {"-", "0"},
    };
    for (const auto &[text, number] : cases) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(leadingNumberText(t), QString::fromUtf8(number)) << text;
        EXPECT_EQ(leadingNumber(t), QString::fromUtf8(number).toDouble()) << text;
    }
}

class DbFieldLayout : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("001")},
                                                       {QStringLiteral("czymc"), QStringLiteral("王五")}});
    }
};

TEST_F(DbFieldLayout, LoaderReadsEveryColumnAndLeavesGapsEmpty)
{
    const QString g = QStringLiteral("T_Group");
    owner().insertRow(QStringLiteral("Xt_text_input"),
                      fieldRow(g, 0, {{QStringLiteral("help_flag"), 1}, {QStringLiteral("Help_ManuFlag"), 1},
                                      {QStringLiteral("Visible"), 1}, {QStringLiteral("Enabled"), 1},
                                      {QStringLiteral("text_data_type"), 7}, {QStringLiteral("help_type"), 1},
                                      {QStringLiteral("show_code_name"), 1}, {QStringLiteral("judge_type"), 2},
                                      {QStringLiteral("text_length"), 10}, {QStringLiteral("text_int_length"), 4},
                                      {QStringLiteral("text_deci_length"), 2}, {QStringLiteral("NotAllowEmpty_Type"), 2},
                                      {QStringLiteral("Judge_Time"), 2}, {QStringLiteral("TextHeight"), 300},
                                      {QStringLiteral("TextWidth"), 1500}, {QStringLiteral("TextTop"), 500},
                                      {QStringLiteral("TextLeft"), 2000}, {QStringLiteral("TabIndex"), 3},
                                      {QStringLiteral("text_field_code"), QStringLiteral(" cCode ")},
                                      {QStringLiteral("text_field_name"), QStringLiteral("cName ")},
                                      {QStringLiteral("help_code"), QStringLiteral(" Gy_X ")},
                                      {QStringLiteral("judge_base"), QStringLiteral(" SELECT 1 WHERE @ = @ ")},
                                      {QStringLiteral("error_message"), QStringLiteral("无此项! ")},
                                      {QStringLiteral("text_name"), QStringLiteral(" 日期 ")}}));
    owner().insertRow(QStringLiteral("Xt_text_input"), fieldRow(g, 3, {{QStringLiteral("help_type"), 7},
                                                                      {QStringLiteral("Judge_Time"), 5}}));
    owner().insertRow(QStringLiteral("Xt_text_input"), fieldRow(g, 1));
    owner().insertRow(QStringLiteral("Xt_text_input"), fieldRow(QStringLiteral("Other"), 9));

    const TextInputLayout layout = LoadTextInput(conn(), g);
    ASSERT_EQ(layout.FieldMaxIndex, 3);
    EXPECT_EQ(layout.field(2), nullptr);
    EXPECT_EQ(layout.field(4), nullptr);
    EXPECT_EQ(layout.fields().size(), 3);

    const FieldLayout &f = *layout.field(0);
    EXPECT_TRUE(f.hasLookup && f.lookupButtonInDesign && f.visible && f.enabled);
    EXPECT_EQ(f.dataType, 7);
    EXPECT_EQ(f.lookupKind, LookupKind::Calendar);
    EXPECT_EQ(f.shows, FieldShows::Name);
    EXPECT_EQ(f.check, ContentCheck::Date);
    EXPECT_EQ(std::tuple(f.maxLength, f.intLength, f.deciLength), std::tuple(10, 4, 2));
    EXPECT_EQ(f.required, Required::NotZero);
    EXPECT_TRUE(f.checksOnSave() && !f.checksOnLeave());
    EXPECT_EQ(std::tuple(f.height, f.width, f.top, f.left, f.tabIndex), std::tuple(300, 1500, 500, 2000, 3));
    EXPECT_EQ(f.codeColumn, QStringLiteral("cCode"));
    EXPECT_EQ(f.nameColumn, QStringLiteral("cName"));
    EXPECT_EQ(f.helpCode, QStringLiteral("Gy_X"));
    EXPECT_EQ(f.judgeBase, QStringLiteral("SELECT 1 WHERE @ = @"));
    EXPECT_EQ(f.errorMessage, QStringLiteral("无此项!"));
    EXPECT_EQ(f.caption, QStringLiteral("日期"));

    // Zeros: no flag, no lookup window for kind 7, a moment that never checks.
    const FieldLayout &bare = *layout.field(3);
    EXPECT_FALSE(bare.hasLookup || bare.visible || bare.enabled);
    EXPECT_EQ(bare.lookupKind, LookupKind::None);
    EXPECT_FALSE(bare.checksOnLeave() || bare.checksOnSave());

    EXPECT_TRUE(LoadTextInput(conn(), QStringLiteral("None")).isEmpty());
}

TEST_F(DbFieldLayout, ExistenceCheckWritesCodeAndNameAsTheFieldShowsThem)
{
    struct Case {
        FieldShows shows;
        const char *typed;
        const char *text; // nullptr: left alone
        const char *tag;
    };
    const Case cases[] = {
        {FieldShows::Code, " 001 ", "001", "王五"},
        {FieldShows::Name, "001", "王五", "001"},
        {FieldShows::Name, "王五", "王五", "001"},
        // Any stored value but 1 shows the code.
        {fieldShowsOf(5), "王五", "001", "王五"},
        {fieldShowsOf(-1), "001", "001", "王五"},
    };
    for (const Case &c : cases) {
        const FieldCheckOutcome o = checkFieldContent(conn(), existsCheck(c.shows), QString::fromUtf8(c.typed));
        EXPECT_TRUE(o.passed) << c.typed;
        EXPECT_EQ(o.text, c.text ? std::optional(QString::fromUtf8(c.text)) : std::nullopt) << c.typed;
        EXPECT_EQ(o.tag, c.tag ? std::optional(QString::fromUtf8(c.tag)) : std::nullopt) << c.typed;
    }
    // An empty column name leaves that side alone.
    FieldLayout noName = existsCheck(FieldShows::Code);
    noName.nameColumn.clear();
    EXPECT_EQ(checkFieldContent(conn(), noName, QStringLiteral("001")).tag, std::nullopt);

    for (const char *typed : {"002", "001' OR '1'='1", "%"}) {
        const FieldCheckOutcome o = checkFieldContent(conn(), existsCheck(FieldShows::Code), QString::fromUtf8(typed));
        EXPECT_FALSE(o.passed) << typed;
        EXPECT_EQ(o.message, QStringLiteral("无此操作员!"));
    }
    // An empty text passes whatever the check and empties the tag.
    const FieldCheckOutcome empty = checkFieldContent(conn(), existsCheck(FieldShows::Code), QStringLiteral("  "));
    EXPECT_TRUE(empty.passed);
    EXPECT_EQ(empty.tag, QString());
}

// "code = @ OR name = @" finds two rows when the text is one operator's code
// and another's name: the code's own row is the one meant.
TEST_F(DbFieldLayout, ExistenceCheckPrefersTheRowWhoseCodeIsTheText)
{
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("000")},
                                                   {QStringLiteral("czymc"), QStringLiteral("001")}});
    for (FieldShows shows : {FieldShows::Code, FieldShows::Name}) {
        const FieldCheckOutcome o = checkFieldContent(conn(), existsCheck(shows), QStringLiteral("001"));
        ASSERT_TRUE(o.passed);
        EXPECT_EQ(shows == FieldShows::Code ? o.text : o.tag, QStringLiteral("001"));
        EXPECT_EQ(shows == FieldShows::Code ? o.tag : o.text, QStringLiteral("王五"));
    }
    // A name alone still finds its row.
    EXPECT_EQ(checkFieldContent(conn(), existsCheck(FieldShows::Code), QStringLiteral("王五")).text,
              QStringLiteral("001"));
}

// A field that shows a name and keeps the code of the row it was filled
// with (by its lookup, or loaded) confirms that row: another row of the
// name, or one whose code the name is, never takes its place; a name typed
// by hand takes the first row the check finds, a code first.
TEST_F(DbFieldLayout, AKeptCodeConfirmsItsOwnRowWhateverElseBearsTheName)
{
    for (const auto &[code, name] : {std::pair{"002", "王五"}, std::pair{"003", "001"}, std::pair{"S02", "Amy"},
                                     std::pair{"AMY", "王艾米"}})
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QString::fromUtf8(code)},
                                                       {QStringLiteral("czymc"), QString::fromUtf8(name)}});
    FieldLayout notTwo = existsCheck(FieldShows::Name);
    notTwo.judgeBase = QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE (czybm = @ OR czymc = @) AND czybm <> '002'");
    const FieldLayout plain = existsCheck(FieldShows::Name);
    struct Case {
        const FieldLayout *field;
        const char *shown, *kept;
        const char *tag, *text; // nullptr: refused with the field's message
    };
    const Case cases[] = {
        {&plain, "王五", "002", "002", "王五"},        // two of one name: the one kept
        {&plain, "王五", nullptr, "001", "王五"},      // typed by hand: the first of the name
        {&plain, "001", "003", "003", "001"},         // a name that is another row's code
        {&plain, "001", nullptr, "001", "王五"},       // typed: the code's own row
        {&plain, "Amy", "S02", "S02", "Amy"},          // not AMY, whose code it is but for case
        {&plain, "Amy", nullptr, "AMY", "王艾米"},      // typed: a code first, as codes compare
        {&plain, "旧名", "002", "002", "王五"},         // renamed since: found by its code, shown anew
        {&plain, "王五", "009", nullptr, nullptr},      // gone: refused, no other 王五 taken
        {&notTwo, "王五", "002", nullptr, nullptr},     // no longer admitted by the check
        {&notTwo, "王五", nullptr, "001", "王五"},
    };
    for (const Case &c : cases) {
        const QString label = QString::fromUtf8(c.shown) + u'/' + QString::fromUtf8(c.kept ? c.kept : "-");
        const FieldCheckOutcome o =
            checkFieldContent(conn(), *c.field, QString::fromUtf8(c.shown), QDate::currentDate(), std::nullopt,
                              c.kept ? std::optional(QString::fromUtf8(c.kept)) : std::nullopt);
        ASSERT_EQ(o.passed, c.tag != nullptr) << label.toStdString();
        if (!c.tag) {
            EXPECT_EQ(o.message, QStringLiteral("无此操作员!")) << label.toStdString();
            continue;
        }
        EXPECT_EQ(o.tag, QString::fromUtf8(c.tag)) << label.toStdString();
        EXPECT_EQ(o.text, QString::fromUtf8(c.text)) << label.toStdString();
    }
    // A field that shows codes checks its text, whatever it keeps.
    EXPECT_EQ(checkFieldContent(conn(), existsCheck(FieldShows::Code), QStringLiteral("001"), QDate::currentDate(),
                                std::nullopt, QStringLiteral("王五"))
                  .tag,
              QStringLiteral("王五"));
}

// The field keeps the row it shows while its text is the one written with
// the code: a load, a lookup's pick or a passed check; an edit of the
// operator's that makes another text a typed one, and one taken back keeps
// the row again.
TEST_F(DbFieldLayout, EntryFieldKeepsTheTagsRowWhileItShowsItsText)
{
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("002")},
                                                   {QStringLiteral("czymc"), QStringLiteral("王五")}});
    EntryField field(existsCheck(FieldShows::Name));
    field.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    EXPECT_EQ(field.keptCode(), QStringLiteral("002"));
    field.markUnchecked();
    EXPECT_TRUE(field.checkContent());
    EXPECT_EQ(field.tag(), QStringLiteral("002"));

    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.keptCode(), std::nullopt);
    field.selectAll();
    field.insert(QStringLiteral("王五"));
    EXPECT_EQ(field.keptCode(), QStringLiteral("002"));
    EXPECT_TRUE(field.checkContent());
    EXPECT_EQ(field.tag(), QStringLiteral("002"));
    // Written with another text, the name typed by hand takes the first of it.
    field.setValue(QStringLiteral("旧名"), QStringLiteral("002"));
    field.selectAll();
    field.insert(QStringLiteral("王五"));
    EXPECT_EQ(field.keptCode(), std::nullopt);
    EXPECT_TRUE(field.checkContent());
    EXPECT_EQ(field.tag(), QStringLiteral("001"));
    EXPECT_EQ(field.keptCode(), QStringLiteral("001"));
    // Emptied, it keeps nothing; a field that shows codes never does.
    field.clearValue();
    EXPECT_EQ(field.keptCode(), std::nullopt);
    EntryField codes(existsCheck(FieldShows::Code));
    codes.setValue(QStringLiteral("002"), QStringLiteral("王五"));
    EXPECT_EQ(codes.keptCode(), std::nullopt);
}

// A field written with the row it keeps keeps its marks, as a fill from a
// source hands back what the field held: what its check confirmed stays
// the save's to confirm (by the kept code in a field that shows names,
// renamed or not; by the text in one that shows codes), a row still to be
// checked stays unchecked. Another row, or an emptied field, is the
// program's: checked, nothing confirmed; markWritten makes any text so.
TEST_F(DbFieldLayout, AFieldWrittenWithTheRowItKeepsKeepsItsMarks)
{
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("002")},
                                                   {QStringLiteral("czymc"), QStringLiteral("王五")}});
    const auto kept = [](const EntryField &f) {
        const std::optional<KeptFieldRow> row = f.keptRow();
        return row ? row->text + u'/' + row->code.value_or(QString()) : QStringLiteral("none");
    };
    EntryField names(existsCheck(FieldShows::Name));
    names.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    names.markUnchecked();
    ASSERT_TRUE(names.checkContent());
    EXPECT_EQ(kept(names), QStringLiteral("王五/002"));
    names.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    EXPECT_EQ(kept(names), QStringLiteral("王五/002"));
    names.setValue(QStringLiteral("王五新"), QStringLiteral("002"));
    EXPECT_EQ(kept(names), QStringLiteral("王五新/002"));
    EXPECT_TRUE(names.isChecked());
    // The other row of that name is another row.
    names.setValue(QStringLiteral("王五"), QStringLiteral("001"));
    EXPECT_EQ(kept(names), QStringLiteral("none"));
    EXPECT_TRUE(names.isChecked());

    // Picked and not yet checked, it stays to check; typed over by hand, a
    // fill's row is the program's.
    names.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    names.markUnchecked();
    names.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    EXPECT_FALSE(names.isChecked());
    ASSERT_TRUE(names.checkContent());
    names.setFocus();
    names.selectAll();
    QTest::keyClicks(&names, QStringLiteral("x"));
    names.setValue(QStringLiteral("王五"), QStringLiteral("002"));
    EXPECT_TRUE(names.isChecked());
    EXPECT_EQ(kept(names), QStringLiteral("none"));

    EntryField codes(existsCheck(FieldShows::Code));
    codes.setText(QStringLiteral("002"));
    codes.markUnchecked();
    ASSERT_TRUE(codes.checkContent());
    codes.setValue(QStringLiteral("002"));
    EXPECT_EQ(kept(codes), QStringLiteral("002/"));
    codes.setValue(QStringLiteral("001"), QStringLiteral("王五"));
    EXPECT_EQ(kept(codes), QStringLiteral("none"));
    codes.setText(QStringLiteral("001"));
    codes.markUnchecked();
    ASSERT_TRUE(codes.checkContent());
    codes.markWritten();
    EXPECT_EQ(kept(codes), QStringLiteral("none"));
    EXPECT_TRUE(codes.isChecked());
    codes.setText(QStringLiteral("001"));
    codes.markUnchecked();
    codes.clearValue();
    EXPECT_TRUE(codes.isChecked());
}

// A check query the database refuses names the field; a lost connection
// reads as every other lost connection.
TEST_F(DbFieldLayout, FailingCheckQueryNamesItsFieldOrTheLostConnection)
{
    ScriptedResponder ui;
    FieldLayout broken = existsCheck(FieldShows::Code);
    broken.judgeBase = QStringLiteral("SELECT czybm, czymc FROM No_Such_Table WHERE czybm = @");
    EntryField field(broken);
    field.setText(QStringLiteral("001"));
    field.markUnchecked();
    ui.answer(ResultOk);
    EXPECT_FALSE(field.checkContent());
    ASSERT_EQ(ui.texts().size(), 1);
    // The field is named; what the database said is the log's.
    EXPECT_EQ(ui.texts().last(), QStringLiteral("操作员检查时出现错误!")) << ui.texts().last().toStdString();

    if (!isPostgres())
        return; // a server connection can only be lost on PostgreSQL
    field.applyFieldLayout(existsCheck(FieldShows::Code));
    field.setText(QStringLiteral("001"));
    field.markUnchecked();
    auto other = openSecond();
    Connection &data = Session::current().DataConnect();
    const long long dataPid = data.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    Transaction open(data); // lost inside a transaction: no quiet reconnect
    other->query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {dataPid});
    ui.answer(ResultOk);
    EXPECT_FALSE(field.checkContent());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("帐套数据库连接失败!"));
}

TEST_F(DbFieldLayout, EntryFieldMarksEditsUncheckedAndChecksOnLeavingAndSaving)
{
    ScriptedResponder ui;
    QWidget window;
    TextInputLayout layout;
    FieldLayout op = existsCheck(FieldShows::Name);
    op.index = 0;
    op.dataType = TypeAlnum;
    layout.add(op);
    FieldLayout qty;
    qty.index = 2;
    qty.caption = QStringLiteral("数量");
    qty.required = Required::NotZero;
    qty.checkMoment = CheckMoment::SaveOnly;
    layout.add(qty);
    FieldGroup group(layout);
    auto *f0 = new EntryField(&window);
    auto *f2 = new EntryField(&window);
    auto *other = new QLineEdit(&window);
    EXPECT_TRUE(group.adopt(0, f0));
    EXPECT_FALSE(group.adopt(1, new EntryField(&window)));
    EXPECT_TRUE(group.adopt(2, f2));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Stored values shown by the program need no check.
    f0->setValue(QStringLiteral("王五"), QStringLiteral("001"));
    EXPECT_TRUE(f0->isChecked());
    f0->setFocus();
    other->setFocus();
    EXPECT_TRUE(ui.messages().isEmpty());

    // Typed text is filtered by its data type and checked on leaving.
    f0->setFocus();
    f0->selectAll();
    QTest::keyClicks(f0, QStringLiteral("0-0'2"));
    EXPECT_EQ(f0->text(), QStringLiteral("002"));
    EXPECT_FALSE(f0->isChecked());
    ui.answer(ResultOk);
    other->setFocus();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("无此操作员!")});
    EXPECT_EQ(ui.messages().last().icon, IconStop);
    EXPECT_TRUE(f0->hasFocus());
    EXPECT_EQ(f0->tag(), QStringLiteral("001")); // the old tag stays until a check passes

    f0->selectAll();
    QTest::keyClicks(f0, QStringLiteral("001"));
    other->setFocus();
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(f0->text(), QStringLiteral("王五"));
    EXPECT_EQ(f0->tag(), QStringLiteral("001"));
    EXPECT_TRUE(f0->isChecked());

    // The save: required fields first, then checks of changed fields.
    ui.answer(ResultOk);
    EXPECT_FALSE(group.checkForSave());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("数量不能为零!"));
    EXPECT_TRUE(f2->hasFocus());
    f2->setValue(QStringLiteral("3"));
    f0->setText(QStringLiteral("9"));
    f0->markUnchecked();
    ui.answer(ResultOk);
    EXPECT_FALSE(group.checkForSave());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("无此操作员!"));
    EXPECT_TRUE(f0->hasFocus());

    group.clearAll();
    EXPECT_TRUE(f0->text().isEmpty() && f0->tag().isEmpty() && f0->isChecked());
    f2->setValue(QStringLiteral("1"));
    EXPECT_TRUE(group.checkForSave());
}

TEST_F(DbFieldLayout, F2OpensTheFieldsLookupAndTheValueIsCheckedAgain)
{
    ScriptedResponder ui;
    FieldLayout d;
    d.check = ContentCheck::Date;
    d.dataType = TypeDate;
    d.hasLookup = true;
    d.lookupKind = LookupKind::Calendar;
    EntryField field(d);
    field.setText(QStringLiteral("2024-3-1"));
    QString startedFrom;
    ui.onDialog([&](QDialog &dialog) {
        auto &cal = static_cast<XT_calendar &>(dialog);
        startedFrom = cal.shownDate().toString(Qt::ISODate);
        cal.MonthView1->setSelectedDate(QDate(2024, 3, 9));
        QTest::mouseClick(cal.QdCommand, Qt::LeftButton);
        return dialog.result();
    });
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(startedFrom, QStringLiteral("2024-03-01"));
    EXPECT_EQ(field.text(), QStringLiteral("2024-03-09"));
    EXPECT_FALSE(field.isChecked());
    EXPECT_TRUE(field.checkContent());

    // A cancelled lookup leaves the field; a field without a lookup opens none.
    ui.onDialog([](QDialog &dialog) {
        QTest::mouseClick(static_cast<XT_calendar &>(dialog).QxCommand, Qt::LeftButton);
        return dialog.result();
    });
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(field.text(), QStringLiteral("2024-03-09"));
    EXPECT_TRUE(field.isChecked());
    d.hasLookup = false;
    field.applyFieldLayout(d);
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(ui.dialogs().size(), 2);

    // A window may take over the lookup (to ask for a restriction first).
    d.hasLookup = true;
    field.applyFieldLayout(d);
    int asked = 0;
    field.setLookupHandler([&](EntryField &) { ++asked; });
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ui.dialogs().size(), 2);
}

TEST(FieldGroupLayout, DocumentFieldsArePlacedFromTheirRowsWithCaptionsBeforeThem)
{
    TextInputLayout layout;
    FieldLayout a;
    a.index = 0;
    a.visible = true;
    a.enabled = true;
    a.left = 2000;
    a.top = 500;
    a.width = 1500;
    a.height = 300;
    a.tabIndex = 5;
    a.caption = QStringLiteral("日期");
    a.maxLength = 8;
    layout.add(a);
    FieldLayout b = a;
    b.index = 1;
    b.visible = false;
    b.enabled = false;
    b.tabIndex = 1;
    b.top = 1000;
    b.hasLookup = true;
    layout.add(b);
    QWidget window;
    FieldGroup group(layout);
    group.createFields(&window, true);

    EntryField *f = group.field(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->geometry(), QRect(twipsToPixels(2000), twipsToPixels(500), twipsToPixels(1500), twipsToPixels(300)));
    EXPECT_EQ(f->lengthLimit(), 8);
    QLabel *label = group.caption(0);
    EXPECT_EQ(label->text(), QStringLiteral("日期:"));
    EXPECT_NEAR(label->geometry().right() + 1, twipsToPixels(2000 - 20), 1);
    EXPECT_TRUE(group.field(1)->isHidden() && !group.field(1)->isEnabled() && group.caption(1)->isHidden());
    EXPECT_NE(group.lookupButton(1), nullptr);
    EXPECT_EQ(group.lookupButton(0), nullptr);
    // A query dialog's own fields get buttons for lookups the design lacks.
    QWidget dialog;
    FieldGroup adopted(layout);
    adopted.adopt(0, new EntryField(&dialog));
    adopted.adopt(1, new EntryField(&dialog));
    adopted.addMissingLookupButtons();
    EXPECT_EQ(adopted.lookupButton(0), nullptr);
    EXPECT_NE(adopted.lookupButton(1), nullptr);

    // Field 0 comes first in the tab order whatever its TabIndex.
    QWidget *next = f->nextInFocusChain();
    while (!qobject_cast<EntryField *>(next))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, group.field(1));
}
