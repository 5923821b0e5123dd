#include "core/CodeLookup.h"
#include "core/lookup/KeptList.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace ly;

// A long list read by pages while another workstation adds and deletes rows:
// the rows kept around a far place, the cursor on one of them. Written before
// the rows kept, among them (also as many rows added there as deleted), or
// only after the last row, in code order and sorted by the names: paging on
// to the end, every row shows once, the pages read since stand at their
// places as the list now holds them, the length is the list's, and the
// cursor's row moves to its place with the rows.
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

    // The codes in the list's order as the database holds them now.
    QStringList truth(bool byName)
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
        for (const auto &r : rows)
            out << r.first;
        return out;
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
    struct Write {
        const char *what;
        std::function<void(const QStringList &)> run; // given the list as it stood
    };
    const Write writes[] = {
        {"before the rows kept",
         [this](const QStringList &was) {
             remove(was.mid(100, 30));
             add(was.at(500) + u'A', 20, QStringLiteral("件00499B"));
         }},
        {"among the rows kept",
         [this](const QStringList &was) {
             remove(was.mid(1250, 10));
             add(was.at(1300) + u'A', 5, QStringLiteral("件01299B"));
         }},
        {"among the rows kept, as many deleted as added",
         [this](const QStringList &was) {
             remove(was.mid(1250, 5));
             add(was.at(1300) + u'A', 5, QStringLiteral("件01299B"));
         }},
        {"after the last row only", [](const QStringList &) {}},
    };
    for (const bool byName : {false, true}) {
        for (const Write &write : writes) {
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

            write.run(before);
            add(QStringLiteral("M99999Z"), 15, QStringLiteral("件99999Z"));
            const QStringList after = truth(byName);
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
            for (int r = cursor - 5; r <= cursor + 5; ++r)
                ASSERT_EQ(list.code(r), after.at(r)) << where << ": " << r;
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
