/*
 * Checks how a stored SQL text becomes a statement with bound values. The plain tests call
 * bindStoredQuery with a fixed dialect and compare the resulting SQL and argument list, so they
 * touch no database. The DbStoredQuery fixture then sends the bound statement to the test
 * connection and checks which rows come back. In both, typed text must travel in the argument
 * list, and the order of the arguments must match the order of the question marks in the SQL.
 */
#include "db/Connection.h"
#include "db/StoredQuery.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

// Built from the engine alone, so both SQL forms can be checked without an open connection,
// whichever engine the database tests run on.
const Dialect kSqlite(Engine::SQLite);
const Dialect kPostgres(Engine::PostgreSQL);

} // namespace

TEST(StoredQuery, PlaceholdersOutsideQuotesAndCommentsBecomeBoundValues)
{
    struct Case {
        const char *stored;
        const char *sql;
        QVariantList args;
    };
    const QString t = QStringLiteral("A1");
    // The doubled quote in 'it''s @' does not end the literal, so the @ after it stays. The
    // newline ends the -- comment, so the @ on the next line is bound again.
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = @ OR b = @", "SELECT * FROM t WHERE a = ? OR b = ?", {t, t}},
        {"SELECT '@', 'it''s @' FROM t WHERE a=@", "SELECT '@', 'it''s @' FROM t WHERE a=?", {t}},
        {"SELECT \"@x\" FROM t -- @ here\nWHERE a = @", "SELECT \"@x\" FROM t -- @ here\nWHERE a = ?", {t}},
        {"SELECT 1 /* @ */ FROM t WHERE a IN (@)", "SELECT 1 /* @ */ FROM t WHERE a IN (?)", {t}},
        {"SELECT 1 FROM t", "SELECT 1 FROM t", {}},
    };
    for (const Case &c : cases) {
        const BoundQuery b = bindStoredQuery(kSqlite, StoredQuery{QString::fromUtf8(c.stored), {}}, t, AtPlaceholder::Text);
        EXPECT_EQ(b.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(b.args, c.args) << c.stored;
    }
}

// A check against another field: "@" is that field's value, "#" the checked
// text; without a second value "#" stays as written.
TEST(StoredQuery, ASecondValueBindsTheHashPlaceholders)
{
    const QString stored = QStringLiteral("SELECT n FROM t WHERE owner = @ AND n = # AND x <> '#'");
    const BoundQuery two = bindStoredQuery(kSqlite, StoredQuery{stored, {}}, QStringLiteral("S1"), AtPlaceholder::Text,
                                           QStringLiteral("Li"));
    EXPECT_EQ(two.sql, QStringLiteral("SELECT n FROM t WHERE owner = ? AND n = ? AND x <> '#'"));
    EXPECT_EQ(two.args, (QVariantList{QStringLiteral("S1"), QStringLiteral("Li")}));
    const BoundQuery one = bindStoredQuery(kSqlite, StoredQuery{QStringLiteral("SELECT # FROM t WHERE a = @"), {}},
                                           QStringLiteral("S1"), AtPlaceholder::Text);
    EXPECT_EQ(one.sql, QStringLiteral("SELECT # FROM t WHERE a = ?"));
}

TEST(StoredQuery, LikeTakesAnEscapedPatternWithTheDialectsEscapeClause)
{
    // As characters this is 5, percent, underscore, one backslash and a single quote.
    const QString typed = QStringLiteral("5%_\\'");
    // Covers a lower-case like, a NOT LIKE parted from its placeholder by a newline, and a plain
    // comparison.
    const StoredQuery q{QStringLiteral("SELECT * FROM t WHERE c like @ AND d NOT LIKE\n @ AND e = @"), {}};

    BoundQuery b = bindStoredQuery(kSqlite, q, typed, AtPlaceholder::Prefix);
    EXPECT_EQ(b.sql, QStringLiteral("SELECT * FROM t WHERE c like ? ESCAPE '\\' AND d NOT LIKE\n ? ESCAPE '\\' AND e = ?"));
    // Percent, underscore and backslash each gain a backslash, and Prefix adds a closing %. The
    // quote needs no escape in a bound value. The third argument follows =, so it stays as typed
    // even under Prefix.
    EXPECT_EQ(b.args, (QVariantList{QStringLiteral("5\\%\\_\\\\'%"), QStringLiteral("5\\%\\_\\\\'%"), typed}));

    // PostgreSQL ignores case as SQLite does.
    b = bindStoredQuery(kPostgres, q, typed, AtPlaceholder::Text);
    EXPECT_EQ(b.sql, QStringLiteral("SELECT * FROM t WHERE c ILIKE ? ESCAPE '\\' AND d NOT ILIKE\n ? ESCAPE '\\' AND e = ?"));
    // Text still escapes the pattern but adds no closing %, so LIKE must match the whole value.
    EXPECT_EQ(b.args, (QVariantList{QStringLiteral("5\\%\\_\\\\'"), QStringLiteral("5\\%\\_\\\\'"), typed}));
}

TEST(StoredQuery, ProgramPlaceholdersKeepTheirValuesInOrder)
{
    const StoredQuery q{QStringLiteral("SELECT * FROM t WHERE k = ? AND c LIKE @ AND n > ?"), {7, 9}};
    const BoundQuery b = bindStoredQuery(kSqlite, q, QStringLiteral("x"), AtPlaceholder::Prefix);
    // Values merge by position in the text: 7 for the first ?, the typed pattern for @, then 9.
    EXPECT_EQ(b.args, (QVariantList{7, QStringLiteral("x%"), 9}));

    // One value too few, one too many, an unclosed literal and an unclosed block comment: each
    // must throw rather than yield a statement.
    for (const StoredQuery &bad : {StoredQuery{QStringLiteral("a = ? AND b = ?"), {1}},
                                   StoredQuery{QStringLiteral("a = ?"), {1, 2}},
                                   StoredQuery{QStringLiteral("a = 'open"), {}},
                                   StoredQuery{QStringLiteral("a = 1 /* open"), {}}}) {
        EXPECT_THROW(bindStoredQuery(kSqlite, bad, QString(), AtPlaceholder::Text), DbError) << bad.sql.toStdString();
    }
}

// Typed text with quotes and LIKE's own characters finds exactly what it says.
class DbStoredQuery : public DbTest {
protected:
    // The stored text must select item_content, which is read by name, and hold no ? of its own,
    // as no values are passed for one.
    QStringList run(const QString &stored, const QString &typed, AtPlaceholder meaning)
    {
        const BoundQuery b = bindStoredQuery(conn().dialect(), StoredQuery{stored, {}}, typed, meaning);
        RecordSet rs = conn().query(b.sql, b.args);
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"item_content");
        return out;
    }
};

TEST_F(DbStoredQuery, QuotesPercentAndUnderscoreInTypedTextAreTakenLiterally)
{
    int i = 0;
    // Left unescaped, the pattern A_% would match A_1, A%1, AB1 and, ignoring case, a\b; escaped,
    // it matches A_1 alone.
    for (const char *item : {"A_1", "A%1", "AB1", "O'Neil", "a\\b"})
        owner().insertRow(QStringLiteral("Xt_ComboList"), {{QStringLiteral("combo_code"), QStringLiteral("t")},
                                                           {QStringLiteral("item_index"), ++i},
                                                           {QStringLiteral("item_content"), QString::fromUtf8(item)}});
    const QString like = QStringLiteral("SELECT item_content FROM Xt_ComboList WHERE combo_code = 't' "
                                        "AND item_content LIKE @ ORDER BY item_index");
    EXPECT_EQ(run(like, QStringLiteral("A_"), AtPlaceholder::Prefix), QStringList{QStringLiteral("A_1")});
    EXPECT_EQ(run(like, QStringLiteral("A%"), AtPlaceholder::Prefix), QStringList{QStringLiteral("A%1")});
    EXPECT_EQ(run(like, QStringLiteral("a_"), AtPlaceholder::Prefix), QStringList{QStringLiteral("A_1")});
    EXPECT_EQ(run(like, QStringLiteral("O'"), AtPlaceholder::Prefix), QStringList{QStringLiteral("O'Neil")});
    EXPECT_EQ(run(like, QStringLiteral("a\\"), AtPlaceholder::Prefix), QStringList{QStringLiteral("a\\b")});
    // Empty text under Prefix leaves just %, which matches all five rows.
    EXPECT_EQ(run(like, QString(), AtPlaceholder::Prefix).size(), 5);
    // Without the closing % the pattern covers two characters, and A_1 has three.
    EXPECT_EQ(run(like, QStringLiteral("A_"), AtPlaceholder::Text), QStringList());

    const QString equal = QStringLiteral("SELECT item_content FROM Xt_ComboList WHERE combo_code = 't' "
                                         "AND (item_content = @ OR item_content = @)");
    EXPECT_EQ(run(equal, QStringLiteral("O'Neil"), AtPlaceholder::Text), QStringList{QStringLiteral("O'Neil")});
    // The whole text is compared as one value, and no item equals it.
    EXPECT_EQ(run(equal, QStringLiteral("x' OR '1'='1"), AtPlaceholder::Text), QStringList());
}
