#pragma once
#include "Catalog.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ly {

class Connection;

// A refusal or failure of the schema tools, in one line fit for the operator.
class SchemaError : public std::runtime_error {
public:
    explicit SchemaError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

struct UpgradeResult {
    int fromVersion = 0; // 0: the database was empty
    int toVersion = 0;
    QStringList createdTables;
    QStringList addedColumns; // Table.Column
    QStringList widenedColumns; // Table.Column whose declared length grew
    QStringList createdIndexes;
    QStringList droppedIndexes; // made by an older version, declared no longer
    int views = 0;            // views (re-)created
    int insertedRows = 0;     // installation rows that were missing
    int replacedRows = 0;     // installed rows replaced by their corrected version
    int editedRows = 0;       // installed rows with a correction that users had edited: left alone
    long long correctedRows = 0; // rows of the users' data the version steps changed
    QStringList notes;        // what this engine could not apply to an existing table
};

// Brings a database to a catalog: creates the missing tables in dependency
// order, adds missing columns, foreign keys and indexes, re-creates the views
// the catalog declares (other views are left alone), brings the installation
// rows up to date and records the version; all in one transaction.
//
// Installation rows. A row whose primary key is missing is inserted. Each row
// the upgrade writes is recorded in Xt_InstalledRow (what the rows file said
// and what the database held right after the write). When a newer rows file
// corrects a row, the upgrade replaces it only while it still holds exactly
// what was installed; a row users edited stays as it is (editedRows). A row
// installed before this record existed is adopted when it equals the file's
// row, and otherwise left alone. A catalog with rows must declare
// Xt_InstalledRow. A new database is an empty one brought up to date, so creating
// and upgrading never diverge.
//
// Indexes an older version of the program made on an existing table that
// the catalog no longer declares are dropped, so that an upgraded database
// has a new one's indexes: only a plain index named as the program names an
// index ("ix_<table>_<columns>") over exactly the columns it holds, never
// anyone else's.
//
// Existing columns: a text or code column whose declared length grew is
// widened (PostgreSQL: its type or its length check; SQLite: its length
// check); nothing is ever narrowed, and other changes (type, nullability) are
// not made. A foreign key added to an existing table is checked on every
// later write; rows that already name something missing are left as they are
// and reported in the notes.
class Upgrade {
public:
    Upgrade(Connection &conn, const Catalog &catalog);

    // PostgreSQL: the workstations' role, given on every table what the
    // catalog declares for it (TableDef::access) and nothing else, and on the
    // views the right to read; an account set also gets the login functions
    // (OperatorLogin.h). No right to change the schema.
    void setGrantee(const QString &role) { grantee_ = role; }

    // Throws SchemaError for a database newer than the catalog, a database of
    // another kind or one that is not ours; DbError when a statement fails.
    UpgradeResult run();

    // The version the database records for this catalog (0 when empty).
    static int storedVersion(Connection &conn, const Catalog &catalog);
    // The same in one small statement, for the login: 0 when the version
    // table holds no row of the catalog; DbError when it cannot be read
    // (NotFound: the database has no version table).
    static int recordedVersion(Connection &conn, const Catalog &catalog);
    // What a program of `catalog` says of database `database` recording
    // version `stored`: "" when it is the catalog's own. A newer one is the
    // upgrade's refusal; an older one must be upgraded first.
    static QString versionRefusal(const QString &database, int stored, const Catalog &catalog);

    // PostgreSQL: the rights of the workstations' role on the catalog's
    // tables and views in the connected database: exactly what each table
    // declares, whatever was granted before (by hand or by an older program,
    // which also gave the role every table the owner made later). Tables
    // outside the catalog keep their rights. The role name is checked.
    static void grantDataRights(Connection &conn, const QString &role, const Catalog &catalog);

private:
    Connection &conn_;
    const Catalog &catalog_;
    QString grantee_;
};

} // namespace ly
