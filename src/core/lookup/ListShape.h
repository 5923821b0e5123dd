#pragma once
// What a lookup's list is made of, for LookupList (core/CodeLookup.h) and the
// parts of a list read by pages alike: its columns, the passes locating
// makes, and the list's figures.
#include "db/RecordSet.h"

#include <QString>

namespace ly {

// One column of the lookup's list: its key (ColIndex) and the field of the
// query it shows (FieldsName; an empty one shows nothing). A Boolean column shows "True" for a true value
// and nothing otherwise; a date column (data type 7) shows yyyy-MM-dd.
struct LookupColumn {
    QString key;
    QString field;
    bool boolean = false;
    bool date = false;
    QString trueText = QStringLiteral("True"); // what a Boolean column shows for true
};

// Which passes locating makes: the general lookup tries codes, names and
// initials; the accounting-item lookup codes and names only.
enum class LocatePasses { CodeNameInitials, CodeName };

// The text a record's field shows in a lookup column (trimmed; field -1: none).
QString lookupCellText(const RecordSet &rs, int row, int field, const LookupColumn &column);

namespace lookup {

// Lists longer than this are read by pages.
constexpr int kWholeListLimit = 10000;
constexpr int kPageRows = 100;
constexpr int kKeptPages = 64;
// Locating a name or initials reads this many pages from the top in the
// order shown before it asks an index (paged lists).
constexpr int kHeadPages = 10;
// Rows at the top whose places are counted exactly (a bounded count);
// rows further down take estimated places.
constexpr int kCountedRows = 1000;

} // namespace lookup
} // namespace ly
