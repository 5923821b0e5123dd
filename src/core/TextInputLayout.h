#pragma once
#include "core/ReadRange.h"
#include "core/QueryCondition.h"

#include <QString>
#include <QVector>
#include <optional>

namespace ly {

class Connection;

// What a field's lookup opens (help_type).
enum class LookupKind {
    CodeLookup = 0, // the general code lookup of the field's help code
    Calendar = 1,
    None = 2,       // any other value: nothing opens
};
LookupKind lookupKindOf(int helpType);

// What a field shows and what it keeps hidden in its tag (show_code_name):
// 1 shows the name, any other value the code.
enum class FieldShows {
    Code = 0, // shows the code, keeps the name
    Name = 1, // shows the name, keeps the code
};
FieldShows fieldShowsOf(int showCodeName);

// The content check of a field (judge_type).
enum class ContentCheck {
    None,
    Exists = 1,       // judge_base finds a row for the text
    Date = 2,         // the text is a date
    WindowAction = 3, // the window's own action (imports of a source document)
};
ContentCheck contentCheckOf(int judgeType);

// When the content check runs (Judge_Time).
enum class CheckMoment {
    LeaveAndSave = 0,
    LeaveOnly = 1,
    SaveOnly = 2,
    Never,
};
CheckMoment checkMomentOf(int judgeTime);

// What the save requires of a field (NotAllowEmpty_Type).
enum class Required {
    No,
    NotEmpty = 1,
    NotZero = 2,
};
Required requiredOf(int notAllowEmptyType);

// One field of a field group: a row of Xt_text_input, read as the windows use
// it. Sizes and positions are twips.
struct FieldLayout {
    int index = 0;                     // text_index
    bool hasLookup = false;            // help_flag
    bool lookupButtonInDesign = false; // Help_ManuFlag
    bool visible = false;              // Visible
    bool enabled = false;              // Enabled
    int dataType = 0;                  // text_data_type (InputFilters.h)
    LookupKind lookupKind = LookupKind::CodeLookup; // help_type
    FieldShows shows = FieldShows::Code;            // show_code_name
    ContentCheck check = ContentCheck::None;        // judge_type
    int maxLength = 0;                 // text_length; 0 no limit
    int intLength = 0;                 // text_int_length
    int deciLength = 0;                // text_deci_length
    Required required = Required::No;  // NotAllowEmpty_Type
    CheckMoment checkMoment = CheckMoment::LeaveAndSave; // Judge_Time
    int height = 0;                    // TextHeight
    int width = 0;                     // TextWidth
    int top = 0;                       // TextTop
    int left = 0;                      // TextLeft
    int tabIndex = 0;                  // TabIndex
    QString codeColumn;                // text_field_code: judge_base's column holding the code
    QString nameColumn;                // text_field_name: judge_base's column holding the name
    QString helpCode;                  // help_code (Xt_tyhelp)
    QString judgeBase;                 // judge_base: trusted SQL, "@" = the field's text
    // judge_table: the table judge_base reads its rows from as they are, so
    // that a save may hold the row it confirms; empty: the check reads a
    // view, a join or a grouping, whose rows no lock holds.
    QString judgeTable;
    QString errorMessage;              // error_message
    QString caption;                   // text_name
    // Whose range the check keeps to (core/OperatorReads.h), in
    // judge_base's own statement: nothing, the session's operator's, as
    // taking a row into a new entry; ReadRange::everyRow() reads every row.
    // Never read from the layout row.
    std::optional<ReadRange> range;

    bool checksOnLeave() const { return checkMoment == CheckMoment::LeaveAndSave || checkMoment == CheckMoment::LeaveOnly; }
    bool checksOnSave() const { return checkMoment == CheckMoment::LeaveAndSave || checkMoment == CheckMoment::SaveOnly; }
    // A lookup that opens something: the flag set and a kind that is not None.
    bool opensLookup() const { return hasLookup && lookupKind != LookupKind::None; }
};

// The fields of one field group, indexed by text_index from 0 to
// FieldMaxIndex. Indexes without a row are gaps the windows skip.
class TextInputLayout {
public:
    QString groupCode;
    // The highest text_index of the group; none when the group has no row.
    std::optional<int> FieldMaxIndex;

    bool isEmpty() const { return !FieldMaxIndex.has_value(); }
    // The field of an index, nullptr for a gap or an index out of range.
    const FieldLayout *field(int index) const;
    // The fields there are, in index order.
    QVector<FieldLayout> fields() const;

    void add(const FieldLayout &field); // used by the loader and by tests

private:
    QVector<std::optional<FieldLayout>> slots_;
};

// Reads the rows of a field group (the group code as given) from
// Xt_text_input. Flags read any value but 0 as set; texts are trimmed. A row with a
// negative index is left out. A group the installation puts on file that
// lacks any of its rows throws SetUpRowMissing; database errors reach the
// caller.
TextInputLayout LoadTextInput(Connection &conn, const QString &groupCode);

} // namespace ly
