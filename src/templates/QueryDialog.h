#pragma once
#include "templates/WindowSetUp.h"
#include "widgets/EntryField.h"
#include "core/FieldChecks.h"
#include "core/QueryCondition.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <optional>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace ly {

class Dialect;

// ===========================================================================
// Structured query conditions
// ===========================================================================

// How a column is compared with a value. Text comparisons (LIKE) ignore ASCII
// case on both engines; a typed "%" or "_" matches only itself.
enum class QueryCompare {
    None,       // adds nothing
    Contains,   // column LIKE '%value%'
    Prefix,     // column LIKE 'value%'
    CodePrefix, // a code column beginning with value: a range on the column's
                // index where the value allows one (a class and its subclasses)
    NumberPrefix, // a document number beginning with value: as CodePrefix, its
                  // range marked as narrow, so that the number's unique index
                  // is read before a wide date range's
    Equal,      // column = value
    NotEqual,   // column <> value
    AtLeast,    // column >= value (the "from" field of a range)
    AtMost,     // column <= value (the "to" field of a range)
    Blank,      // column is '' or NULL (no value)
    NotBlank,   // column is neither '' nor NULL (no value)
};

// What the value is bound as: text as typed, a number (the number the text
// starts with, 0 when none), or a date (a QDate, from a date or a text in the
// forms a date field takes; any other text throws std::invalid_argument). A
// dialog's field of kind Date holding a text that is no date is refused on OK
// with the date message ("非法公历日期!(格式:" + today + ")").
enum class QueryValueKind { Text, Number, Date };

// Collects the terms of one condition. Every column must be one of the
// columns the caller lists (compared without regard to case, written as the
// list spells it); any other name throws std::invalid_argument, so a column
// never comes from data unchecked. Values are always bound.
class QueryConditionBuilder {
public:
    QueryConditionBuilder(const Dialect &dialect, QStringList allowedColumns);

    QueryConditionBuilder &add(const QString &column, QueryCompare compare, const QVariant &value = {},
                               QueryValueKind kind = QueryValueKind::Text);
    // A term written by the program itself (trusted text with '?' placeholders).
    QueryConditionBuilder &addRaw(const QueryCondition &term);

    // The terms joined by " AND " (empty when there are none).
    QueryCondition condition() const { return cond_; }

    // The allowed spelling of a column, or nothing when it is not listed.
    std::optional<QString> allowedColumn(const QString &column) const;

private:
    const Dialect &dialect_;
    QStringList allowed_;
    QueryCondition cond_;
};

// " WHERE <sql>" or "" for an empty condition.
QString whereClause(const QueryCondition &c);
// Both conditions joined by AND (either may be empty).
QueryCondition andConditions(const QueryCondition &a, const QueryCondition &b);

// ===========================================================================
// The query dialog template
// ===========================================================================
//
// A query dialog collects and checks the conditions of a list window. Its
// fields follow the rows of Xt_text_input whose group code is the dialog's
// name (data type, lookup, length, existence and date checks); their labels,
// places, drop-down lists and option groups are the copy's design. OK checks
// the fields (Judge_Time 0 or 2, ascending, first failure stops) and the
// copy's ranges, hides the dialog and hands over; Cancel and the close box
// only hide it, so the last conditions come back at the next showing. The
// dialog is unloaded only by its opener (unloadQueryDialog).
//
// A copy is a QueryDialogDesign (and, where it differs further, a subclass
// overriding the hooks below):
//
//   QueryDialogDesign d;
//   d.name = "Xs_O_OrderQuery";  d.caption = "合同/PI列表查询条件";  d.enterLimit = 30;
//   d.columns = {"OrderDate", "OrderCode", "CusCode", "Checker"};
//   d.fields = {
//       {.index = 0, .label = "订单日期:", .column = "OrderDate", .compare = QueryCompare::AtLeast,
//        .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate},
//       {.index = 1, .label = "至", .besidePrevious = true, .column = "OrderDate",
//        .compare = QueryCompare::AtMost, .kind = QueryValueKind::Date, .preset = QueryPreset::BusinessDate},
//       {.index = 2, .label = "合同/PI:", .column = "OrderCode", .compare = QueryCompare::Prefix},
//       {.index = 3, .label = "客户名称:", .lookupButtonInDesign = true, .column = "CusCode",
//        .compare = QueryCompare::Equal, .source = QueryValueSource::Tag},
//   };
//   d.optionGroups = {{.caption = "审核状态", .options = {"全部", "未审核", "已审核"}, .column = "Checker",
//                      .rules = {{}, {.compare = QueryCompare::Blank}, {.compare = QueryCompare::NotBlank}}}};
//   d.ranges = {{.from = 0, .to = 1, .message = "查询订单日期范围应由小到大!"}};
//   auto *dialog = new QueryDialog(d);
//
// The opener connects its hand-over (handOverToTimer / handOverToFlag, or the
// signals) and, when the hand-over has come, appends condition() to its query.

// Which value of a field its condition compares.
// TagOrText: the code a lookup or check left in the tag, else the typed text
// (a code field typed without either).
// Code: the field's code whatever its row shows: the tag of a field showing
// names, the text of one showing codes (whose tag keeps the name), else as
// TagOrText.
// Tag, TagOrText and Code make a coded field: typing over its text forgets
// the code kept beside it, and OK finds the code of a text left without one
// through the field's existence check (or refuses with the row's message),
// so a stale code never filters.
enum class QueryValueSource { Text, Tag, TagOrText, Code };

// What a field holds when the dialog loads.
enum class QueryPreset {
    None,
    BusinessDate,             // the login's business date as yyyy-mm-dd
    OperatorForNonManagement, // the operator's name (tag: code), field and button disabled,
                              // for an operator who is not management (Gy_Czygl.Explain "管理层")
};

// One condition field LrText(index) with its label Label1 and lookup button Ydcommand1(index).
struct QueryFieldDesign {
    int index = 0;
    QString label{};                     // caption, e.g. "物料编码:"
    QString labelTag{};                  // the label's Tag; names the column when `column` is empty
    bool lookupButtonInDesign = false; // Ydcommand1(index) stands beside the field in the design
    bool besidePrevious = false;       // stands right of the previous field (the "to" of a range)
    // The structured condition: when the trimmed text is not empty, the
    // column (or the label's tag) compared with the trimmed text or tag.
    QString column{};
    QueryCompare compare = QueryCompare::None;
    QueryValueSource source = QueryValueSource::Text;
    QueryValueKind kind = QueryValueKind::Text;
    QueryPreset preset = QueryPreset::None;
    bool keepOnClear = false; // 全清 leaves the field as it is
};

// What one position of a drop-down list or one option of a group adds.
struct QueryChoiceRule {
    QueryCompare compare = QueryCompare::None;
    QVariant value{};         // the fixed value compared (not used by Blank, NotBlank)
    bool itemText = false;  // compare with the chosen item's trimmed text instead
    QueryValueKind kind = QueryValueKind::Text;
};

// A drop-down list Lrcomb(k) with its label.
struct QueryComboDesign {
    QString label{};
    QStringList items{};       // the fixed items, the first usually blank
    QString comboCode{};       // or the items of an Xt_ComboList code (after a blank item)
    QString column{};
    QVector<QueryChoiceRule> rules{}; // by position; positions without a rule add nothing
    int itemTextFrom = -1;   // from this position on: column = the chosen item's trimmed text
    bool keepOnClear = false;
    int indexAtLoad = -1;    // the item shown when the dialog loads; -1 none
};

// An option group: a frame with option buttons Opt_Check (numbered across
// all groups in order), one chosen.
struct QueryOptionGroupDesign {
    QString caption{};
    QStringList options{};
    int defaultOption = 0;   // chosen at load and by 全清
    QString column{};
    QVector<QueryChoiceRule> rules{}; // by option
    bool keepOnClear = false;
};

// A range check made after the field checks: when the guard holds and the
// "from" value is greater than the "to" value, the message (OK button,
// information icon), the focus to the "from" field and OK refused.
struct QueryRangeCheck {
    enum Guard {
        ToNotEmpty,   // the trimmed "to" text is not empty
        FromNotEmpty, // the trimmed "from" text is not empty
    };
    int from = 0;
    int to = 1;
    QueryValueKind kind = QueryValueKind::Text; // Text and Date compare texts, Number numbers
    QString message{};                            // ends in "范围应由小到大!"
    Guard guard = ToNotEmpty;
};

struct QueryDialogDesign {
    QString name{};      // the window's name, also its field-group code
    QString fieldGroup{}; // the field-group code when it differs from the name
    QString caption{};   // the window title
    int enterLimit = 30;
    QStringList columns{}; // the only columns a condition of this dialog may name
    QVector<QueryFieldDesign> fields{};
    QVector<QueryComboDesign> combos{};
    QVector<QueryOptionGroupDesign> optionGroups{};
    QVector<QueryRangeCheck> ranges{};
    // An operator without a Gy_Czygl row counts as not management.
    bool limitOperatorWithoutRow = true;
    // A failed existence check leaves the focus where it was (date checks
    // still move it to the field).
    bool failedExistenceKeepsFocus = false;
};

// What a modal showing leaves for execWindow: whether OK handed over, and the
// condition of that moment.
struct QueryDialogResult {
    bool confirmed = false;
    QueryCondition condition{};
};

class QueryDialog : public QDialog, public ResultWindow<QueryDialogResult>, public SetUpWindow {
    Q_OBJECT
public:
    explicit QueryDialog(QueryDialogDesign design, QWidget *parent = nullptr);
    ~QueryDialog() override;

    const QueryDialogDesign &design() const { return design_; }
    // The field layout as read from Xt_text_input (loaded on first use).
    const TextInputLayout &fieldLayout();

    // --- Reading the dialog (each loads it on first use) ----------------------
    EntryField *field(int index);
    QString text(int index);              // trimmed
    QString tag(int index);               // trimmed
    int comboPosition(int combo);         // -1: nothing chosen
    QString comboText(int combo);         // trimmed
    int optionChosen(int group);          // option within the group, -1 none
    // The structured condition of the dialog's present state (the session's
    // engine), or on a given dialect.
    QueryCondition condition();
    QueryCondition condition(const Dialect &dialect);

    // --- Template members ------------------------------------------------------
    void LayoutHeaderFields();
    void LookupHeaderField(int index);
    bool CheckHeaderField(int index);
    // The field checks and then the range checks; the check OK runs.
    bool CheckQueryRanges();

    // --- Hand-over ---------------------------------------------------------------
    // OK starts the opener's one-shot timer and focuses the opener.
    void handOverToTimer(QTimer *timer, QWidget *focus);
    // OK calls flag(true), Cancel flag(false); the close box calls nothing.
    void handOverToFlag(std::function<void(bool)> flag);
    QueryDialogResult windowResult() const override { return result_; }

    // --- Controls (the design's names) -------------------------------------------
    // They exist from construction; the field layout is applied on first use
    // (the first showing or any reader above), which empties the fields: an
    // opener that fills a field before showing the dialog goes through field().
    QFrame *Frame1 = nullptr;
    QVector<EntryField *> LrText;           // by field index; nullptr where the design has none
    QVector<QLabel *> Label1;               // by field index
    QVector<QAbstractButton *> Ydcommand1;  // by field index; nullptr where none stands
    QVector<QComboBox *> Lrcomb;
    QVector<QLabel *> comboLabels;
    QVector<QGroupBox *> optionFrames;
    QVector<QRadioButton *> Opt_Check;      // across all groups, in order
    QPushButton *QdCommand = nullptr;
    QPushButton *QxCommand = nullptr;
    QPushButton *Cmd_Clear = nullptr;
    QCheckBox *UnloadCheck = nullptr;

    // The label's Tag (a column name) of a field; a copy may change it.
    QString labelTag(int index) const;
    void setLabelTag(int index, const QString &tag);

    // Whether the field layout was read whole (a dialog shown without it is
    // blank: nothing but 取消 on).
    bool setUpWhole() const override { return setUp_.whole(); }

    // Whether the operator logged in now is limited to himself (see
    // QueryPreset::OperatorForNonManagement); reads Gy_Czygl.
    bool isLimitedOperator();

signals:
    void conditionsConfirmed();
    void conditionsCancelled();

protected:
    // Loads the layout and runs LayoutHeaderFields and the presets, once.
    void ensureLoaded();
    // Presets made at load after LayoutHeaderFields (business dates, then
    // applyOperatorLimit).
    virtual void applyPresets();
    // The operator limit of the OperatorForNonManagement fields; runs again
    // when the dialog is shown to another operator than the one it was made for.
    virtual void applyOperatorLimit();
    // 全清: every field, list and group but those kept (keepOnClear, and the
    // operator's own field while he is limited).
    virtual void clearConditions();
    // The copy's checks after the field checks; by default the design's ranges.
    virtual bool checkRanges();
    // Terms of the copy's own beyond the design's (called last by condition()).
    virtual void addConditionTerms(QueryConditionBuilder &builder);
    // Whose customers the lists this dialog serves keep to as they read
    // (ListWindow::readRange): the session's operator; a copy whose actions
    // spare some operators (none: no one's range) says so.
    virtual std::optional<QString> customerRangeOperator();
public:
    // Whose customers the reads of the lists this dialog serves keep to
    // (customerRangeOperator; none: every customer).
    std::optional<QString> customersKeptTo() { return customerRangeOperator(); }
protected:
    // What OK does once the fields and ranges passed: true when the copy has
    // acted itself and the dialog neither hands over nor hides (an action
    // dialog); false (the default) hands the conditions over.
    virtual bool actOnConditions() { return false; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void onOk();
    void onCancel();
    void onClear();
    bool hasOperatorField() const; // a field of QueryPreset::OperatorForNonManagement
    const QueryFieldDesign *fieldDesign(int index) const;
    bool isCodedField(int index) const;
    bool comparesText(const QueryFieldDesign &fd); // a coded field whose row shows the code
    bool settleCodedField(int index);
    bool checkDateField(int index);
    void addChoiceTerm(QueryConditionBuilder &b, const QString &column, const QVector<QueryChoiceRule> &rules,
                       int position, const QString &itemText, int itemTextFrom);

    QueryDialogDesign design_;
    TextInputLayout layout_;
    FieldGroup *group_ = nullptr;
    bool loaded_ = false;
    bool shownBlank_ = false; // this showing could not read the layout
    WindowSetUp setUp_{this, {QStringLiteral("QxCommand")}};
    QString limitDecidedFor_;
    bool limited_ = false;
    QueryDialogResult result_;
    QVector<QMetaObject::Connection> handOver_;
    std::function<void(bool)> flag_;
};

// Ticks the hidden UnloadCheck of the query dialog registered under `kind`
// and unloads it (the opener's unload); nothing when it is not loaded.
void unloadQueryDialog(const QString &kind);

// Makes the lookups of a warehouse query's fields list what the query takes
// (GetHelpFilter): the warehouse field's the operator's warehouses, the
// area field's (and with `everyLookup` every other code lookup's) what the
// chosen warehouse holds. A negative index names no field.
void narrowWarehouseLookups(QueryDialog &dialog, int warehouseField, int areaField, bool everyLookup = false);

} // namespace ly
