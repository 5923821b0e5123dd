#pragma once
#include "core/FieldChecks.h"
#include "core/OperatorDept.h"
#include "basedata/Contacts.h"
#include "core/CodeTableText.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace ly {

class Connection;

// Helpers the customer and supplier files share.

// A typed date as the files store it: the date when the trimmed text reads
// as one (yyyy-mm-dd, yyyy/m/d, yyyy.m.d), else an invalid date.
QDate typedDate(const QString &text);

// "yyyy-MM-dd", or empty for an invalid date.
QString dateText(const QDate &date);

// A date for a nullable date column: NULL for an invalid date.
QVariant dateOrNull(const QDate &date);

// The table of the customers or of the suppliers, as the readers and writers
// both files share name it (fixed names, never from data).
struct PartnerTable {
    QString table;      // "Gy_Customer", "Gy_Supplier"
    QString codeColumn; // "CusCode", "SupplierCode"
    QString nameColumn; // "CusName", "SupplierName"
    OwnerKind owner;    // whose contacts go with a deleted row
};

// Whether a row has this code (trimmed).
bool partnerCodeExists(Connection &conn, const PartnerTable &t, const QString &code);
// Inserts a row unless a unique key of the table (its code, a unique name)
// holds one of its values already; whether it went in. One statement, so a
// refusal leaves the caller's transaction usable without a savepoint. The
// names of `values` are checked against the catalog; the column rules apply.
bool insertPartnerUnlessTaken(Connection &conn, const PartnerTable &t, const QVariantMap &values);
// The names of the other rows (every row when exceptCode is empty) similar
// to `name` by the account set's option (SimilarNames.h); none for an empty name.
QStringList similarPartnerNames(Connection &conn, const PartnerTable &t, const QString &name,
                                const QString &exceptCode, const QString &optionCode, int pieceLength);

enum class PartnerDeleteOutcome {
    Deleted, // the row and its own contacts are gone (also when another user deleted it first)
    InUse,   // other rows refer to it; nothing deleted
    Failed,  // nothing deleted
};
// Deletes a row and its contacts in one transaction; a lost connection is thrown.
PartnerDeleteOutcome removePartner(Connection &conn, const PartnerTable &t, const QString &code);
// The message of an outcome: the file's in-use or failure message; empty when deleted.
QString partnerDeleteMessage(PartnerDeleteOutcome outcome, const QString &inUse, const QString &failed);

// The record of the first row of a query; nothing when there is none.
template <class Record> std::optional<Record> firstRecordOf(const RecordSet &rs)
{
    if (rs.eof())
        return std::nullopt;
    return Record::fromRow(rs);
}

} // namespace ly
