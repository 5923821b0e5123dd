/*
 * Drives a query-condition dialog the way an operator would: it types into fields, clicks buttons,
 * and then reads back texts, tags, messages and the SQL condition with its bound values. What a
 * field accepts and how it is checked comes from two places at once, the design built in code and
 * the layout rows stored in the database under the same group name. On OK the fields are checked
 * first, then the ranges. Once both pass, the dialog hides and hands over its result. The fixture
 * sets up operators and layout rows for the database tests, and a responder must have its answer
 * queued before the action that opens a message.
 */
#include "widgets/EnterToTab.h"
#include "core/InputFilters.h"
#include "templates/QueryDialog.h"
#include "core/Session.h"
#include "widgets/WindowRegistry.h"
#include "support/DbSessionTest.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// Ties three things together: the design's name, the group code of the layout rows, and the key
// the dialog is registered and unloaded under. Where they differ, the dialog would not find its
// rows.
const QString kGroup = QStringLiteral("T_Query");

// Builds one layout row for the test group. Columns a caller leaves out are not set at all, so the
// insert leaves them to the table.
QVariantMap row(int index, const QVariantMap &more)
{
    QVariantMap r{{QStringLiteral("Text_Group_Code"), kGroup}, {QStringLiteral("text_index"), index}};
    // Inserting into a QVariantMap replaces an existing key, so a value in `more` wins over the
    // group and index set above.
    for (auto it = more.begin(); it != more.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// Types text as the operator would (the field counts as edited).
void type(EntryField *f, const QString &text)
{
    // Selecting everything first makes the insert replace the old text instead of adding to it.
    // With an empty text the pair therefore empties the field.
    f->selectAll();
    f->insert(text);
}

// The design most tests here share. The indexes link its parts: layout rows, ranges and `LrText`
// all refer to a field by its `index`, so renumbering one means changing the rows in `SetUp` and
// the expectations too.
QueryDialogDesign testDesign()
{
    QueryDialogDesign d;
    d.name = kGroup;
    d.caption = QStringLiteral("测试查询条件");
    d.enterLimit = 30;
    // The columns a condition may name. Field 2 is the one field with a column, so it alone adds a
    // term to the condition, whatever the other fields hold.
    d.columns = {QStringLiteral("czybm")};
    d.fields = {
        {.index = 0, .label = QStringLiteral("编码:")},
        {.index = 1, .label = QStringLiteral("数量:")},
        {.index = 2, .label = QStringLiteral("操作员:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("czybm"), .compare = QueryCompare::Equal, .source = QueryValueSource::Tag,
         .preset = QueryPreset::OperatorForNonManagement},
        {.index = 3, .label = QStringLiteral("日期:"), .preset = QueryPreset::BusinessDate},
        {.index = 4, .label = QStringLiteral("至"), .besidePrevious = true},
        {.index = 5, .label = QStringLiteral("备注:"), .keepOnClear = true},
        {.index = 6, .label = QStringLiteral("金额从:")},
        {.index = 7, .label = QStringLiteral("至"), .besidePrevious = true},
    };
    d.combos = {{.label = QStringLiteral("状态:"), .items = {QString(), QStringLiteral("是"), QStringLiteral("否")}}};
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")}}};
    // Each range names two field indexes. The first compares dates, the second sets the number
    // kind so that amounts are compared by value. The focus goes to the `from` field when a range
    // is refused.
    d.ranges = {{.from = 3, .to = 4, .message = QStringLiteral("查询日期范围应由小到大!")},
                {.from = 6, .to = 7, .kind = QueryValueKind::Number, .message = QStringLiteral("查询金额范围应由小到大!")}};
    return d;
}

// Logs in as operator 002, who is not management, so field 2 starts out fixed to that operator.
// Tests that need the field free switch the session to 001.
class DbQueryDialog : public DbSessionTest {
protected:
    void SetUp() override
    {
        DbSessionTest::SetUp();
        session_.ctx.Str_OperatorCode = QStringLiteral("002");
        session_.ctx.Str_OperatorName = QStringLiteral("李四");
        session_.ctx.Dat_BusinessDate = QDate(2024, 5, 20);
        // The precisions are shared beyond this test, so the old ones are kept here and put back
        // in `TearDown`. Without that, later tests would run with the digits set below.
        saved_ = numberPrecisions();
        setNumberPrecisions({.amount = {16, 2}, .quantity = {10, 2}, .price = {12, 4}});
        // The two operators differ in their role text, and that decides who is limited: 001 is
        // management and may choose any operator, 002 may not.
        for (const auto &[code, name, role] : {std::tuple{"001", "王五", "管理层"}, std::tuple{"002", "李四", "业务员"}})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QString::fromUtf8(code)},
                                                           {QStringLiteral("czymc"), QString::fromUtf8(name)},
                                                           {QStringLiteral("Explain"), QString::fromUtf8(role)}});
        // The entered text takes the place of "@", so an operator is found by code or by name.
        // Both columns come back because the field shows one of them and keeps the other in its
        // tag.
        const QString exists = QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = @ OR czymc = @");
        // Field 5 has no row here and works from the design alone. Fields 3 and 4 are both date
        // fields but differ in `Judge_Time`: with 2 the date is checked on OK, with 1 it is not.
        // Field 7's row asks for a lookup that the design does not mention, which makes the dialog
        // add a button.
        const QVector<QVariantMap> rows = {
            row(0, {{QStringLiteral("text_data_type"), 2}, {QStringLiteral("text_length"), 6}}),
            row(1, {{QStringLiteral("text_data_type"), 9}}),
            row(2, {{QStringLiteral("help_flag"), 1}, {QStringLiteral("Help_ManuFlag"), 1},
                    {QStringLiteral("show_code_name"), 1}, {QStringLiteral("judge_type"), 1},
                    {QStringLiteral("judge_base"), exists}, {QStringLiteral("text_field_code"), QStringLiteral("czybm")},
                    {QStringLiteral("text_field_name"), QStringLiteral("czymc")},
                    {QStringLiteral("error_message"), QStringLiteral("无此操作员!")}}),
            row(3, {{QStringLiteral("text_data_type"), 7}, {QStringLiteral("judge_type"), 2}, {QStringLiteral("Judge_Time"), 2}}),
            row(4, {{QStringLiteral("text_data_type"), 7}, {QStringLiteral("judge_type"), 2}, {QStringLiteral("Judge_Time"), 1}}),
            row(6, {{QStringLiteral("text_data_type"), 8}}),
            row(7, {{QStringLiteral("text_data_type"), 8}, {QStringLiteral("help_flag"), 1},
                    {QStringLiteral("help_type"), 2}}),
        };
        for (const QVariantMap &r : rows)
            owner().insertRow(QStringLiteral("Xt_text_input"), r);
    }
    void TearDown() override
    {
        setNumberPrecisions(saved_);
        DbSessionTest::TearDown();
    }

    NumberPrecisions saved_;
};

} // namespace

TEST_F(DbQueryDialog, FieldsFollowTheirLayoutRowsAndPresets)
{
    QueryDialog d(testDesign());
    d.show();
    // Data type 2 drops what is not a letter or digit; type 9 takes no key
    // beyond the quantity's digits, and refuses a text of more as a whole.
    type(d.LrText[0], QStringLiteral("a-b'c"));
    EXPECT_EQ(d.LrText[0]->text(), QStringLiteral("abc"));
    EXPECT_EQ(d.LrText[0]->lengthLimit(), 6);
    // Keys are judged one at a time. After 1234567 the 8 and 9 are dropped, the point and 45 are
    // taken, and the final 6 is dropped, which leaves 1234567.45: ten characters with two
    // decimals.
    QTest::keyClicks(d.LrText[1], QStringLiteral("123456789.456"));
    EXPECT_EQ(d.LrText[1]->text(), QStringLiteral("1234567.45"));
    {
        // The message opens while the text is being inserted, so the responder and its answer have
        // to be in place beforehand. The block ends the responder's life right after.
        ScriptedResponder ui;
        ui.answer(ResultOk);
        type(d.LrText[1], QStringLiteral("123456789.456"));
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("录入数据超出允许范围!")});
        EXPECT_EQ(d.LrText[1]->text(), QStringLiteral("1234567.45"));
    }
    // The business date as yyyy-mm-dd; the non-management operator fixed to himself.
    EXPECT_EQ(d.text(3), QStringLiteral("2024-05-20"));
    // The layout row asks for the name to be shown, so the text is the name and the code sits in
    // the tag, which is where this field's condition takes its value from.
    EXPECT_EQ(d.text(2), QStringLiteral("李四"));
    EXPECT_EQ(d.tag(2), QStringLiteral("002"));
    EXPECT_FALSE(d.LrText[2]->isEnabled());
    EXPECT_FALSE(d.Ydcommand1[2]->isEnabled());
    // Buttons: the design's for field 2, one made for field 7 (its row has a
    // lookup and no design button), none for fields without a lookup.
    EXPECT_TRUE(d.Ydcommand1[2]->isVisibleTo(&d));
    // The pointer is used on the next line, so a missing button must end the test here instead of
    // crashing it.
    ASSERT_NE(d.Ydcommand1[7], nullptr);
    EXPECT_TRUE(d.Ydcommand1[7]->isVisibleTo(&d));
    EXPECT_EQ(d.Ydcommand1[1], nullptr);
    // The drop-down list has no selection yet; the option group its first option.
    EXPECT_EQ(d.comboPosition(0), -1);
    EXPECT_EQ(d.optionChosen(0), 0);
}

TEST_F(DbQueryDialog, OkChecksInIndexOrderStopsAtTheFirstFailureAndHandsOver)
{
    session_.ctx.Str_OperatorCode = QStringLiteral("001"); // management: field 2 free
    ScriptedResponder ui;
    QueryDialog d(testDesign());
    QTimer timer;
    // A single-shot timer turns inactive once it has fired. Finding it active later shows that OK
    // started it, and finding it inactive after a refusal shows that nothing was handed over.
    timer.setSingleShot(true);
    QWidget opener;
    d.handOverToTimer(&timer, &opener);
    std::vector<bool> flags;
    d.handOverToFlag([&](bool v) { flags.push_back(v); });
    d.show();

    type(d.LrText[2], QStringLiteral("赵六"));
    type(d.LrText[3], QStringLiteral("not a date"));
    type(d.LrText[4], QStringLiteral("also not a date")); // Judge_Time 1: never checked
    ui.answer(ResultOk);
    // Fields 2 and 3 are both wrong at this point. One message, and it is field 2's, shows that
    // the checks run by index and stop at the first failure.
    d.QdCommand->click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("无此操作员!")});
    EXPECT_EQ(d.focusWidget(), d.LrText[2]);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(timer.isActive());

    type(d.LrText[2], QStringLiteral("王五"));
    ui.answer(ResultOk);
    d.QdCommand->click();
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_EQ(ui.texts().at(1), QStringLiteral("非法公历日期!(格式:%1)").arg(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(ui.messages().at(1).icon, IconStop);
    EXPECT_EQ(d.focusWidget(), d.LrText[3]);
    // The existence check gave the field its name and the code in its tag.
    EXPECT_EQ(d.text(2), QStringLiteral("王五"));
    EXPECT_EQ(d.tag(2), QStringLiteral("001"));

    // An accepted OK hides the dialog, so each round shows it again. Field 4 is emptied because
    // its leftover text would otherwise take part in the range from field 3. Dates typed without
    // leading zeros come back padded: 2024-2-5 becomes 2024-02-05.
    for (const auto &[typed, stored] : {std::pair{"2024-2-5", "2024-02-05"}, std::pair{"1901-1-1", "1901-01-01"}}) {
        d.show();
        type(d.LrText[3], QString::fromUtf8(typed));
        type(d.LrText[4], QString());
        d.QdCommand->click();
        EXPECT_EQ(d.text(3), QString::fromUtf8(stored));
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.windowResult().confirmed);
    }
    // The count is still that of the two refusals, so neither accepted OK showed a message.
    // Likewise the flag was called for the accepted ones and not for the refused ones.
    EXPECT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(flags, (std::vector<bool>{true, true}));
    // The operator was typed as a name, yet the bound value is the code 001, because the field's
    // source is its tag, which the existence check filled.
    EXPECT_EQ(d.windowResult().condition.sql, QStringLiteral("czybm = ?"));
    EXPECT_EQ(d.windowResult().condition.args, QVariantList{QStringLiteral("001")});
}

TEST_F(DbQueryDialog, CancelAndTheCloseBoxKeepTheConditionsAndHandOverNothing)
{
    ScriptedResponder ui;
    QueryDialog d(testDesign());
    QTimer timer;
    std::vector<bool> flags;
    d.handOverToTimer(&timer, nullptr);
    d.handOverToFlag([&](bool v) { flags.push_back(v); });
    d.show();
    type(d.LrText[0], QStringLiteral("AB1"));
    d.Lrcomb[0]->setCurrentIndex(2);
    d.QxCommand->click();
    EXPECT_FALSE(d.isVisible());
    // Cancel reports false through the flag, while the timer stays untouched, as the check near
    // the end confirms.
    EXPECT_EQ(flags, std::vector<bool>{false});

    d.show();
    EXPECT_EQ(d.text(0), QStringLiteral("AB1"));
    EXPECT_EQ(d.comboPosition(0), 2);
    // `close()` returns false when a widget ignores its close event, so a dialog that hides itself
    // instead of closing passes too.
    EXPECT_TRUE(d.close() || !d.isVisible());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(flags, std::vector<bool>{false}); // the close box tells nobody
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(d.windowResult().confirmed);
    EXPECT_EQ(d.text(0), QStringLiteral("AB1"));
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(DbQueryDialog, ClearActsOnAnyMousePressAndSparesWhatTheCopyKeeps)
{
    QueryDialog d(testDesign());
    d.show();
    type(d.LrText[0], QStringLiteral("X1"));
    type(d.LrText[5], QStringLiteral("留"));
    d.Lrcomb[0]->setCurrentIndex(1);
    d.Opt_Check[2]->setChecked(true);

    // No keyboard action.
    d.Cmd_Clear->setFocus();
    // Space would normally press a focused push button, so an unchanged field shows that the
    // button does not answer to the keyboard.
    QTest::keyClick(d.Cmd_Clear, Qt::Key_Space);
    EXPECT_EQ(d.text(0), QStringLiteral("X1"));

    // Just a press is sent, with the right button and no release. A handler on `clicked` would not
    // run for this, so clearing has to hang on the mouse press itself.
    QTest::mousePress(d.Cmd_Clear, Qt::RightButton);
    EXPECT_EQ(d.text(0), QString());
    EXPECT_EQ(d.text(3), QString());       // the preset date is emptied too
    EXPECT_EQ(d.text(5), QStringLiteral("留")); // kept by the copy
    EXPECT_EQ(d.text(2), QStringLiteral("李四")); // the limited operator's own field
    EXPECT_EQ(d.tag(2), QStringLiteral("002"));
    // Clearing selects the first list item, which is the empty one. That differs from a freshly
    // loaded dialog, where the position is -1.
    EXPECT_EQ(d.comboPosition(0), 0);
    EXPECT_EQ(d.optionChosen(0), 0);
}

TEST_F(DbQueryDialog, RangesAreCheckedAfterTheFieldsWithTheirGuard)
{
    ScriptedResponder ui;
    QueryDialog d(testDesign());
    d.show();
    // Texts for the four range fields, then the outcome. `focus` is read just for the cases with a
    // message; -1 fills the place in the others.
    struct Case {
        const char *from3, *to4, *from6, *to7;
        const char *message; // nullptr: passes
        int focus;
    };
    // An empty upper end switches a range off: 5 to "" passes. An empty lower amount still counts
    // as 0, so "" to -1 is refused because 0 is above -1. An empty lower date passes. Amounts are
    // read up to the first character that is no number, so 12abc is 12 and lies below 12.5.
    const Case cases[] = {
        {"2024-05-10", "", "", "", nullptr, -1},
        {"2024-05-10", "2024-05-01", "", "", "查询日期范围应由小到大!", 3},
        {"", "2024-05-01", "", "", nullptr, -1},
        {"2024-05-01", "2024-05-10", "5", "", nullptr, -1},
        {"", "", "5", "3", "查询金额范围应由小到大!", 6},
        {"", "", "", "-1", "查询金额范围应由小到大!", 6},
        {"", "", "12abc", "12.5", nullptr, -1},
    };
    for (const Case &c : cases) {
        d.show();
        type(d.LrText[3], QString::fromUtf8(c.from3));
        type(d.LrText[4], QString::fromUtf8(c.to4));
        d.LrText[6]->setValue(QString::fromUtf8(c.from6));
        d.LrText[7]->setValue(QString::fromUtf8(c.to7));
        // The responder keeps its messages across the cases, so each case compares with the count
        // from before its own click.
        const qsizetype before = ui.messages().size();
        if (c.message)
            ui.answer(ResultOk);
        d.QdCommand->click();
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), before + 1) << c.message;
            EXPECT_EQ(ui.messages().last().text, QString::fromUtf8(c.message));
            // A range in the wrong order is shown with the information icon, unlike an invalid
            // date, which uses the stop icon.
            EXPECT_EQ(ui.messages().last().icon, IconInformation);
            EXPECT_EQ(d.focusWidget(), d.LrText[c.focus]);
            EXPECT_TRUE(d.isVisible());
        } else {
            EXPECT_EQ(ui.messages().size(), before) << c.from3 << c.to4 << c.from6 << c.to7;
            EXPECT_FALSE(d.isVisible());
        }
    }
}

TEST_F(DbQueryDialog, TheOperatorLimitFollowsTheOperatorWhoSeesTheDialog)
{
    QueryDialog d(testDesign());
    d.show();
    EXPECT_FALSE(d.LrText[2]->isEnabled());
    d.hide();
    // A re-login as a management operator while the dialog stayed loaded.
    session_.ctx.Str_OperatorCode = QStringLiteral("001");
    session_.ctx.Str_OperatorName = QStringLiteral("王五");
    d.show();
    EXPECT_TRUE(d.LrText[2]->isEnabled());
    EXPECT_TRUE(d.Ydcommand1[2]->isEnabled());
    EXPECT_EQ(d.tag(2), QStringLiteral("002")); // kept, now free to change
    // For a limited operator Clear leaves field 2 alone. Now that the operator is management, the
    // same press empties it.
    QTest::mousePress(d.Cmd_Clear, Qt::LeftButton);
    EXPECT_EQ(d.text(2), QString());
    // An operator without a row counts as limited unless the copy says otherwise.
    session_.ctx.Str_OperatorCode = QStringLiteral("999");
    // The operator code changed after the last `show`, yet the answer already follows it, so the
    // limit is worked out from the current session when asked.
    EXPECT_TRUE(d.isLimitedOperator());
    QueryDialogDesign free = testDesign();
    free.limitOperatorWithoutRow = false;
    QueryDialog d2(free);
    EXPECT_FALSE(d2.isLimitedOperator());
}

TEST_F(DbQueryDialog, OnlyTheOpenerUnloadsTheDialog)
{
    WindowRegistry reg;
    // Makes `reg` the registry in force for this test, since `unloadQueryDialog` is given a name
    // and no registry.
    WindowRegistryScope scope(reg);
    reg.registerKind(kGroup, [] { return new QueryDialog(testDesign()); });
    // A QPointer turns null when its widget is deleted, which lets the test tell a hidden dialog
    // from a destroyed one without touching freed memory.
    QPointer<QWidget> d = reg.instance(kGroup);
    d->show();
    d->close();
    EXPECT_FALSE(d.isNull());
    EXPECT_EQ(reg.existing(kGroup), d.data());
    unloadQueryDialog(kGroup);
    // Checked straight after the call: the dialog is gone by the time unloading returns.
    EXPECT_TRUE(d.isNull());
    // The next use loads a fresh dialog with its defaults.
    auto *again = reg.instance<QueryDialog>(kGroup);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(0), QString());
}

TEST(QueryConditionBuilder, ColumnsComeFromTheListAndValuesAreBound)
{
    const Dialect sqlite(Engine::SQLite);
    QueryConditionBuilder b(sqlite, {QStringLiteral("MNumber"), QStringLiteral("OrderDate"), QStringLiteral("Qty")});
    // The column is matched without regard to case and written as the list spells it, so mnumber
    // becomes MNumber. The % and _ in the value are escaped and then wrapped for a contains
    // search: 5%_ is bound as %5\%\_%.
    b.add(QStringLiteral("mnumber"), QueryCompare::Contains, QStringLiteral("5%_"))
        .add(QStringLiteral("OrderDate"), QueryCompare::AtLeast, QDate(2024, 1, 2), QueryValueKind::Date)
        .add(QStringLiteral("Qty"), QueryCompare::AtMost, QStringLiteral("12abc"), QueryValueKind::Number)
        .add(QStringLiteral("MNumber"), QueryCompare::CodePrefix, QStringLiteral("aZ"));
    const QueryCondition c = b.condition();
    EXPECT_EQ(c.sql, QStringLiteral("MNumber LIKE ? ESCAPE '\\' AND OrderDate >= ? AND Qty <= CAST(? AS NUMERIC) AND "
                                    "(MNumber >= ? AND MNumber < ?)"));
    // The code prefix becomes a half-open range in place of a LIKE. aZ is lowered to az for the
    // lower end, and the upper end raises the last character by one: z is followed by {, giving
    // a{.
    EXPECT_EQ(c.args, (QVariantList{QStringLiteral("%5\\%\\_%"), QDate(2024, 1, 2), QStringLiteral("12"),
                                    QStringLiteral("az"), QStringLiteral("a{")}));
    // Column names go into the SQL as text and cannot be bound, so a name outside the list throws
    // instead of being added.
    EXPECT_THROW(b.add(QStringLiteral("MNumber; DROP TABLE x"), QueryCompare::Equal, 1), std::invalid_argument);
    // An empty condition gives no WHERE at all, and a filled one starts with a blank, so the
    // result can be appended to a SELECT either way.
    EXPECT_EQ(whereClause({}), QString());
    EXPECT_EQ(whereClause(c).left(7), QStringLiteral(" WHERE "));
    // Leading blanks are skipped and reading stops at the x. A text without digits counts as 0.
    EXPECT_EQ(leadingNumber(QStringLiteral(" -3.5x")), -3.5);
    EXPECT_EQ(leadingNumber(QStringLiteral(".")), 0.0);
}

TEST(QueryDialogLayout, ButtonsFollowTheFieldsListsAndOptionsInTheTabOrder)
{
    QueryDialogDesign d = testDesign();
    QueryDialog dialog(d);
    // 8 fields, 1 list, 3 options, then 确定, 取消, 全清.
    EXPECT_EQ(tabIndexOf(&dialog, dialog.LrText[0]), 0);
    EXPECT_EQ(tabIndexOf(&dialog, dialog.Lrcomb[0]), 8);
    EXPECT_EQ(tabIndexOf(&dialog, dialog.QdCommand), 12);
    EXPECT_EQ(tabIndexOf(&dialog, dialog.Cmd_Clear), 14);
    EXPECT_EQ(tabIndexOf(&dialog, dialog.UnloadCheck), -1);
}

TEST_F(DbQueryDialog, ALabelsTagNamesTheColumnOnlyWhenTheCopyListsIt)
{
    QueryDialogDesign d;
    d.name = kGroup;
    d.columns = {QStringLiteral("czybm"), QStringLiteral("czymc")};
    // The field has no `column` of its own, so the label's tag supplies the one to compare.
    d.fields = {{.index = 0, .label = QStringLiteral("编码:"), .labelTag = QStringLiteral("czybm"),
                 .compare = QueryCompare::Prefix}};
    QueryDialog dialog(d);
    dialog.show();
    dialog.field(0)->setValue(QStringLiteral("0_"));
    const QueryCondition c = dialog.condition(Dialect(Engine::SQLite));
    EXPECT_EQ(c.sql, QStringLiteral("czybm LIKE ? ESCAPE '\\'"));
    EXPECT_EQ(c.args, QVariantList{QStringLiteral("0\\_%")});
    // A copy that switches the compared column at run time stays within its list.
    dialog.setLabelTag(0, QStringLiteral("czymc"));
    EXPECT_EQ(dialog.condition(Dialect(Engine::SQLite)).sql.left(5), QStringLiteral("czymc"));
    // This column is not in the design's list, and the check happens when the condition is built,
    // not when the tag is set.
    dialog.setLabelTag(0, QStringLiteral("czmm"));
    EXPECT_THROW(dialog.condition(Dialect(Engine::SQLite)), std::invalid_argument);
    // The condition runs: the escaped "_" finds nothing, a plain prefix finds both operators.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT czybm FROM Gy_Czygl") + whereClause(c), c.args).recordCount(), 0);
    dialog.setLabelTag(0, QStringLiteral("czybm"));
    dialog.field(0)->setValue(QStringLiteral("00"));
    // The prefix 00 matches both 001 and 002. This condition is built for the connection's own
    // dialect because it is run there.
    const QueryCondition all = dialog.condition(conn().dialect());
    EXPECT_EQ(conn().query(QStringLiteral("SELECT czybm FROM Gy_Czygl") + whereClause(all), all.args).recordCount(), 2);
}

// Dates and numbers compare as the columns hold them, on both engines.
TEST_F(DbQueryDialog, DateAndNumberRangesRunOnTheEngine)
{
    // Each period runs from the first of its month to the last: one month on and one day back
    // gives 29 February for period 2.
    for (int p = 1; p <= 3; ++p)
        conn().insertRow(QStringLiteral("gy_kjrlb"), {{"KjYear", 2024}, {"Period", p}, {"qsrq", QDate(2024, p, 1)},
                                                      {"zzrq", QDate(2024, p, 1).addMonths(1).addDays(-1)}});
    const auto periods = [&](const QueryCondition &c) {
        QStringList out;
        const RecordSet rs = conn().query(QStringLiteral("SELECT Period FROM gy_kjrlb") + whereClause(c) +
                                              QStringLiteral(" ORDER BY Period"),
                                          c.args);
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, 0);
        return out.join(u',');
    };
    const QStringList columns{QStringLiteral("qsrq"), QStringLiteral("Period")};
    QueryConditionBuilder dates(conn().dialect(), columns);
    // One bound is given as text and the other as a date, and both compare as dates. The ends
    // count as inside: period 3 starts on 1 March itself and is still found.
    dates.add(QStringLiteral("qsrq"), QueryCompare::AtLeast, QStringLiteral("2024-02-01"), QueryValueKind::Date)
        .add(QStringLiteral("qsrq"), QueryCompare::AtMost, QDate(2024, 3, 1), QueryValueKind::Date);
    EXPECT_EQ(periods(dates.condition()), QStringLiteral("2,3"));
    QueryConditionBuilder numbers(conn().dialect(), columns);
    // 2.5x is read as 2.5, which leaves periods 1 and 2, and the second term then removes 1.
    numbers.add(QStringLiteral("Period"), QueryCompare::AtMost, QStringLiteral("2.5x"), QueryValueKind::Number)
        .add(QStringLiteral("Period"), QueryCompare::NotEqual, 1, QueryValueKind::Number);
    EXPECT_EQ(periods(numbers.condition()), QStringLiteral("2"));
}

// Coded fields keep only a code that belongs to their text, read a field that
// shows its code by the text, and date fields bind dates.
TEST_F(DbQueryDialog, AStaleCodeNeverFiltersAndDatesAreBoundAsDates)
{
    const QString group = QStringLiteral("T_Coded");
    const QString exists = QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = @ OR czymc = @");
    // `showName` decides which half is visible: with 1 the field shows the name and keeps the code
    // in its tag, with 0 it is the other way round.
    const auto coded = [&](int index, int showName) {
        return QVariantMap{{QStringLiteral("Text_Group_Code"), group}, {QStringLiteral("text_index"), index},
                           {QStringLiteral("help_flag"), 1}, {QStringLiteral("show_code_name"), showName},
                           {QStringLiteral("judge_type"), 1}, {QStringLiteral("judge_base"), exists},
                           {QStringLiteral("Judge_Time"), 1}, // checked on leaving only
                           {QStringLiteral("text_field_code"), QStringLiteral("czybm")},
                           {QStringLiteral("text_field_name"), QStringLiteral("czymc")},
                           {QStringLiteral("error_message"), QStringLiteral("无此操作员!")}};
    };
    owner().insertRow(QStringLiteral("Xt_text_input"), coded(0, 1)); // shows the name
    owner().insertRow(QStringLiteral("Xt_text_input"), coded(1, 0)); // shows the code
    QueryDialogDesign design;
    design.name = group;
    design.columns = {QStringLiteral("czybm"), QStringLiteral("czymc"), QStringLiteral("qsrq")};
    design.fields = {
        {.index = 0, .label = QStringLiteral("操作员:"), .column = QStringLiteral("czybm"), .compare = QueryCompare::Equal,
         .source = QueryValueSource::TagOrText},
        {.index = 1, .label = QStringLiteral("编码:"), .column = QStringLiteral("czybm"), .compare = QueryCompare::Equal,
         .source = QueryValueSource::Code},
        {.index = 2, .label = QStringLiteral("名称:"), .column = QStringLiteral("czymc"), .compare = QueryCompare::Equal,
         .source = QueryValueSource::TagOrText}, // no layout row: the text as typed
        {.index = 3, .label = QStringLiteral("日期:"), .column = QStringLiteral("qsrq"), .compare = QueryCompare::AtLeast,
         .kind = QueryValueKind::Date}, // no layout row, so no date check of its own
    };
    ScriptedResponder ui;
    QueryDialog d(design);
    d.show();
    // Shows the dialog first because an earlier accepted OK has hidden it. Hidden afterwards means
    // accepted, still visible means refused.
    const auto ok = [&] {
        d.show();
        d.QdCommand->click();
        return !d.isVisible();
    };
    // Builds the condition from what the fields hold at that moment, without an OK, so it can also
    // throw for a field whose text cannot be bound.
    const auto args = [&] { return d.condition(Dialect(Engine::SQLite)).args; };
    const auto runs = [&] {
        const QueryCondition c = d.condition(conn().dialect());
        return conn().query(QStringLiteral("SELECT czybm FROM Gy_Czygl") + whereClause(c), c.args).recordCount();
    };

    // What a lookup leaves, then typed over with another operator's name: the
    // earlier code is gone, and OK finds the new one.
    d.field(0)->setValue(QStringLiteral("王五"), QStringLiteral("001"));
    type(d.LrText[0], QStringLiteral("李四"));
    EXPECT_EQ(d.tag(0), QString());
    ASSERT_TRUE(ok());
    EXPECT_EQ(d.tag(0), QStringLiteral("002"));
    EXPECT_EQ(args(), QVariantList{QStringLiteral("002")});

    // Typed over with a name nobody has: refused with the row's message,
    // never filtered by the code it had.
    type(d.LrText[0], QStringLiteral("赵六"));
    ui.answer(ResultOk);
    EXPECT_FALSE(ok());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("无此操作员!")});
    EXPECT_EQ(d.focusWidget(), d.LrText[0]);
    EXPECT_EQ(d.tag(0), QString());
    // Empty fields add no term. Each part clears its field at the end so that the next one sees a
    // single bound value.
    d.field(0)->clearValue();

    // A field that shows the code keeps the name in its tag: read by its text.
    d.field(1)->setValue(QStringLiteral("001"), QStringLiteral("王五"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(args(), QVariantList{QStringLiteral("001")});
    EXPECT_EQ(runs(), 1);
    type(d.LrText[1], QStringLiteral("002"));
    ASSERT_TRUE(ok());
    // The check looked up the typed code and replaced the old name in the tag, so text and tag
    // belong together again.
    EXPECT_EQ(d.tag(1), QStringLiteral("李四"));
    EXPECT_EQ(args(), QVariantList{QStringLiteral("002")});
    d.field(1)->clearValue();

    // Without a check to find the code, the typed text itself is compared.
    d.field(2)->setValue(QStringLiteral("王五"), QStringLiteral("001"));
    type(d.LrText[2], QStringLiteral("李四"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(args(), QVariantList{QStringLiteral("李四")});
    d.field(2)->clearValue();

    // A date is rewritten and bound as a date; a text that is no date is refused.
    type(d.LrText[3], QStringLiteral("2024-5-3"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(d.text(3), QStringLiteral("2024-05-03"));
    EXPECT_EQ(args(), QVariantList{QDate(2024, 5, 3)});
    for (const char *typed : {"2024-13-01", "12abc"}) {
        type(d.LrText[3], QString::fromUtf8(typed));
        ui.answer(ResultOk);
        EXPECT_FALSE(ok()) << typed;
        EXPECT_EQ(ui.texts().last(), QStringLiteral("非法公历日期!(格式:%1)").arg(QDate::currentDate().toString(Qt::ISODate)));
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_EQ(d.focusWidget(), d.LrText[3]);
    }
    // The refused 12abc is still in the field. Building the condition without OK throws instead of
    // binding a text as a date.
    EXPECT_THROW(args(), std::invalid_argument);
}
