/*
 * Turns the stored rows of one field group into a layout of typed fields. LoadTextInput queries
 * the group, has it checked for missing rows, maps its integer codes to enums through the small
 * functions at the top and passes each field to add, which files it under its own index. Since
 * indexes may have gaps, callers read through field or fields, which both account for empty slots.
 */
#include "core/TextInputLayout.h"

#include "core/SetUpRows.h"
#include "db/Connection.h"

namespace ly {

LookupKind lookupKindOf(int helpType)
{
    switch (helpType) {
    case 0: return LookupKind::CodeLookup;
    case 1: return LookupKind::Calendar;
    default: return LookupKind::None;
    }
}

FieldShows fieldShowsOf(int showCodeName)
{
    return showCodeName == 1 ? FieldShows::Name : FieldShows::Code;
}

ContentCheck contentCheckOf(int judgeType)
{
    switch (judgeType) {
    case 1: return ContentCheck::Exists;
    case 2: return ContentCheck::Date;
    case 3: return ContentCheck::WindowAction;
    default: return ContentCheck::None;
    }
}

// Here 0 is the widest choice, while in contentCheckOf 0 means no check at all. A value such as 3
// gives Never, for which both checksOnLeave and checksOnSave are false.
CheckMoment checkMomentOf(int judgeTime)
{
    switch (judgeTime) {
    case 0: return CheckMoment::LeaveAndSave;
    case 1: return CheckMoment::LeaveOnly;
    case 2: return CheckMoment::SaveOnly;
    default: return CheckMoment::Never;
    }
}

Required requiredOf(int notAllowEmptyType)
{
    switch (notAllowEmptyType) {
    case 1: return Required::NotEmpty;
    case 2: return Required::NotZero;
    default: return Required::No;
    }
}

const FieldLayout *TextInputLayout::field(int index) const
{
    if (index < 0 || index >= slots_.size() || !slots_.at(index))
        return nullptr;
    // Points into slots_, so a later add that grows the vector can leave it dangling; use it
    // before adding more fields.
    return &*slots_.at(index);
}

QVector<FieldLayout> TextInputLayout::fields() const
{
    QVector<FieldLayout> out;
    for (const auto &slot : slots_)
        if (slot)
            out << *slot;
    return out;
}

void TextInputLayout::add(const FieldLayout &field)
{
    if (field.index < 0)
        return;
    // Growing leaves empty slots in between: index 5 added to an empty layout makes six slots,
    // with 0 to 4 as gaps.
    if (field.index >= slots_.size())
        slots_.resize(field.index + 1);
    // A second field with the same index replaces the first.
    slots_[field.index] = field;
    // The vector grows only to take a field at its new end, so its last slot is filled and this is
    // the highest index; adding a lower one later leaves it unchanged.
    FieldMaxIndex = int(slots_.size()) - 1;
}

TextInputLayout LoadTextInput(Connection &conn, const QString &groupCode)
{
    TextInputLayout layout;
    layout.groupCode = groupCode;
    RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Xt_text_input WHERE Text_Group_Code = ? ORDER BY text_index"),
                              {groupCode});
    // A field without its row would be left without its caption, its lookup
    // and its rules ("…不能为空!" among them): the group is read whole or not at all.
    if (!installedSetUpKeys(QStringLiteral("Xt_text_input"), {groupCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("Xt_text_input"), groupCode, rs);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        FieldLayout f;
        f.index = rs.toInt(u"text_index");
        f.hasLookup = rs.toBool(u"help_flag");
        f.lookupButtonInDesign = rs.toBool(u"Help_ManuFlag");
        f.visible = rs.toBool(u"Visible");
        f.enabled = rs.toBool(u"Enabled");
        f.dataType = rs.toInt(u"text_data_type");
        f.lookupKind = lookupKindOf(rs.toInt(u"help_type"));
        f.shows = fieldShowsOf(rs.toInt(u"show_code_name"));
        f.check = contentCheckOf(rs.toInt(u"judge_type"));
        f.maxLength = rs.toInt(u"text_length");
        f.intLength = rs.toInt(u"text_int_length");
        f.deciLength = rs.toInt(u"text_deci_length");
        f.required = requiredOf(rs.toInt(u"NotAllowEmpty_Type"));
        f.checkMoment = checkMomentOf(rs.toInt(u"Judge_Time"));
        f.height = rs.toInt(u"TextHeight");
        f.width = rs.toInt(u"TextWidth");
        f.top = rs.toInt(u"TextTop");
        f.left = rs.toInt(u"TextLeft");
        f.tabIndex = rs.toInt(u"TabIndex");
        f.codeColumn = rs.trimmed(u"text_field_code");
        f.nameColumn = rs.trimmed(u"text_field_name");
        f.helpCode = rs.trimmed(u"help_code");
        f.judgeBase = rs.trimmed(u"judge_base");
        f.judgeTable = rs.trimmed(u"judge_table");
        f.errorMessage = rs.trimmed(u"error_message");
        f.caption = rs.trimmed(u"text_name");
        layout.add(f);
    }
    // A group without rows that passed the check above gives an empty layout, with FieldMaxIndex
    // unset.
    return layout;
}

} // namespace ly
