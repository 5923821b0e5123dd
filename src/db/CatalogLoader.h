#pragma once
#include "Catalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ly {

// Reads one schema folder. Every message names the file and the line so that
// whoever adds a table finds the mistake at once.
class CatalogLoader {
public:
    static Catalog load(const QString &root);

private:
    struct Token {
        QString text;
        bool quoted = false;
        qsizetype pos = 0;
    };
    // Per-column facts known only after the whole table is read.
    struct PendingColumn {
        int line = 0;
        int nullState = 0; // 0 unset, 1 null, 2 not null
        bool hasDefault = false;
        bool defaultQuoted = false;
        QString defaultText;
    };

    static QVector<Token> tokenize(const QString &file, int lineNo, const QString &line, qsizetype *commentAt);
    static QStringList nameList(const QString &file, int line, QString text);
    static void checkName(const QString &file, int line, const QString &name, const char *what);
    static void parseKind(const QString &file, int line, const QString &token, ColumnDef &c);
    struct Parsed {
        QString file;
        TableDef t;
        QVector<PendingColumn> pending; // one per declared column
        int pkLine = 0;
        QVector<int> uniqueLines, filledUniqueLines, indexLines, fkLines;
        int accessLine = 0;
    };

    static Parsed parseTable(const QString &file, const QString &text);
    // One non-empty line of a table file: its tokens, its first word (lower
    // case) and its text without the comment.
    struct Line {
        const QString &file;
        int no;
        const QVector<Token> &toks;
        QString first;
        QString body;
    };
    static void parseTableName(const Line &l, bool haveTable, TableDef &t);
    static bool parseDirective(const Line &l, Parsed &out);
    static void parseColumn(const Line &l, Parsed &out);
    static void parseAccess(const Line &l, Parsed &out);
    static void parseColumnOptions(const Line &l, int from, ColumnDef &c, PendingColumn &p);
    static void finishTable(Parsed &p);
    static QVector<Parsed> parseTables(const QString &tableDir);
    static void placeTables(const QVector<Parsed> &parsed, const QString &tableDir, Catalog &cat);
    static void resolveReferenceNames(Catalog &cat);
    static QByteArray fingerprint(const QString &root, const QString &name);
    static QString checkLiteral(const QString &file, int line, const ColumnDef &c, const QString &value,
                                bool quoted);
    static void checkReferences(const Parsed &p, const QHash<QString, const Parsed *> &byName);
    static QVector<ViewDef> loadViews(const QString &dir, const Catalog &cat);
    static RowsDef parseRows(const QString &file, const QString &text, const Catalog &cat);
    // Characters, as a declared length counts them (not UTF-16 units).
    static int characters(const QString &s);
};

} // namespace ly
