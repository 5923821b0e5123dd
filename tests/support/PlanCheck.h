#pragma once
// Whether what an action or a report sends reads the tables that grow with
// the company's history through an index. A recorder keeps every statement
// a connection sends while it lives; planScans asks the engine for each
// one's plan with its bound values (SQLite: the program and EXPLAIN QUERY
// PLAN; PostgreSQL: EXPLAIN of the prepared statement) and names every
// statement whose plan reads a growing table from end to end.
#include "db/Connection.h"

#include <QStringList>
#include <QVector>

class StatementRecorder {
public:
    explicit StatementRecorder(ly::Connection &c);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;

    const QVector<ly::TracedStatement> &statements() const { return statements_; }

private:
    ly::Connection &c_;
    QVector<ly::TracedStatement> statements_;
};

// The test's own reads (picking a document to act on) are not the
// program's: while one of these lives, no recorder keeps a statement.
class UnrecordedPart {
public:
    UnrecordedPart();
    ~UnrecordedPart();
    UnrecordedPart(const UnrecordedPart &) = delete;
    UnrecordedPart &operator=(const UnrecordedPart &) = delete;
};

// Documents' headers and lines, ledgers, links between documents, logs: the
// tables a company adds rows to every day. Codes and settings are not here.
const QStringList &growingTables();

// One text per statement (each distinct text once) whose plan reads a growing
// table other than through an index: the table, the statement and its plan.
// `explainer` is a connection of its own on the same account set; on
// PostgreSQL its sequential scans are switched off, which asks "could an
// index serve this?" rather than what the planner prefers for a handful of
// rows.
QStringList planScans(ly::Connection &explainer, const QVector<ly::TracedStatement> &statements);

// One text per statement whose plan sorts the rows it read (an ORDER BY the
// engine answers with a sort rather than by walking an index in its order):
// a first screen read with a limit then reads and sorts every row of its
// range. A sort of the rows that agree in the first keys of the order, which
// an index gives (an incremental sort), reads no further than the screen
// and is not named. The same explainer as planScans (on PostgreSQL its sorts are
// switched off too, while it explains these).
QStringList planSorts(ly::Connection &explainer, const QVector<ly::TracedStatement> &statements);
