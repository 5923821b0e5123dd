#pragma once
#include "core/FieldChecks.h"
#include "core/OperatorDept.h"
#include "basedata/Contacts.h"
#include "basedata/DateTexts.h"
#include "core/CodeTableText.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <span>
#include <variant>

namespace ly {

class Connection;

// Helpers the customer and supplier files share.

// A date for a nullable date column: NULL for an invalid date.
QVariant dateOrNull(const QDate &date);

// The table of the customers or of the suppliers, as the readers and writers
// both files share name it (fixed names, never from data).
struct PartnerTable {
    QString table;      // "Gy_Customer", "Gy_Supplier"
    QString codeColumn; // "CusCode", "SupplierCode"
    QString nameColumn; // "CusName", "SupplierName"
    OwnerKind owner;    // whose contacts go with a deleted row
    QString view;       // the rows with their coded references' names: "Gy_V_Customer", "Gy_V_Supplier"
    QString similarOption; // the account set's option of similar names (SimilarNames.h)
    int namePiece = 0;     // and the length of the pieces names are compared by
    QString inUse;         // told when other rows refer to a deleted one
    QString deleteFailed;  // told when a delete fails otherwise
};

// One column of a partner row and the member of the record it is read into
// and written from. Texts are trimmed both ways unless kept as typed, a date
// that is none is NULL, flags are 0 or 1. A column not written is one the
// view adds or the save stamps.
template <class Record> struct PartnerColumn {
    const char16_t *name;
    std::variant<QString Record::*, QDate Record::*, Decimal Record::*, bool Record::*> member;
    bool written = true;
    bool asTyped = false;
};

// The record of a row; a text column the row lacks stays empty.
template <class Record> Record partnerRecordOf(const RecordSet &r, std::span<const PartnerColumn<Record>> columns)
{
    Record rec;
    for (const PartnerColumn<Record> &c : columns) {
        const QStringView name(c.name);
        if (auto text = std::get_if<QString Record::*>(&c.member))
            rec.*(*text) = !r.hasField(name) ? QString() : c.asTyped ? r.text(name) : r.trimmed(name);
        else if (auto date = std::get_if<QDate Record::*>(&c.member))
            rec.*(*date) = r.date(name);
        else if (auto number = std::get_if<Decimal Record::*>(&c.member))
            rec.*(*number) = r.dec(name);
        else
            rec.*std::get<bool Record::*>(c.member) = r.toBool(name);
    }
    return rec;
}

// The written columns of a record, as insertRow/updateRow take them.
template <class Record>
QVariantMap partnerColumnValues(const Record &rec, std::span<const PartnerColumn<Record>> columns)
{
    QVariantMap v;
    for (const PartnerColumn<Record> &c : columns) {
        if (!c.written)
            continue;
        const QString name = QStringView(c.name).toString();
        if (auto text = std::get_if<QString Record::*>(&c.member))
            v.insert(name, c.asTyped ? rec.*(*text) : (rec.*(*text)).trimmed());
        else if (auto date = std::get_if<QDate Record::*>(&c.member))
            v.insert(name, dateOrNull(rec.*(*date)));
        else if (auto number = std::get_if<Decimal Record::*>(&c.member))
            v.insert(name, (rec.*(*number)).toVariant());
        else
            v.insert(name, rec.*std::get<bool Record::*>(c.member) ? 1 : 0);
    }
    return v;
}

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

// The row of a code (trimmed) from the table's view.
RecordSet partnerRowByCode(Connection &conn, const PartnerTable &t, const QString &code);
// The row of a name (trimmed, exact) from the table's view; the lowest code
// when several share it.
RecordSet partnerRowByName(Connection &conn, const PartnerTable &t, const QString &name);

// What the customer and supplier stores answer alike, of the table
// Partner::table() names.
template <class Record, class Partner> class PartnerStore {
public:
    static bool codeExists(Connection &conn, const QString &code)
    {
        return partnerCodeExists(conn, Partner::table(), code);
    }
    // The names of the other rows similar to `name` (every row when
    // exceptCode is empty), by the table's option.
    static QStringList similarNames(Connection &conn, const QString &name, const QString &exceptCode = {})
    {
        const PartnerTable &t = Partner::table();
        return similarPartnerNames(conn, t, name, exceptCode, t.similarOption, t.namePiece);
    }

    using DeleteOutcome = PartnerDeleteOutcome;
    // Deletes a row and its contacts in one transaction.
    static DeleteOutcome remove(Connection &conn, const QString &code)
    {
        return removePartner(conn, Partner::table(), code);
    }
    // The table's in-use or failure message; empty when deleted.
    static QString deleteMessage(DeleteOutcome outcome)
    {
        return partnerDeleteMessage(outcome, Partner::table().inUse, Partner::table().deleteFailed);
    }

    // From the table's view: by the code (trimmed), by the name (trimmed,
    // exact; the lowest code when several share it), by the code else the name.
    static std::optional<Record> findByCode(Connection &conn, const QString &code)
    {
        return firstRecordOf<Record>(partnerRowByCode(conn, Partner::table(), code));
    }
    static std::optional<Record> findByName(Connection &conn, const QString &name)
    {
        return firstRecordOf<Record>(partnerRowByName(conn, Partner::table(), name));
    }
    static std::optional<Record> find(Connection &conn, const QString &codeOrName)
    {
        if (auto byCode = findByCode(conn, codeOrName))
            return byCode;
        return findByName(conn, codeOrName);
    }
};

} // namespace ly
