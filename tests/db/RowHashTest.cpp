#include "db/Dialect.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace ly;

// The keyed hash of a list's rows and their sum, as the engine works them
// out: pairs of row sets that a sum of plain or per-value hashes takes for
// one another (values swapped between rows, a boundary moved between two
// values, a null for an empty text, a row twice for none, as an exclusive or
// cancels it) sum apart, the same rows in another order sum alike, the sum
// the engine gives is the one the rows' own hashes add up to, and another
// session hashes with a key of its own.
class DbRowHash : public DbTest {
protected:
    using Row = std::pair<QVariant, QVariant>; // a code and a name
    using Rows = std::vector<Row>;

    // A row of UTF-8 texts, a null pointer for a null.
    static Row row(const char *code, const char *name)
    {
        const auto value = [](const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        return {value(code), value(name)};
    }

    // The rows as a derived table of bound values, columns code and name.
    static std::pair<QString, QVariantList> table(const Rows &rows)
    {
        QStringList parts;
        QVariantList values;
        const QString one = QStringLiteral("SELECT CAST(? AS varchar(40)) AS code, CAST(? AS varchar(40)) AS name");
        for (const Row &r : rows) {
            parts << one;
            values << r.first << r.second;
        }
        if (rows.empty()) {
            parts << one + QStringLiteral(" WHERE 1 = 0");
            values << QString() << QString();
        }
        return {QStringLiteral("(%1) t").arg(parts.join(QStringLiteral(" UNION ALL "))), values};
    }

    QString hash(Connection &c) const { return c.dialect().rowHash({QStringLiteral("code"), QStringLiteral("name")}); }

    qint64 sumOf(Connection &c, const Rows &rows) const
    {
        c.ensureRowHashKey();
        const auto [from, values] = table(rows);
        return c.scalar(QStringLiteral("SELECT %1 FROM %2").arg(c.dialect().rowHashSum(hash(c)), from), values).toLongLong();
    }

    std::vector<qint64> hashesOf(Connection &c, const Rows &rows) const
    {
        c.ensureRowHashKey();
        const auto [from, values] = table(rows);
        const RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2").arg(hash(c), from), values);
        std::vector<qint64> out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out.push_back(rs.toInt64(r, 0));
        return out;
    }
};

TEST_F(DbRowHash, RowSetsThatAPlainSumConfusesSumApart)
{
    struct Pair {
        const char *what;
        Rows a, b;
    };
    const Pair pairs[] = {
        {"names swapped between two rows", {row("M01", "电阻"), row("M02", "电容")}, {row("M01", "电容"), row("M02", "电阻")}},
        {"a boundary moved between two values", {row("M01", "A电阻")}, {row("M01A", "电阻")}},
        {"a null for an empty text", {row("M01", nullptr)}, {row("M01", "")}},
        {"a row twice for none", {row("M01", "电阻"), row("M01", "电阻"), row("M02", "电容")}, {row("M02", "电容")}},
        {"a row twice for once", {row("M01", "电阻"), row("M01", "电阻")}, {row("M01", "电阻")}},
        {"a text that quotes what follows it", {row("M01", "a\",\"b")}, {row("M01\",\"a", "b")}},
    };
    for (const Pair &p : pairs)
        EXPECT_NE(sumOf(conn(), p.a), sumOf(conn(), p.b)) << p.what;

    const Rows rows{row("M01", "电阻"), row("M02", "电容"), row("M03", nullptr), row("M04", ""), row("M05", "二极管")};
    const Rows reordered{rows[3], rows[0], rows[4], rows[2], rows[1]};
    const qint64 sum = sumOf(conn(), rows);
    EXPECT_EQ(sumOf(conn(), reordered), sum);
    EXPECT_EQ(sumOf(conn(), {}), 0);

    // Sixty bits a row, summed modulo the prime past 2^61: five rows wrap it
    // about once, as the rows a page kept add up.
    qint64 added = 0;
    const std::vector<qint64> hashes = hashesOf(conn(), rows);
    ASSERT_EQ(hashes.size(), rows.size());
    for (const qint64 h : hashes) {
        EXPECT_GE(h, 0);
        EXPECT_LT(h, qint64(1) << 60);
        added = Dialect::addRowHash(added, h);
    }
    EXPECT_EQ(added, sum);
    EXPECT_EQ(hashesOf(conn(), rows), hashes) << "the same key within a session";

    // Another session draws a key of its own: the same rows hash apart.
    const auto other = openSecond();
    EXPECT_NE(hashesOf(*other, rows), hashes);
    EXPECT_NE(other->rowHashKey(), conn().rowHashKey());
}
