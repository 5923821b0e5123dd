#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ly {

class Connection;

// The table in which a database records the version of each schema it holds.
inline const QString kVersionTable = QStringLiteral("Xt_SchemaInfo");

// What the database holds now; names in lower case.
struct DbState {
    QSet<QString> tables;
    QStringList views; // as the database spells them
    QHash<QString, QSet<QString>> columns;
    QSet<QString> indexes;
    QSet<QString> foreignKeyNames;              // PostgreSQL
    QHash<QString, QSet<QString>> foreignKeys;  // SQLite: table -> "cols>reftable"
    QHash<QString, int> varcharLengths;         // PostgreSQL: "table.column" -> declared length
    QHash<QString, int> lengthChecks;           // PostgreSQL: len_ constraint -> its length
    QHash<QString, QString> tableSql;           // SQLite: table -> its CREATE TABLE text
    QSet<QString> notNull;                      // "table.column" declared NOT NULL
    QSet<QString> identities;                   // PostgreSQL: "table.column" the engine numbers
};

// Read from the engine's own catalog.
DbState readState(Connection &c);

// A foreign key as DbState::foreignKeys holds it: "cols>reftable".
QString fkSignature(const QStringList &cols, const QString &refTable);

// The database, as the schema tools name it in their messages.
QString databaseLabel(const Connection &c);

} // namespace ly
