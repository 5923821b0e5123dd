/*
 * Runs SQL text through analyzeWrite and compares the table and the column found for each '?' with
 * an expected string. The second test hands the analysis and the same SQL to withExtraColumn, then
 * checks the rewritten statement and the ordinal in t.extra.param. The statements are plain text
 * here, and none is executed.
 */
#include "db/WriteTargets.h"

#include <gtest/gtest.h>

// Which column each '?' fills: "table: a, -, c" ('-' fills none; no table when
// nothing is filled).
TEST(WriteTargets, FindsTheColumnEachPlainValueFills)
{
    // A '?' gets a column when it is the whole value. In the ON CONFLICT case "SET b = ?" gives b,
    // while "c = c + ?" and the WHERE value give '-'.
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"INSERT INTO T (a, b, c) VALUES (?, ?, ?)", "T: a, b, c"},
        {"insert into public.T(a,b) values (?, now()), (?, ?)", "T: a, a, b"},
        {"INSERT INTO T (a, b, c) VALUES (COALESCE(?, 'x'), ? + 1, (?))", ""},
        {"INSERT INTO T (a, b, c) SELECT ?, COALESCE(MAX(x), 0) + 1, ? FROM T WHERE k = ?", "T: a, c, -"},
        {"INSERT INTO T (a, b) VALUES (?, ?) ON CONFLICT (a) DO UPDATE SET b = ?, c = c + ? WHERE T.d = ?",
         "T: a, b, b, -, -"},
        {"UPDATE T SET a = ?, b = b + ?, c = ROUND(?, 2), d = ? WHERE k = ? AND e = ?", "T: a, -, -, d, -, -"},
        {"UPDATE T AS t SET a = ? FROM U WHERE U.x = ?", "T: a, -"},
        {"UPDATE T SET a = '?', b = ? -- c = ?\n WHERE k = ?", "T: b, -"},
        {"UPDATE T SET \"A\" = ? /* b = ? */, c = ? RETURNING d", "T: A, c"},
        {"UPDATE T SET a = ?, (b, c) = (?, ?) WHERE k = ?", "T: a, -, -, -"},
        {"UPDATE T SET a <= ?", ""},
        {"INSERT INTO T VALUES (?, ?)", ""}, // the table's column order is not the catalog's
        {"DELETE FROM T WHERE a = ?", ""},
        {"SELECT a FROM T WHERE a = ?", ""},
        {"WITH x AS (SELECT 1) UPDATE T SET a = ?", ""},
    };
    for (const auto &c : cases) {
        const ly::WriteTargets t = ly::analyzeWrite(QString::fromUtf8(c.sql));
        QStringList cols;
        // An empty entry keeps its place in the list, so the position in columns stays the ordinal
        // of the '?'.
        for (const QString &col : t.columns)
            cols << (col.isEmpty() ? QStringLiteral("-") : col);
        // The table name is compared only when any() holds; an empty expectation says nothing
        // about t.table.
        const QString got = t.any() ? t.table + QStringLiteral(": ") + cols.join(QStringLiteral(", ")) : QString();
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.sql;
    }
}

// Where a further column is written beside the ones a statement names, and
// which '?' its value takes.
TEST(WriteTargets, PlacesOneMoreColumnInSingleRowInsertsAndUpdates)
{
    // The new column goes in front of the named ones, so its '?' is number 0 and the existing ones
    // move up by one: values a, b become x, a, b. Several VALUES rows or a SELECT source give no
    // place.
    const struct {
        const char *sql;
        const char *expected; // the new statement, then the ordinal of its '?'; "" for no place
    } cases[] = {
        {"INSERT INTO T (a, b) VALUES (?, ?)", "INSERT INTO T (x, a, b) VALUES (?, ?, ?) #0"},
        {"INSERT INTO T (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET a = ?",
         "INSERT INTO T (x, a) VALUES (?, ?) ON CONFLICT (a) DO UPDATE SET a = ? #0"},
        {"UPDATE T SET a = ?, b = ? WHERE k = ?", "UPDATE T SET x = ?, a = ?, b = ? WHERE k = ? #0"},
        {"UPDATE T AS t SET a = ? FROM U WHERE U.x = ?", "UPDATE T AS t SET x = ?, a = ? FROM U WHERE U.x = ? #0"},
        {"INSERT INTO T (a, b) VALUES (?, ?), (?, ?)", ""},
        {"INSERT INTO T (a, b) SELECT ?, b FROM U", ""},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const ly::WriteTargets t = ly::analyzeWrite(sql);
        const QString out = ly::withExtraColumn(sql, t, QStringLiteral("x"));
        // arg() applies to the suffix alone, so a '%' in the statement would stay as it is.
        const QString got = out.isEmpty() ? QString() : out + QStringLiteral(" #%1").arg(t.extra.param);
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.sql;
    }
}
