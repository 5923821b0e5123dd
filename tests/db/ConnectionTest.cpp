#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Procedures.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"
#include "ConnectionFixture.h"

#include <QDate>
#include <QSqlError>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>

using ly::Connection;
using ly::DbError;
using ly::Decimal;


TEST_F(DbConnection, HostileTextIsStoredAndFoundVerbatim)
{
    const QStringList texts = {QStringLiteral("O'Brien"), QStringLiteral("50%_off"), QStringLiteral("a\\b"),
                               QStringLiteral("'); DROP TABLE T_Parent; --"), QStringLiteral("电阻'")};
    int i = 0;
    for (const QString &t : texts)
        conn().execute(QStringLiteral("INSERT INTO T_Parent (Code, Name, Memo) VALUES (?, ?, ?)"),
                       {QStringLiteral("C%1").arg(i++), t, t});
    EXPECT_EQ(count(QStringLiteral("T_Parent")), texts.size());
    for (const QString &t : texts) {
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT Memo FROM T_Parent WHERE Name = ?"), {t});
        ASSERT_EQ(rs.recordCount(), 1) << t.toStdString();
        EXPECT_EQ(rs.text(u"memo"), t);
    }
    // LIKE with typed text: % and _ match only themselves
    const QString like = conn().dialect().likeClause(QStringLiteral("Name"));
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE ") + like,
                                    {ly::Dialect::likeContains(QStringLiteral("%_"))});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(u"CODE"), QStringLiteral("C1"));
    rs = conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE ") + like, {ly::Dialect::likePrefix(QStringLiteral("a\\"))});
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST_F(DbConnection, EmptyResultHasNoRowsAndIsAtEof)
{
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT Code, Qty FROM T_Parent WHERE Code = ?"), {QStringLiteral("none")});
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.hasField(u"qty"));
    EXPECT_FALSE(conn().scalar(QStringLiteral("SELECT Code FROM T_Parent")).isValid());
}

TEST_F(DbConnection, ReadsNullsAsEmptyAndDecimalsExactly)
{
    conn().insertRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("  A1  ")},
                                                 {QStringLiteral("Name"), QStringLiteral("n")},
                                                 {QStringLiteral("Qty"), QVariant::fromValue(Decimal::fromString(u"1234567.1234567"))},
                                                 {QStringLiteral("Amt"), QStringLiteral("0.1")}});
    conn().execute(QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Amount) VALUES (?, ?, ?)"), {1, QVariant(), QStringLiteral("2.5")});
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT p.Code, p.Qty, p.Amt, c.ParentCode, c.Amount * 3 AS Triple "
                                                   "FROM T_Parent p, T_Child c"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(u"code"), QStringLiteral("A1")); // codes are trimmed when written
    EXPECT_EQ(rs.dec(u"qty").toString(), QStringLiteral("1234567.123457")); // rounded to the column's scale
    EXPECT_EQ(rs.dec(u"AMT").toString(), QStringLiteral("0.1"));
    EXPECT_EQ(rs.text(u"ParentCode"), QString());
    EXPECT_TRUE(rs.isNull(u"ParentCode"));
    EXPECT_EQ(rs.toInt(u"ParentCode"), 0);
    EXPECT_EQ(rs.dec(u"triple").toString(), QStringLiteral("7.5"));
    EXPECT_THROW(rs.value(u"nosuch"), std::out_of_range);

    // Ids are 64-bit: read whole, never cut down to 32 bits.
    conn().insertRow(QStringLiteral("T_Child"), {{QStringLiteral("Id"), 5000000001LL}});
    rs = conn().query(QStringLiteral("SELECT Id FROM T_Child WHERE Id > ?"), {1});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.toInt64(u"Id"), 5000000001LL);
    EXPECT_THROW(rs.toInt(u"Id"), std::out_of_range);
}

// Whatever call writes a catalog table, a value that fills a column follows
// the column's rules: codes trimmed, an empty or missing code in a reference
// written as NULL (its foreign key holds), decimals rounded to the column.
TEST_F(DbConnection, EveryWriteFollowsTheColumnRules)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    const QVariant none = QString(); // what an empty text box gives
    const QString upsert = conn().dialect().upsert(
        QStringLiteral("T_Child"), {QStringLiteral("Id"), QStringLiteral("ParentCode"), QStringLiteral("Amount")},
        {QStringLiteral("Id")});
    struct Write {
        QString sql;
        QVariantList args;
    } writes[] = {
        {QStringLiteral("INSERT INTO T_Parent (Code, Name, Qty, Amt) VALUES (?, ?, ?, ?)"),
         {QStringLiteral(" P2 "), none, QStringLiteral("1.23456789"), 0.12346}},
        {QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Amount, Day, Tag) VALUES (?, ?, ?, ?, ?)"),
         {1, none, Decimal::fromString(u"2.00006").toVariant(), QString(), none}},
        {QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Amount) SELECT ?, ?, ? FROM T_Parent WHERE Code = ?"),
         {2, QStringLiteral(" p1 "), QStringLiteral("1.00009"), QStringLiteral("P1")}},
        {upsert, {3, QStringLiteral("  "), QStringLiteral("7.77777")}},
        {upsert, {4, QStringLiteral("P2"), QStringLiteral("1")}},
        {upsert, {4, none, QStringLiteral("0.00004")}}, // the update branch
        // once refused as "in use": '' does not name a parent, NULL does not either
        {QStringLiteral("UPDATE T_Child SET ParentCode = ?, Amount = Amount + ? WHERE Id = ?"), {none, 1, 2}},
    };
    for (const Write &w : writes)
        conn().execute(w.sql, w.args);

    ly::RecordSet p = conn().query(QStringLiteral("SELECT Name, Qty, Amt FROM T_Parent WHERE Code = ?"), {QStringLiteral("P2")});
    ASSERT_EQ(p.recordCount(), 1);
    EXPECT_TRUE(!p.isNull(u"Name") && p.text(u"Name").isEmpty()); // NOT NULL text: ''
    EXPECT_EQ(p.dec(u"Qty").toString(), QStringLiteral("1.234568"));
    EXPECT_EQ(p.dec(u"Amt").toString(), QStringLiteral("0.1235"));

    QStringList children;
    for (ly::RecordSet rs = conn().query(QStringLiteral("SELECT Id, ParentCode, Amount, Day FROM T_Child ORDER BY Id"));
         !rs.eof(); rs.moveNext())
        children << QStringLiteral("%1:%2:%3:%4")
                        .arg(rs.toInt64(u"Id"))
                        .arg(rs.isNull(u"ParentCode") ? QStringLiteral("NULL") : rs.text(u"ParentCode"),
                             rs.dec(u"Amount").toString(), rs.isNull(u"Day") ? QStringLiteral("NULL") : rs.text(u"Day"));
    EXPECT_EQ(children.join(u' '), QStringLiteral("1:NULL:2.0001:NULL 2:NULL:2.0001:NULL 3:NULL:7.7778:NULL 4:NULL:0:NULL"));
    // a code column that may not be NULL takes the empty text for a missing value
    const QVariant tag = conn().scalar(QStringLiteral("SELECT Tag FROM T_Child WHERE Id = ?"), {1});
    EXPECT_TRUE(tag.isValid() && !tag.isNull() && tag.toString().isEmpty());
}

// Many rows in one statement keep the column rules of a one-row insert and
// their order; a value a column cannot hold is refused as one bound alone.
TEST_F(DbConnection, ManyRowsInOneStatementFollowTheColumnRules)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    const QStringList columns{QStringLiteral("Id"), QStringLiteral("ParentCode"), QStringLiteral("Amount"),
                              QStringLiteral("Day"), QStringLiteral("Tag")};
    QVariantList values{1, QStringLiteral(" p1 "), QStringLiteral("2.00006"), QDate(2024, 2, 29), QStringLiteral(" a ")};
    values << 2 << QString() << 0 << QString() << QString();
    values << 3 << QStringLiteral("P1") << Decimal::fromString(u"-7.77777").toVariant() << QStringLiteral("2024-03-01")
           << QStringLiteral("它's");
    const unsigned long long before = conn().statementCount();
    EXPECT_EQ(conn().insertRows(QStringLiteral("T_Child"), columns, values), 3);
    EXPECT_EQ(conn().statementCount() - before, 1u);
    QStringList rows;
    for (ly::RecordSet rs = conn().query(QStringLiteral("SELECT Id, ParentCode, Amount, Day, Tag FROM T_Child ORDER BY Id"));
         !rs.eof(); rs.moveNext())
        rows << QStringLiteral("%1:%2:%3:%4:%5")
                    .arg(rs.toInt64(u"Id"))
                    .arg(rs.isNull(u"ParentCode") ? QStringLiteral("NULL") : rs.text(u"ParentCode"),
                         rs.dec(u"Amount").toString(),
                         rs.isNull(u"Day") ? QStringLiteral("NULL") : rs.date(u"Day").toString(Qt::ISODate),
                         rs.text(u"Tag"));
    EXPECT_EQ(rows.join(u' '), QStringLiteral("1:p1:2.0001:2024-02-29:a 2:NULL:0:NULL: 3:P1:-7.7778:2024-03-01:它's"));

    // Refused as the same row is refused by a statement of its own: the same
    // class, engine code and text, so that every window's message holds.
    const auto refusal = [&](const std::function<void()> &write) {
        try {
            write();
        } catch (const DbError &e) {
            return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(DbError::kindName(e.kind())), e.nativeCode(),
                                                  e.message());
        }
        return QStringLiteral("written");
    };
    const struct {
        QVariantList row;
        DbError::Kind kind;
    } refused[] = {
        {{9, QString(), QString(), QString(), QStringLiteral("toolong")}, DbError::OutOfRange},
        {{9, QString(), QStringLiteral("123456789012345678"), QString(), QString()}, DbError::OutOfRange},
        {{9, QString(), QString(), QString(), QStringLiteral("a\u0000b")}, DbError::OutOfRange},
        {{2, QString(), QString(), QString(), QString()}, DbError::Duplicate},
        {{9, QStringLiteral("P9"), QString(), QString(), QString()}, DbError::InUse},
    };
    for (const auto &r : refused) {
        const QString many = refusal([&] { conn().insertRows(QStringLiteral("T_Child"), columns, r.row); });
        SCOPED_TRACE(many.toStdString());
        EXPECT_TRUE(many.startsWith(QString::fromLatin1(DbError::kindName(r.kind)) + u' '));
        EXPECT_EQ(many, refusal([&] {
                      conn().execute(QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Amount, Day, Tag) VALUES ") +
                                         ly::Dialect::inList(5),
                                     r.row);
                  }));
    }
    EXPECT_EQ(count(QStringLiteral("T_Child")), 3);
}

// Rows written many at a time are stored as the same rows written one at a
// time: values of the same kinds (on SQLite of the same storage classes),
// NULLs, empty texts, decimals, dates and texts of every kind included.
TEST_F(DbConnection, ManyRowsAreStoredAsTheSameRowsWrittenOneByOne)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    const struct {
        QString table, key;
        QStringList columns;
        QVector<QVariantList> rows;
    } tables[] = {
        {QStringLiteral("T_Parent"),
         QStringLiteral("Code"),
         {QStringLiteral("Qty"), QStringLiteral("Amt"), QStringLiteral("Memo")},
         {{Decimal::fromString(u"1.25").toVariant(), QStringLiteral("0.1"),
           QStringLiteral("O'Brien \"引号\" \U0001F600 a\\b%_")},
          {3, 2.5, QString()},
          {QStringLiteral(" 7 "), QStringLiteral("-0.00004"), QStringLiteral("")},
          {QString(), 123456789012LL, QString(3000, u'长')},
          {QStringLiteral("1e3"), QStringLiteral("12.34565"), QStringLiteral(" 前后有空格 ")}}},
        {QStringLiteral("T_Child"),
         QStringLiteral("Id"),
         {QStringLiteral("ParentCode"), QStringLiteral("Amount"), QStringLiteral("Day"), QStringLiteral("Tag")},
         {{QStringLiteral(" p1 "), QStringLiteral("2.00006"), QDate(2024, 2, 29), QStringLiteral(" a ")},
          {QString(), QString(), QString(), QString()},
          {QVariant(), 0, QVariant(), QStringLiteral("它's")},
          {QStringLiteral("P1"), Decimal::fromString(u"-7.77777").toVariant(), QDateTime(QDate(2024, 3, 1), QTime(13, 5)),
           QStringLiteral("")},
          {QStringLiteral(""), -1, QStringLiteral(" 2024-03-01 "), 7}}},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table.toStdString());
        // The many rows under keys 1..n, the same rows one by one under 101..
        const auto keyOf = [&](int n) {
            return t.key == u"Code" ? QVariant(QStringLiteral("K%1").arg(n)) : QVariant(n);
        };
        // T_Parent's names are unique: each row its own.
        const bool named = t.table == u"T_Parent";
        QStringList columns{t.key};
        columns << t.columns;
        if (named)
            columns << QStringLiteral("Name");
        QVariantList many;
        for (int r = 0; r < t.rows.size(); ++r) {
            many << keyOf(r + 1) << t.rows.at(r);
            QVariantMap one{{t.key, keyOf(101 + r)}};
            for (int c = 0; c < t.columns.size(); ++c)
                one.insert(t.columns.at(c), t.rows.at(r).at(c));
            if (named) {
                many << QStringLiteral("n%1").arg(r + 1);
                one.insert(QStringLiteral("Name"), QStringLiteral("n%1").arg(101 + r));
            }
            conn().insertRow(t.table, one);
        }
        EXPECT_EQ(conn().insertRows(t.table, columns, many), t.rows.size());

        // The stored values as the driver hands them back, and on SQLite the
        // storage class each one has.
        QString sql = QStringLiteral("SELECT ") + t.columns.join(QStringLiteral(", "));
        if (!isPostgres())
            for (const QString &c : t.columns)
                sql += QStringLiteral(", typeof(%1)").arg(c);
        sql += QStringLiteral(" FROM %1 WHERE %2 = ?").arg(t.table, t.key);
        const auto stored = [&](const QVariant &key) {
            const ly::RecordSet rs = conn().query(sql, {key});
            QStringList cells;
            for (int c = 0; rs.recordCount() == 1 && c < rs.fieldCount(); ++c)
                cells << (rs.isNull(0, c) ? QStringLiteral("NULL")
                                          : QString::fromLatin1(rs.at(0, c).typeName()) + u':' + rs.at(0, c).toString());
            return cells.join(u'|');
        };
        for (int r = 0; r < t.rows.size(); ++r) {
            const QString byOne = stored(keyOf(101 + r));
            EXPECT_FALSE(byOne.isEmpty());
            EXPECT_EQ(stored(keyOf(r + 1)), byOne) << "row " << r + 1;
        }
    }
}

// More rows than one statement binds: SQLite takes as many statements as
// they need, each counted and traced with its own values; PostgreSQL one.
// Every row is written once with its own values, whatever size the
// statement before had.
TEST_F(DbConnection, ManyRowsBeyondOneStatementAreEachWrittenWithTheirOwnValues)
{
    const QStringList columns{QStringLiteral("Id"), QStringLiteral("Amount"), QStringLiteral("Tag")};
    const int perStatement = (conn().dialect().maxBoundValues() - 1) / int(columns.size());
    QVariantList values;
    const auto rows = [&](int from, int n) {
        values.clear();
        for (int id = from; id < from + n; ++id)
            values << id << QStringLiteral("%1.5").arg(id) << QStringLiteral("t%1").arg(id % 100);
    };
    QVector<ly::TracedStatement> traced;
    conn().setStatementTrace([&](const ly::TracedStatement &s) { traced << s; });
    long long written = 0;
    for (const int n : {perStatement + 3, 2, 5, 3}) {
        rows(int(written) + 1, n);
        EXPECT_EQ(conn().insertRows(QStringLiteral("T_Child"), columns, values), n);
        written += n;
    }
    conn().setStatementTrace({});
    qsizetype valuesTraced = 0;
    for (const ly::TracedStatement &s : std::as_const(traced))
        valuesTraced += s.values.size();
    if (isPostgres()) {
        EXPECT_EQ(traced.size(), 4);
    } else {
        EXPECT_EQ(traced.size(), 5) << "the first rows in two statements";
        EXPECT_EQ(valuesTraced, 3 * written + 5) << "the values and each statement's row count";
    }
    const ly::RecordSet rs = conn().query(QStringLiteral("SELECT COUNT(*), MIN(Id), MAX(Id) FROM T_Child"));
    EXPECT_EQ(rs.toInt64(0, 0), written);
    EXPECT_EQ(rs.toInt64(0, 1), 1);
    EXPECT_EQ(rs.toInt64(0, 2), written);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Child WHERE Amount <> Id + 0.5 "
                                           "OR Tag <> 't' || CAST(Id % 100 AS TEXT)")).toLongLong(),
              0) << "a row with another row's values";

    // A row refused in a later statement takes the earlier statements' rows
    // with it, as one statement's refusal does, with or without a
    // transaction around them (a transaction that goes on after a refusal:
    // SQLite's; PostgreSQL ends it).
    rows(int(written) + 1, perStatement + 3);
    values[values.size() - 3] = 1;
    for (const bool inTransaction : {false, true}) {
        if (inTransaction && isPostgres())
            continue;
        if (inTransaction)
            conn().beginTrans();
        try {
            conn().insertRows(QStringLiteral("T_Child"), columns, values);
            ADD_FAILURE() << "a taken id was written";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Duplicate) << e.message().toStdString();
        }
        if (inTransaction) {
            EXPECT_EQ(count(QStringLiteral("T_Child")), written);
            conn().commitTrans();
        }
        EXPECT_EQ(count(QStringLiteral("T_Child")), written) << (inTransaction ? "in a transaction" : "alone");
    }
}

// Codes order and compare by their bytes with only ASCII letters folded, as
// SQLite's NOCASE does, whatever the PostgreSQL server's default locale: the
// "lowest code" and code ranges agree on both engines.
TEST_F(DbConnection, CodesOrderAndCompareAsOnSqlite)
{
    const QStringList codes{QStringLiteral("李"), QStringLiteral("b"), QStringLiteral("É2"), QStringLiteral("a-b"), QStringLiteral("f"),
                            QStringLiteral("é1"), QStringLiteral("ab"), QStringLiteral("A_c"), QStringLiteral("张")};
    int i = 0;
    for (const QString &c : codes)
        addParent(c, QStringLiteral("n%1").arg(i++));
    QStringList ordered;
    for (ly::RecordSet rs = conn().query(QStringLiteral("SELECT Code FROM T_Parent ORDER BY Code")); !rs.eof(); rs.moveNext())
        ordered << rs.text(u"Code");
    EXPECT_EQ(ordered.join(u' '), QStringLiteral("a-b A_c ab b f É2 é1 张 李"));
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE Code = ?"), {QStringLiteral("é2")}).recordCount(), 0);
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE Code = ?"), {QStringLiteral("AB")}).recordCount(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT MIN(Code) FROM T_Parent WHERE Code > ?"), {QStringLiteral("B")}).toString(),
              QStringLiteral("f"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Parent WHERE Code BETWEEN ? AND ?"),
                            {QStringLiteral("B"), QStringLiteral("Z")}).toInt(), 2);

    if (isPostgres()) {
        ly::RecordSet db = conn().query(QStringLiteral(
            "SELECT datcollate, datctype FROM pg_database WHERE datname = current_database()"));
        EXPECT_EQ(db.text(u"datcollate"), QStringLiteral("C"));
        EXPECT_EQ(db.text(u"datctype"), QStringLiteral("C"));
        const QString server = conn().scalar(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = 'template1'")).toString();
        if (server == u"C" || server == u"POSIX")
            std::cout << "note: the server's default locale is " << server.toStdString()
                      << "; a linguistic default would show more\n";
    }
}

TEST_F(DbConnection, CodesCompareWithoutCaseOnBothEngines)
{
    addParent(QStringLiteral("AbC"), QStringLiteral("one"));
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE Code = ?"), {QStringLiteral("abc")}).recordCount(), 1);
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("ABC "), QStringLiteral("two")); }), DbError::Duplicate);
    // a child may name its parent in other letters; an empty code is "none"
    conn().insertRow(QStringLiteral("T_Child"), {{QStringLiteral("Id"), 1}, {QStringLiteral("ParentCode"), QStringLiteral("abc")}});
    conn().insertRow(QStringLiteral("T_Child"), {{QStringLiteral("Id"), 2}, {QStringLiteral("ParentCode"), QStringLiteral("")}});
    EXPECT_EQ(count(QStringLiteral("T_Child")), 2);
}

TEST_F(DbConnection, ErrorsAreClassifiedAlike)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    conn().insertRow(QStringLiteral("T_Child"), {{QStringLiteral("Id"), 1}, {QStringLiteral("ParentCode"), QStringLiteral("P1")}});
    EXPECT_EQ(failureOf([&] { conn().deleteRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P1")}}); }),
              DbError::InUse);
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("P2"), QStringLiteral("parent")); }), DbError::Duplicate);
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("P3"), QString(41, u'x')); }), DbError::OutOfRange);
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("P12345678901"), QStringLiteral("x")); }), DbError::OutOfRange);
    EXPECT_EQ(failureOf([&] {
                  conn().execute(QStringLiteral("UPDATE T_Parent SET Amt = ? WHERE Code = ?"),
                                 {QStringLiteral("1000000000000000"), QStringLiteral("P1")});
              }),
              DbError::OutOfRange);
    EXPECT_EQ(failureOf([&] { conn().query(QStringLiteral("SELECT * FROM no_such_table")); }), DbError::NotFound);
    EXPECT_EQ(failureOf([&] { conn().insertRow(QStringLiteral("T_Parent"), {{QStringLiteral("Nope"), 1}}); }), DbError::NotFound);
    EXPECT_EQ(failureOf([&] { conn().insertRow(QStringLiteral("Gy_Unknown"), {{QStringLiteral("Code"), 1}}); }), DbError::NotFound);
}

// What an engine cannot store as given is refused as "out of range" on both
// engines, never cut or rounded: a NUL in any text (PostgreSQL refuses it,
// SQLite cuts the text there), a decimal needing more than the 15
// significant digits SQLite keeps, text that is no number.
TEST_F(DbConnection, UnstorableValuesAreRefusedAsOutOfRange)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    const auto setAmt = [&](const QVariant &v) {
        conn().execute(QStringLiteral("UPDATE T_Parent SET Amt = ? WHERE Code = ?"), {v, QStringLiteral("P1")});
    };
    const std::function<void()> refused[] = {
        [&] { addParent(QStringLiteral("P2"), nul); },
        [&] { conn().insertRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P3")},
                                                            {QStringLiteral("Name"), QStringLiteral("n3")},
                                                            {QStringLiteral("Memo"), nul}}); },
        [&] { conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE Name = ?"), {nul}); },
        [&] { setAmt(QStringLiteral("123456789012.3456")); },          // 16 digits
        [&] { setAmt(QVariant::fromValue(Decimal::fromString(u"123456789012.34564"))); },
        [&] { setAmt(QStringLiteral("12,5")); },
        [&] { setAmt(QStringLiteral("1e40")); },
        [&] { setAmt(1e300); },
    };
    for (const auto &action : refused)
        EXPECT_EQ(failureOf(action), DbError::OutOfRange);
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 1);

    // Fifteen digits are kept exactly, also after rounding to the column's scale.
    setAmt(QStringLiteral("99999999999.9999"));
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Amt FROM T_Parent")).dec(u"Amt").toString(), QStringLiteral("99999999999.9999"));
    setAmt(QStringLiteral("12345678901.23456"));
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Amt FROM T_Parent")).dec(u"Amt").toString(), QStringLiteral("12345678901.2346"));
    // A running total moved in SQL is not a value the rules see.
    conn().execute(QStringLiteral("UPDATE T_Parent SET Amt = Amt + ? WHERE Code = ?"), {QStringLiteral("1"), QStringLiteral("P1")});
}

// A decimal column is bound its value's shortest text, at the column's
// scale, whatever form the text came in.
TEST_F(DbConnection, DecimalTextIsBoundInItsShortestForm)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    QVariantList bound;
    conn().setStatementTrace([&bound](const ly::TracedStatement &s) { bound << s.values.value(0); });
    const struct { const char *in, *out; } cases[] = {
        {"12.5", "12.5"}, {"-0.05", "-0.05"}, {"1200", "1200"}, {"0", "0"}, {"-0", "0"}, {"0.50", "0.5"},
        {"007", "7"}, {"12.", "12"}, {".5", "0.5"}, {"+5", "5"}, {" 3 ", "3"}, {"1.23456", "1.2346"},
        {"99999999999.9999", "99999999999.9999"},
    };
    for (const auto &c : cases)
        conn().execute(QStringLiteral("UPDATE T_Parent SET Amt = ? WHERE Code = ?"),
                       {QString::fromLatin1(c.in), QStringLiteral("P1")});
    conn().setStatementTrace({});
    ASSERT_EQ(bound.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bound[qsizetype(i)].toString(), QString::fromLatin1(cases[i].out)) << cases[i].in;
}

TEST_F(DbConnection, RollbackLeavesNothingIncludingProcedureWrites)
{
    ly::ProcedureRegistry::instance().add(QStringLiteral("T_SP_AddParent"), [](Connection &c, const QVariantList &a) {
        c.execute(QStringLiteral("INSERT INTO T_Parent (Code, Name) VALUES (?, ?)"), {a.value(0), a.value(1)});
        return ly::RecordSet();
    });
    {
        ly::Transaction t(conn());
        addParent(QStringLiteral("X1"), QStringLiteral("x1"));
        conn().callProc(QStringLiteral("t_sp_addparent"), {QStringLiteral("X2"), QStringLiteral("x2")});
        EXPECT_EQ(count(QStringLiteral("T_Parent")), 2);
    } // no commit
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 0);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(failureOf([&] { conn().callProc(QStringLiteral("No_Such_Proc")); }), DbError::NotFound);

    ly::Transaction t(conn());
    conn().callProc(QStringLiteral("T_SP_AddParent"), {QStringLiteral("X3"), QStringLiteral("x3")});
    t.commit();
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 1);
}

// What the session beside a connection writes commits at once, whatever
// the connection's transaction then does, with the connection's catalog, and
// counts as the connection's statements. SQLite has none: its writing
// transaction holds the whole file.
TEST_F(DbConnection, TheSessionBesideCommitsAtOnceAndCountsAsTheConnections)
{
    if (!isPostgres()) {
        EXPECT_EQ(failureOf([&] { conn().autonomous(); }), DbError::Other);
        return;
    }
    {
        ly::Transaction t(conn());
        addParent(QStringLiteral("X1"), QStringLiteral("x1"));
        const unsigned long long before = conn().statementCount();
        conn().autonomous().insertRow(QStringLiteral("T_Parent"),
                                      {{QStringLiteral("Code"), QStringLiteral(" X2 ")}, {QStringLiteral("Name"), QStringLiteral("x2")}});
        EXPECT_EQ(conn().statementCount() - before, 1u);
        EXPECT_EQ(openSecond()->scalar(QStringLiteral("SELECT Code FROM T_Parent")).toString(), QStringLiteral("X2"));
        // Its commits leave the flush to the connection's commit that uses what they wrote.
        EXPECT_EQ(conn().autonomous().scalar(QStringLiteral("SHOW synchronous_commit")).toString(), QStringLiteral("off"));
    } // rolled back
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 1);
    const unsigned long long before = conn().statementCount();
    conn().closeAutonomous();
    EXPECT_EQ(conn().statementCount(), before);
}

TEST_F(DbConnection, FailedStatementInSavepointKeepsTransactionUsable)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    conn().insertRow(QStringLiteral("T_Child"), {{QStringLiteral("Id"), 1}, {QStringLiteral("ParentCode"), QStringLiteral("P1")}});
    ly::Transaction outer(conn());
    addParent(QStringLiteral("P2"), QStringLiteral("second"));
    bool inUse = false;
    {
        // a trial delete: refused, rolled back to the savepoint
        ly::Transaction trial(conn());
        try {
            conn().execute(QStringLiteral("DELETE FROM T_Parent WHERE Code = ?"), {QStringLiteral("P1")});
            trial.commit();
        } catch (const DbError &e) {
            inUse = e.kind() == DbError::InUse;
        }
    }
    EXPECT_TRUE(inUse);
    EXPECT_EQ(conn().transDepth(), 1);
    addParent(QStringLiteral("P3"), QStringLiteral("third")); // still usable
    outer.commit();
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 3);
}

TEST_F(DbConnection, OptimisticUpdateFailsAfterAnotherUserChangedTheRow)
{
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    ly::RecordSet mine = conn().query(QStringLiteral("SELECT Name, RowVer FROM T_Parent WHERE Code = ?"), {QStringLiteral("P1")});
    const long long ver = mine.toInt64(u"rowver");

    auto other = openSecond();
    other->setCatalog(&catalog_);
    ly::RecordSet theirs = other->query(QStringLiteral("SELECT RowVer FROM T_Parent WHERE Code = ?"), {QStringLiteral("P1")});
    other->updateRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P1")}},
                     {{QStringLiteral("Name"), QStringLiteral("theirs")}}, theirs.toInt64(u"RowVer"));

    EXPECT_EQ(failureOf([&] {
                  conn().updateRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P1")}},
                                   {{QStringLiteral("Name"), QStringLiteral("mine")}}, ver);
              }),
              DbError::Conflict);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Name FROM T_Parent")).toString(), QStringLiteral("theirs"));
    other->deleteRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P1")}});
    EXPECT_EQ(failureOf([&] {
                  conn().updateRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QStringLiteral("P1")}},
                                   {{QStringLiteral("Name"), QStringLiteral("mine")}}, ver + 1);
              }),
              DbError::Conflict);
}

TEST_F(DbConnection, DialectHelpersAgreeOnBothEngines)
{
    const ly::Dialect &d = conn().dialect();
    conn().execute(QStringLiteral("INSERT INTO T_Child (Id, Amount) VALUES (?, ?)"), {7, QStringLiteral("10.005")});
    // relative update of a running total, rounded to the scale
    conn().execute(QStringLiteral("UPDATE T_Child SET ") + d.relativeUpdate(QStringLiteral("Amount"), 2) + QStringLiteral(" WHERE Id = ?"),
                   {QStringLiteral("0.0049"), 7});
    EXPECT_EQ(Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT Amount FROM T_Child WHERE Id = 7"))).toString(),
              QStringLiteral("10.01"));
    // upsert inserts, then updates
    const QString up = d.upsert(QStringLiteral("T_Child"), {QStringLiteral("Id"), QStringLiteral("Amount")}, {QStringLiteral("Id")});
    conn().execute(up, {8, QStringLiteral("1")});
    conn().execute(up, {8, QStringLiteral("2")});
    EXPECT_EQ(Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT Amount FROM T_Child WHERE Id = 8"))).toString(),
              QStringLiteral("2"));
    // dates, stored as dates on both engines
    conn().execute(QStringLiteral("UPDATE T_Child SET Day = ? WHERE Id = ?"), {QDate(2026, 12, 30), 7});
    const QString sql = QStringLiteral("SELECT %1 AS d2, %2 AS n, %3 AS y, %4 AS m FROM T_Child WHERE Id = 7")
                            .arg(d.dateText(d.addDays(QStringLiteral("Day"), QStringLiteral("3"))),
                                 d.daysBetween(QStringLiteral("Day"), d.addDays(QStringLiteral("Day"), QStringLiteral("5"))),
                                 d.yearOf(QStringLiteral("Day")), d.monthOf(QStringLiteral("Day")));
    ly::RecordSet rs = conn().query(sql);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.date(u"d2"), QDate(2027, 1, 2));
    EXPECT_EQ(rs.toInt(u"n"), 5);
    EXPECT_EQ(rs.toInt(u"y"), 2026);
    EXPECT_EQ(rs.toInt(u"m"), 12);
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Id FROM T_Child WHERE Day = ?"), {QDate(2026, 12, 30)}).recordCount(), 1);
    // an IN list of bound values, and an empty one that matches nothing
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Id FROM T_Child WHERE Id IN ") + ly::Dialect::inList(2), {7, 8}).recordCount(), 2);
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Id FROM T_Child WHERE Id IN ") + ly::Dialect::inList(0)).recordCount(), 0);
    // server time is today's
    EXPECT_LE(qAbs(conn().serverTime().secsTo(QDateTime::currentDateTime())), 120);
}

// Sums and differences of stored quantities compared as the decimals they
// are: 0.1 + 0.2 is 0.3 on both engines, and a difference in the last
// decimal still tells. SQLite adds its decimals as binary floating point.
TEST_F(DbConnection, DecimalConditionsCompareTheDecimals)
{
    const ly::Dialect &d = conn().dialect();
    for (const auto &[code, qty] : {std::pair{"A", "0.1"}, std::pair{"B", "0.2"}, std::pair{"C", "0.3"}})
        conn().insertRow(QStringLiteral("T_Parent"), {{QStringLiteral("Code"), QString::fromLatin1(code)},
                                                      {QStringLiteral("Name"), QString::fromLatin1(code)},
                                                      {QStringLiteral("Qty"), QString::fromLatin1(qty)}});
    // ab = A + B, c = C, summed by the engine
    const QString sums = QStringLiteral("(SELECT SUM(CASE WHEN Code IN ('A', 'B') THEN Qty ELSE 0 END) AS ab, "
                                        "SUM(CASE WHEN Code = 'C' THEN Qty ELSE 0 END) AS c FROM T_Parent) x");
    const QString bound = d.castDecimal(QStringLiteral("?"));
    struct Case {
        QString lhs;
        const char16_t *op;
        QString rhs;
        QVariantList args;
        bool holds;
    };
    const Case cases[] = {
        {QStringLiteral("x.ab"), u"=", QStringLiteral("x.c"), {}, true},
        {QStringLiteral("x.ab"), u"<=", QStringLiteral("x.c"), {}, true},
        {QStringLiteral("x.ab"), u">", QStringLiteral("x.c"), {}, false},
        {QStringLiteral("x.ab - x.c"), u"<>", QStringLiteral("0"), {}, false},
        {QStringLiteral("x.c - x.ab"), u">=", QStringLiteral("0"), {}, true},
        {QStringLiteral("x.c - x.ab"), u"<", QStringLiteral("0"), {}, false},
        {QStringLiteral("x.ab + 0.000001"), u">", QStringLiteral("x.c"), {}, true},
        {QStringLiteral("x.ab - 0.000001"), u"<", QStringLiteral("x.c"), {}, true},
        // a running total lowered by bound amounts, as a guard checks it
        {QStringLiteral("x.c - %1 - %1").arg(bound), u">=", QStringLiteral("0"), {"0.1", "0.2"}, true},
        {QStringLiteral("x.c - %1 - %1").arg(bound), u">=", QStringLiteral("0"), {"0.1", "0.200001"}, false},
        {QStringLiteral("x.ab"), u"=", bound, {"0.3"}, true},
    };
    for (const Case &c : cases) {
        const QString condition = d.compare(c.lhs, c.op, c.rhs, ly::Dialect::kQuantityScale);
        SCOPED_TRACE(condition.toStdString());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END FROM %2").arg(condition, sums),
                                c.args)
                      .toInt(),
                  c.holds ? 1 : 0);
    }
}

TEST_F(DbConnection, CountsStatements)
{
    const auto before = conn().statementCount();
    conn().query(QStringLiteral("SELECT COUNT(*) FROM T_Parent"));
    conn().execute(QStringLiteral("DELETE FROM T_Parent"));
    EXPECT_EQ(conn().statementCount() - before, 2u);
}

// The trace sees each statement as the engine gets it, values after the
// column rules (a code trimmed, an empty reference NULL), and nothing once
// it is switched off.
TEST_F(DbConnection, TraceHandsOverEveryStatementWithItsBoundValues)
{
    addParent(QStringLiteral("P1"), QStringLiteral("p"));
    QVector<ly::TracedStatement> seen;
    conn().setStatementTrace([&seen](const ly::TracedStatement &s) { seen.append(s); });
    conn().execute(QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Tag) VALUES (?, ?, ?)"),
                   {1, QString(), QStringLiteral(" ab ")});
    conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Child WHERE Id = ?"), {1});
    conn().query(QStringLiteral("SELECT Code FROM T_Parent"));
    conn().setStatementTrace({});
    conn().query(QStringLiteral("SELECT Code FROM T_Parent WHERE Code = ?"), {QStringLiteral("P1")});

    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].sql, QStringLiteral("INSERT INTO T_Child (Id, ParentCode, Tag) VALUES (?, ?, ?)"));
    ASSERT_EQ(seen[0].values.size(), 3);
    EXPECT_TRUE(seen[0].values[1].isNull());
    EXPECT_EQ(seen[0].values[2].toString(), QStringLiteral("ab"));
    EXPECT_EQ(seen[1].values, QVariantList{1});
    EXPECT_EQ(seen[2].sql, QStringLiteral("SELECT Code FROM T_Parent"));
    EXPECT_TRUE(seen[2].values.isEmpty());
}

// A connection lost between two writes of a transaction: neither row is kept,
// and a caller that catches the error and goes on writes nothing outside the
// transaction; only after the outermost rollback does the connection return.
TEST_F(DbConnection, ConnectionLostInsideATransactionStaysBrokenUntilRolledBack)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    auto other = openSecond();
    const long long pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    {
        ly::Transaction outer(conn());
        addParent(QStringLiteral("L1"), QStringLiteral("first"));
        {
            ly::Transaction inner(conn());
            other->query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid});
            EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("L2"), QStringLiteral("second")); }), DbError::ConnectionLost);
            EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("L3"), QStringLiteral("goes on")); }), DbError::ConnectionLost);
            EXPECT_EQ(failureOf([&] { inner.commit(); }), DbError::ConnectionLost);
        } // rolled back to the savepoint level: the outer level is still broken
        EXPECT_TRUE(conn().isBroken());
        EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("L4"), QStringLiteral("outer goes on")); }), DbError::ConnectionLost);
        EXPECT_EQ(failureOf([&] { ly::Transaction nested(conn()); }), DbError::ConnectionLost);
        EXPECT_EQ(conn().transDepth(), 1);
    }
    EXPECT_FALSE(conn().isBroken());
    EXPECT_EQ(conn().transDepth(), 0);
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 0); // reconnected; nothing of the transaction is there
    addParent(QStringLiteral("L5"), QStringLiteral("after"));
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Parent")).toInt(), 1);
}

TEST_F(DbConnection, LostConnectionIsReopenedOnTheNextActionWithoutReplay)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    const long long pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    auto other = openSecond();
    other->query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer))"), {pid});
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("L1"), QStringLiteral("lost")); }), DbError::ConnectionLost);
    addParent(QStringLiteral("L2"), QStringLiteral("after")); // reconnected
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 1);          // the failed write was not replayed
}

// The connection lost at the very COMMIT: nothing of the transaction is kept,
// and the connection is not left refusing everything: the next save
// reconnects and is kept.
TEST_F(DbConnection, ConnectionLostAtCommitLeavesTheConnectionUsable)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    auto other = openSecond();
    const long long pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    {
        ly::Transaction t(conn());
        addParent(QStringLiteral("C1"), QStringLiteral("lost at commit"));
        other->query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid});
        EXPECT_EQ(failureOf([&] { t.commit(); }), DbError::ConnectionLost);
    }
    EXPECT_FALSE(conn().isBroken());
    EXPECT_EQ(conn().transDepth(), 0);
    {
        ly::Transaction t(conn());
        addParent(QStringLiteral("C2"), QStringLiteral("the next save"));
        t.commit();
    }
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Parent")).toInt(), 1);
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT Code FROM T_Parent")).toString(), QStringLiteral("C2"));
}

// The server refuses connections for a while (no connection to the account
// set is allowed): every action fails as a lost connection and tries again;
// once the server accepts connections the next action reaches it, on the
// same connection object.
TEST_F(DbConnection, AFailedReconnectIsTriedAgainOnTheNextAction)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    const QString db = params().database.toLower();
    auto other = openSecond();
    const long long pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT 0").arg(db));
    other->query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid});
    EXPECT_EQ(failureOf([&] { addParent(QStringLiteral("R1"), QStringLiteral("lost")); }), DbError::ConnectionLost);
    // The reconnect refused for the database's connection limit says so.
    try {
        addParent(QStringLiteral("R2"), QStringLiteral("refused"));
        ADD_FAILURE() << "reconnected past the limit";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionLost);
        EXPECT_EQ(e.serverReason(), QStringLiteral("too many connections for database \"%1\"").arg(db));
    }
    EXPECT_EQ(failureOf([&] { ly::Transaction t(conn()); }), DbError::ConnectionLost);
    executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db));
    addParent(QStringLiteral("R3"), QStringLiteral("back"));
    EXPECT_EQ(count(QStringLiteral("T_Parent")), 1);
}

// Sessions wait a few seconds for a row lock and are ended when a
// transaction sits idle; a short wait set for one connection fails as Busy.
TEST_F(DbConnection, ALockWaitEndsAsBusyAfterTheLockTimeout)
{
    if (conn().engine() == ly::Engine::PostgreSQL) {
        EXPECT_EQ(conn().scalar(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("5s"));
        EXPECT_EQ(conn().scalar(QStringLiteral("SHOW idle_in_transaction_session_timeout")).toString(),
                  QStringLiteral("5min"));
    }
    addParent(QStringLiteral("P1"), QStringLiteral("parent"));
    ly::ConnectionParams p = params();
    p.lockTimeoutMs = 200;
    Connection impatient;
    impatient.open(p);
    impatient.setCatalog(&catalog_);
    ly::Transaction holder(conn());
    conn().execute(QStringLiteral("UPDATE T_Parent SET Name = ? WHERE Code = ?"), {QStringLiteral("held"), QStringLiteral("P1")});
    EXPECT_EQ(failureOf([&] {
                  ly::Transaction t(impatient);
                  impatient.execute(QStringLiteral("UPDATE T_Parent SET Name = ? WHERE Code = ?"),
                                    {QStringLiteral("waits"), QStringLiteral("P1")});
              }),
              DbError::Busy);
    EXPECT_EQ(impatient.transDepth(), 0);
    holder.commit();
    impatient.execute(QStringLiteral("UPDATE T_Parent SET Name = ? WHERE Code = ?"), {QStringLiteral("after"), QStringLiteral("P1")});
}
