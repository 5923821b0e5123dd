#include "core/CodeLookup.h"
#include "core/lookup/KeptList.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

using namespace ly;

// A long list read by pages while another workstation adds, deletes and
// renames rows: the rows kept around a far place, the cursor on one of them.
// Written before the rows kept, among them (also as many rows added there as
// deleted, two of them chosen so that a hash of the rows' places alone, as
// an engine hashes a text without a key, sums alike for both pairs; a row
// renamed), or only after the last row, in code order and sorted by the
// names: paging on to the end, every row shows once, the pages read since
// stand at their places as the list now holds them, with their names as they
// now stand, the length is the list's, and the cursor's row moves to its
// place with the rows.
class DbPagedReading : public DbTest {
protected:
    static constexpr int kRows = 2400;
    static constexpr int kPage = 40;

    static QString code(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QChar(u'0')); }

    // The list as it stands before each case: codes in order, names in
    // another order.
    void fill()
    {
        conn().execute(QStringLiteral("DELETE FROM gy_material"));
        QVariantList values;
        for (int n = 0; n < kRows; ++n)
            values << code(n) << QStringLiteral("件%1").arg((n * 7919) % kRows, 5, 10, QChar(u'0')) << QStringLiteral("J");
        conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                          values);
        lookup::keptLists().clear();
    }

    // The codes in the list's order as the database holds them now, and
    // their names.
    QStringList truth(bool byName, QStringList *names = nullptr)
    {
        const RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, MName FROM gy_material"));
        QList<std::pair<QString, QString>> rows;
        for (int r = 0; r < rs.recordCount(); ++r)
            rows.append({rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed()});
        std::sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
            if (byName && a.second != b.second)
                return QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
            return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
        QStringList out;
        for (const auto &r : rows) {
            out << r.first;
            if (names)
                *names << r.second;
        }
        return out;
    }

    // What a hash without a key gives a text, as each engine has one: FNV-1a
    // of its UTF-8 bytes kept to 31 bits (SQLite has none of its own),
    // PostgreSQL's hashtext. Their sums are whole numbers.
    qint64 plainHash(const QString &text)
    {
        if (isPostgres())
            return conn().scalar(QStringLiteral("SELECT hashtext(?)"), {text}).toLongLong();
        quint32 h = 2166136261u;
        for (const char c : text.toUtf8()) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        return qint64(h & 0x7fffffffu);
    }
    static QString numbered(const QString &prefix, int n) { return prefix + QStringLiteral("%1").arg(n, 7, 10, QChar(u'0')); }
    // The same for `prefix` followed by each n < count (numbered).
    std::vector<qint64> plainHashes(const QString &prefix, int count)
    {
        std::vector<qint64> out;
        out.reserve(std::size_t(count));
        if (!isPostgres()) {
            for (int n = 0; n < count; ++n)
                out.push_back(plainHash(numbered(prefix, n)));
            return out;
        }
        const RecordSet rs = conn().query(QStringLiteral("SELECT hashtext(? || lpad(CAST(n AS text), 7, '0')) FROM "
                                                         "generate_series(0, CAST(? AS integer) - 1) n ORDER BY n"),
                                          {prefix, count});
        for (int r = 0; r < rs.recordCount(); ++r)
            out.push_back(rs.toInt64(r, 0));
        return out;
    }

    // Two rows deleted near the cursor and two added beside them, whose plain
    // hashes of their places (the sorted name and the code, or the code) sum
    // alike: a check of the rows kept by those sums alone takes the rows kept
    // to stand. The pair deleted is the one whose sum is likeliest among
    // pairs of added codes; added codes are tried until two fit.
    void deleteAndAddAlike(const QStringList &was, bool byName)
    {
        QStringList names;
        truth(byName, &names);
        const auto place = [&](const QString &name, const QString &code) { return byName ? name + u'|' + code : code; };
        QStringList near;
        std::vector<qint64> nh;
        for (int r = 1270; r <= 1280; ++r)
            if (r != 1275) {
                near << was.at(r);
                nh.push_back(plainHash(place(names.at(r), was.at(r))));
            }
        // Sums of two hashes lie most often at the middle of their range.
        const qint64 middle = isPostgres() ? 0 : 0x7fffffffLL;
        std::pair<int, int> gone{0, 1};
        for (int i = 0; i < int(nh.size()); ++i)
            for (int j = i + 1; j < int(nh.size()); ++j)
                if (std::llabs(nh[i] + nh[j] - middle) < std::llabs(nh[gone.first] + nh[gone.second] - middle))
                    gone = {i, j};
        const qint64 target = nh[gone.first] + nh[gone.second];
        // Added right after the row at 1276, in either order.
        const QString name = names.at(1276) + u'A', prefix = was.at(1276) + u'A';
        for (int count = 1 << 17; count <= 1 << 21; count *= 4) {
            const std::vector<qint64> h = plainHashes(place(name, prefix), count);
            std::unordered_map<qint64, int> at;
            for (int n = 0; n < count; ++n)
                at.emplace(h[std::size_t(n)], n);
            for (int n = 0; n < count; ++n) {
                const auto other = at.find(target - h[std::size_t(n)]);
                if (other == at.end() || other->second == n)
                    continue;
                const QString c = numbered(prefix, n), d = numbered(prefix, other->second);
                ASSERT_EQ(plainHash(place(name, c)) + plainHash(place(name, d)), target);
                remove({near.at(gone.first), near.at(gone.second)});
                // One name, two models: no hash of the place sees the model.
                openSecond()->insertRows(QStringLiteral("gy_material"),
                                         {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials"),
                                          QStringLiteral("model")},
                                         {c, name, QStringLiteral("J"), QStringLiteral("P1"), d, name, QStringLiteral("J"),
                                          QStringLiteral("P2")});
                return;
            }
        }
        FAIL() << "no two codes found whose plain hashes sum alike";
    }

    // What another workstation writes, given the list as it stood and its
    // order.
    struct Write {
        const char *what;
        std::function<void(const QStringList &, bool)> run;
    };
    std::vector<Write> writes()
    {
        return {
            {"before the rows kept",
             [this](const QStringList &was, bool) {
                 remove(was.mid(100, 30));
                 add(was.at(500) + u'A', 20, QStringLiteral("件00499B"));
             }},
            {"among the rows kept",
             [this](const QStringList &was, bool) {
                 remove(was.mid(1250, 10));
                 add(was.at(1300) + u'A', 5, QStringLiteral("件01299B"));
             }},
            {"among the rows kept, as many deleted as added",
             [this](const QStringList &was, bool) {
                 remove(was.mid(1250, 5));
                 add(was.at(1300) + u'A', 5, QStringLiteral("件01299B"));
             }},
            {"among the rows kept, two deleted and two added whose plain hashes sum alike",
             [this](const QStringList &was, bool byName) { deleteAndAddAlike(was, byName); }},
            // The name keeps the row at its place in either order.
            {"among the rows kept, one renamed",
             [this](const QStringList &was, bool) {
                 const QString name = conn().scalar(QStringLiteral("SELECT MName FROM gy_material WHERE MNumber = ?"), {was.at(1277)}).toString();
                 openSecond()->execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = ?"),
                                       {name.trimmed() + QStringLiteral("改"), was.at(1277)});
             }},
            {"after the last row only", [](const QStringList &, bool) {}},
        };
    }

    // Rows added by another workstation: codes `prefix` + n, named `name`.
    void add(const QString &prefix, int n, const QString &name)
    {
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << QStringLiteral("%1%2").arg(prefix).arg(i, 3, 10, QChar(u'0')) << name + QString::number(i) << QStringLiteral("J");
        openSecond()->insertRows(QStringLiteral("gy_material"),
                                 {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")}, values);
    }
    void remove(const QStringList &codes)
    {
        const auto other = openSecond();
        for (const QString &c : codes)
            other->execute(QStringLiteral("DELETE FROM gy_material WHERE MNumber = ?"), {c});
    }
};

TEST_F(DbPagedReading, PagesReadOnAfterAnotherWorkstationWroteStandAtTheirPlacesInOneReading)
{
    for (const bool byName : {false, true}) {
        for (const Write &write : writes()) {
            fill();
            const std::string where = std::string(write.what) + (byName ? ", by name" : ", by code");
            const QStringList before = truth(byName);
            ASSERT_EQ(before.size(), kRows);
            LookupList list;
            ASSERT_TRUE(list.openPaged(conn(), BoundQuery{QStringLiteral("SELECT MNumber, MName FROM gy_material ORDER BY MNumber"), {}},
                                       {{QStringLiteral("001"), QStringLiteral("MNumber")}, {QStringLiteral("002"), QStringLiteral("MName")}},
                                       QStringLiteral("001"), QStringLiteral("002"), 0, kPage, true, kRows));
            if (byName)
                list.sortByColumn(1);
            // As a grid follows: the cursor moves with the rows and its own moves.
            int cursor = 1275;
            list.setRowsMovedHook([&](int from, int delta) {
                if (cursor >= from)
                    cursor += delta;
            });
            list.setCurrentMovedHook([&](int row) { cursor = row; });
            for (int r = 1200; r < 1360; ++r)
                ASSERT_EQ(list.code(r), before.at(r)) << where << ": " << r;
            list.setCurrentRow(cursor);
            const QString held = list.code(cursor);
            ASSERT_EQ(held, before.at(1275));

            write.run(before, byName);
            add(QStringLiteral("M99999Z"), 15, QStringLiteral("件99999Z"));
            QStringList names;
            const QStringList after = truth(byName, &names);
            QStringList read;
            for (int r = 1360; r < list.rowCount(); ++r) {
                read << list.code(r);
                list.followCurrentRow(cursor);
            }
            EXPECT_EQ(list.rowCount(), after.size()) << where;
            EXPECT_EQ(read.size(), std::set<QString>(read.cbegin(), read.cend()).size()) << where << ": a row read twice";
            for (int r = list.rowCount() - 5 * kPage; r < list.rowCount(); ++r)
                ASSERT_EQ(list.code(r), after.at(r)) << where << ": " << r;
            // Back at the cursor, read anew where the list no longer keeps it.
            for (int before = -1; before != cursor;) {
                before = cursor;
                (void)list.code(cursor);
                list.followCurrentRow(cursor);
            }
            EXPECT_EQ(cursor, after.indexOf(held)) << where;
            EXPECT_EQ(list.code(cursor), held) << where;
            for (int r = cursor - 5; r <= cursor + 5; ++r) {
                ASSERT_EQ(list.code(r), after.at(r)) << where << ": " << r;
                // The cursor's row shows as it was read until its page is.
                if (r != cursor) {
                    ASSERT_EQ(list.name(r), names.at(r)) << where << ": " << r;
                }
            }
        }
    }
}

// The same writes right after a code far down was located, its place
// estimated, and the rows around it read as a window shows them, before its
// place is counted: paged on 200 rows and back (or back and on), the rows
// around the cursor's follow each other as the list now holds them, with
// their names as they now stand, and once counted they stand at their own
// places; counted before any page is read, they stand so at once.
TEST_F(DbPagedReading, RowsReadAtAnEstimatedPlaceShowTheListAsAnotherWorkstationLeftIt)
{
    for (const int paged : {200, -200, 0}) {
        for (const Write &write : writes()) {
            fill();
            const std::string where = std::string(write.what) + (paged > 0 ? ", paged on and back" : paged < 0 ? ", paged back and on" : ", counted at once");
            const QStringList before = truth(false);
            LookupList list;
            ASSERT_TRUE(list.openPaged(conn(), BoundQuery{QStringLiteral("SELECT MNumber, MName FROM gy_material ORDER BY MNumber"), {}},
                                       {{QStringLiteral("001"), QStringLiteral("MNumber")}, {QStringLiteral("002"), QStringLiteral("MName")}},
                                       QStringLiteral("001"), QStringLiteral("002"), 0, kPage, true, kRows));
            const QString held = before.at(1275);
            int cursor = list.locateCode(held, true);
            ASSERT_GE(cursor, 0) << where;
            list.setRowsMovedHook([&](int from, int delta) {
                if (cursor >= from)
                    cursor += delta;
            });
            list.setCurrentMovedHook([&](int row) { cursor = row; });
            list.setCurrentRow(cursor);
            for (int r = cursor - 25; r < cursor + 25; ++r)
                ASSERT_EQ(list.code(r), before.at(1275 + r - cursor)) << where << ": " << r;

            write.run(before, false);
            QStringList names;
            const QStringList after = truth(false, &names);
            const auto follow = [&] {
                for (int was = -1; was != cursor;) {
                    was = cursor;
                    (void)list.code(cursor);
                    list.followCurrentRow(cursor);
                }
            };
            if (paged != 0) {
                // From the screen's edge on, then back past it to its other edge.
                const int step = paged > 0 ? 1 : -1, edge = 25 * step;
                for (int r = cursor + edge; r != cursor + edge + paged; r += step)
                    (void)list.code(r);
                for (int r = cursor + edge + paged; r != cursor - edge; r -= step)
                    (void)list.code(r);
                follow();
                const qsizetype at = after.indexOf(held);
                for (int r = cursor - 20; r <= cursor + 20; ++r) {
                    ASSERT_EQ(list.code(r), after.at(at + r - cursor)) << where << ": " << r;
                    ASSERT_EQ(list.name(r), names.at(at + r - cursor)) << where << ": " << r;
                }
            }
            // Numbered from the estimate until now.
            EXPECT_TRUE(list.settlePlaces()) << where;
            follow();
            EXPECT_EQ(cursor, after.indexOf(held)) << where;
            for (int r = cursor - 20; r <= cursor + 20; ++r) {
                ASSERT_EQ(list.code(r), after.at(r)) << where << ": " << r;
                ASSERT_EQ(list.name(r), names.at(r)) << where << ": " << r;
            }
        }
    }
}

// A code located near the top, where its place is counted, after another
// workstation deleted rows before it among the rows kept: the row stands at
// its counted place with the rows around it as the list now holds them, not
// where the rows kept from before held it.
TEST_F(DbPagedReading, ARowLocatedAfterAnotherWorkstationWroteStandsAtItsCountedPlace)
{
    fill();
    const QStringList before = truth(false);
    LookupList list;
    ASSERT_TRUE(list.openPaged(conn(), BoundQuery{QStringLiteral("SELECT MNumber, MName FROM gy_material ORDER BY MNumber"), {}},
                               {{QStringLiteral("001"), QStringLiteral("MNumber")}, {QStringLiteral("002"), QStringLiteral("MName")}},
                               QStringLiteral("001"), QStringLiteral("002"), 0, kPage, true, kRows));
    for (int r = 0; r < 200; ++r)
        ASSERT_EQ(list.code(r), before.at(r)) << r;
    remove(before.mid(20, 10));
    const QStringList after = truth(false);
    const int at = list.locateCode(before.at(150), true);
    EXPECT_EQ(at, after.indexOf(before.at(150)));
    for (int r = at - 5; r <= at + 5; ++r)
        ASSERT_EQ(list.code(r), after.at(r)) << r;
}

// PostgreSQL keeps the key the rows are hashed with in the session: one the
// list draws there, never one the session was given (as a role's default
// gives every session alike, known to anyone who set it), and never sent in
// a statement. Given another one meanwhile (a session opened anew), the
// list draws one again, and a row renamed among the rows kept shows its new
// name once a page is read.
TEST_F(DbPagedReading, RowsAreHashedWithAKeyTheListDrewInTheSessionAndNeverSent)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite keeps each connection's key in the process";
    fill();
    const auto sessionKey = [this] { return conn().scalar(QStringLiteral("SELECT current_setting('ly.rowkey', true)")).toString(); };
    const auto giveKnownKey = [this] { conn().scalar(QStringLiteral("SELECT set_config('ly.rowkey', 'known to all', false)")); };
    QStringList sent;
    conn().setStatementTrace([&](const TracedStatement &s) {
        sent << s.sql;
        for (const QVariant &v : s.values)
            sent << v.toString();
    });
    giveKnownKey();
    const QStringList codes = truth(false);
    LookupList list;
    ASSERT_TRUE(list.openPaged(conn(), BoundQuery{QStringLiteral("SELECT MNumber, MName FROM gy_material ORDER BY MNumber"), {}},
                               {{QStringLiteral("001"), QStringLiteral("MNumber")}, {QStringLiteral("002"), QStringLiteral("MName")}},
                               QStringLiteral("001"), QStringLiteral("002"), 0, kPage, true, kRows));
    for (int r = 1200; r < 1360; ++r)
        ASSERT_EQ(list.code(r), codes.at(r)) << r;
    const QString drawn = sessionKey();
    EXPECT_NE(drawn, QStringLiteral("known to all"));
    EXPECT_GE(drawn.size(), 32);

    giveKnownKey();
    openSecond()->execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = ?"), {QStringLiteral("改名"), codes.at(1300)});
    for (int r = 1360; r < 1500; ++r)
        ASSERT_EQ(list.code(r), codes.at(r)) << r;
    for (int r = 1359; r >= 1290; --r)
        ASSERT_EQ(list.code(r), codes.at(r)) << r;
    EXPECT_EQ(list.name(1300), QStringLiteral("改名"));
    const QString again = sessionKey();
    EXPECT_NE(again, QStringLiteral("known to all"));
    EXPECT_NE(again, drawn);
    conn().setStatementTrace({});
    for (const QString &s : std::as_const(sent)) {
        EXPECT_FALSE(s.contains(drawn)) << s.toStdString();
        EXPECT_FALSE(s.contains(again)) << s.toStdString();
    }
}
