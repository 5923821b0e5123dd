#include "app/Procedures.h"
#include "core/CodeLookup.h"
#include "core/lookup/KeptList.h"
#include "db/Connection.h"
#include "db/Procedures.h"
#include "support/DbTest.h"
#include "core/LookupListOf.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ly;
using namespace lookuptest;

class DbLongLookup : public DbTest {
protected:
    static constexpr int kRows = 3000;
    void SetUp() override
    {
        DbTest::SetUp();
        conn().executeDirect(
            (isPostgres() ? QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                                           "SELECT 'L' || lpad(n::text, 5, '0'), '电阻' || n, 'DZ' || n, 'P', 1 "
                                           "FROM generate_series(1, %1) n")
                          : QStringLiteral("INSERT INTO gy_material (MNumber, MName, MNameInitials, model, issale) "
                                           "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                                           "SELECT 'L' || printf('%05d', n), '电阻' || n, 'DZ' || n, 'P', 1 FROM s"))
                .arg(kRows));
    }

    LookupList open(int wholeLimit, int pageRows)
    {
        LookupList list;
        list.open(conn(), BoundQuery{kQuery, {}}, kColumns2, QStringLiteral("001"), QStringLiteral("002"), wholeLimit, pageRows);
        return list;
    }

    static QString code(int n) { return QStringLiteral("L%1").arg(n, 5, 10, QChar(u'0')); }

    const QString kQuery = QStringLiteral("SELECT MNumber, MName FROM gy_material WHERE issale = 1 ORDER BY MNumber");
    const QVector<LookupColumn> kColumns2{{QStringLiteral("001"), QStringLiteral("MNumber")},
                                          {QStringLiteral("002"), QStringLiteral("MName")}};
};

TEST_F(DbLongLookup, FarRowsTakeEstimatedPlacesThatReadingMends)
{
    const LookupList whole = open(LookupList::kWholeListLimit, 50);
    ASSERT_FALSE(whole.paged());
    ASSERT_EQ(whole.rowCount(), kRows);
    LookupList paged = open(0, 50);
    ASSERT_TRUE(paged.paged());
    EXPECT_TRUE(paged.rowCountEstimated());

    // Near the top a place is counted; far down it is estimated.
    EXPECT_EQ(paged.locateCode(code(10), true), 9);
    const int at = paged.locateCode(code(2500), true);
    ASSERT_GE(at, LookupList::kCountedRows);
    EXPECT_EQ(paged.code(at), code(2500));
    EXPECT_EQ(paged.resultAt(at).name, QStringLiteral("电阻2500"));
    EXPECT_EQ(paged.code(at + 1), code(2501));
    EXPECT_EQ(paged.code(at - 1), code(2499));
    // A text typed on from it is placed from it.
    EXPECT_EQ(paged.locate(code(2500) + u'x', true), -1);
    EXPECT_EQ(paged.locate(QStringLiteral("电阻2510"), true), at + 10);
    EXPECT_EQ(paged.code(at + 10), code(2510));

    // Dragged to the end: the last rows, read with the list counted; the rows
    // kept from the estimated place go, and nothing is left to count.
    EXPECT_EQ(paged.code(paged.rowCount() - 1), code(kRows));
    EXPECT_EQ(paged.code(paged.rowCount() - 2), code(kRows - 1));
    EXPECT_EQ(paged.rowCount(), kRows);
    EXPECT_FALSE(paged.rowCountEstimated());
    EXPECT_FALSE(paged.settlePlaces());

    // From the top to the end, row by row.
    QStringList read;
    for (int r = 0; r < paged.rowCount(); ++r)
        read << paged.code(r);
    QStringList all;
    for (int r = 0; r < whole.rowCount(); ++r)
        all << whole.code(r);
    EXPECT_EQ(read, all);
    EXPECT_EQ(paged.rowCount(), kRows);
    for (int r = 0; r < kRows; r += 97)
        ASSERT_EQ(paged.code(r), whole.code(r)) << r;
    EXPECT_LE(paged.pagesKept(), LookupList::kKeptPages);
}

TEST_F(DbLongLookup, ARowDraggedToFarDownShowsNeighboursInOrderBothWays)
{
    // The length as a caller knows it: the places far down are estimated all
    // the same.
    LookupList paged;
    ASSERT_TRUE(paged.openPaged(conn(), BoundQuery{kQuery, {}}, kColumns2, QStringLiteral("001"), QStringLiteral("002"), 0, 20,
                                false, kRows));
    const int mid = (kRows + LookupList::kCountedRows) / 2;
    const QString there = paged.code(mid);
    ASSERT_TRUE(there.startsWith(u'L')) << mid;
    const int n = there.mid(1).toInt();
    // Up and down from it, each row the next code, across pages read by key.
    for (int i = 1; i <= 45; ++i) {
        ASSERT_EQ(paged.code(mid + i), code(n + i)) << i;
        ASSERT_EQ(paged.code(mid - i), code(n - i)) << i;
    }
}

// Every place of a long list shows the row that stands there in its order,
// whatever its codes look like and whether its length is counted or an
// estimate: rows read at far places right after the first screen, screens
// paged on from a far place, the end and the screens above it, a drag to the
// middle and the screens around it, and a row located far down, whose
// estimated place is counted when the list settles or a row is read at its
// place, its rows moving together.
class DbPagedPlaces : public DbTest {
protected:
    static constexpr int kRows = 2400;
    static constexpr int kPage = 40;   // rows a page
    static constexpr int kScreen = 23; // rows a screen: Page_Down moves so far

    struct Shape {
        const char *what;
        QString (*code)(int n);
    };

    static QString padded(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QChar(u'0')); }

    // Codes of the shape, listed in the engine's own order.
    QStringList fill(const Shape &shape)
    {
        conn().execute(QStringLiteral("DELETE FROM gy_material"));
        QVariantList values;
        for (int n = 0; n < kRows; ++n)
            values << shape.code(n) << QStringLiteral("件%1").arg(n) << QStringLiteral("J%1").arg(n);
        conn().insertRows(QStringLiteral("gy_material"), {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials")},
                          values);
        // The engine's estimate of the length, as a list in use has it; what
        // a connection kept of the list before goes.
        owner().executeDirect(QStringLiteral("ANALYZE gy_material"));
        lookup::keptLists().clear();
        QStringList codes;
        const RecordSet rs = conn().query(kQuery);
        for (int r = 0; r < rs.recordCount(); ++r)
            codes << rs.text(r, 0).trimmed();
        return codes;
    }

    std::unique_ptr<LookupList> open(bool counted)
    {
        auto list = std::make_unique<LookupList>();
        EXPECT_TRUE(list->openPaged(conn(), BoundQuery{kQuery, {}}, kColumns2, QStringLiteral("001"), QStringLiteral("002"), 0,
                                    kPage, false, counted ? kRows : -1));
        return list;
    }

    const QString kQuery = QStringLiteral("SELECT MNumber, MName FROM gy_material ORDER BY MNumber");
    const QVector<LookupColumn> kColumns2{{QStringLiteral("001"), QStringLiteral("MNumber")},
                                          {QStringLiteral("002"), QStringLiteral("MName")}};
};

TEST_F(DbPagedPlaces, EveryPlaceShowsItsOwnRowWhateverTheCodes)
{
    const Shape shapes[] = {
        {"zero-padded numbers", [](int n) { return QStringLiteral("M") + padded(n, 6); }},
        {"numbers with gaps", [](int n) { return QString::number(n < 1200 ? n + 1 : (n + 1) * 1000 + n % 7); }},
        {"letters then digits",
         [](int n) { return QString(QChar(char16_t(u'A' + (n < 1900 ? 0 : n % 26)))) + padded(n, 5); }},
        {"Chinese names", [](int n) { return QString(QChar(char16_t(0x4E00 + n * 37 % 20900))) + QStringLiteral("电阻") + padded(n, 4); }},
        {"long equal prefixes", [](int n) { return QStringLiteral("CONN-HEADER-2.54MM-2X20-") + padded(n, 5); }},
        {"an empty code", [](int n) { return n == 0 ? QString() : QStringLiteral("E") + padded(n * 3, 5); }},
    };
    struct Read {
        const char *what;
        // Reads the list as the scenario does, each row against the truth.
        std::function<void(LookupList &, const std::function<void(int)> &)> run;
    };
    const auto screen = [](const std::function<void(int)> &at, int top) {
        for (int r = top; r < top + kScreen; ++r)
            at(r);
    };
    const Read reads[] = {
        {"far places after the first screen",
         [&](LookupList &, const auto &at) {
             screen(at, 0);
             for (int r : {1100, kRows / 2, 1500, kRows - 3, 1101, 2201})
                 at(r);
         }},
        {"fifty Page_Down queued",
         [&](LookupList &, const auto &at) {
             screen(at, 0);
             for (int top = 50 * kScreen; top < 55 * kScreen; top += kScreen)
                 screen(at, top);
         }},
        {"Page_Down one at a time",
         [&](LookupList &, const auto &at) {
             for (int top = 0; top < 55 * kScreen; top += kScreen)
                 screen(at, top);
         }},
        {"Ctrl+End then Page_Up",
         [&](LookupList &list, const auto &at) {
             screen(at, 0);
             list.countRows();
             ASSERT_EQ(list.rowCount(), kRows);
             for (int top = kRows - kScreen; top > kRows - 8 * kScreen; top -= kScreen)
                 screen(at, top);
         }},
        {"the scroll bar dragged to its end",
         [&](LookupList &list, const auto &at) {
             screen(at, 0);
             at(list.rowCount() - 1);
             EXPECT_EQ(list.rowCount(), kRows);
             at(kRows - 1);
         }},
        {"a drag to the middle, then Page_Down and Page_Up",
         [&](LookupList &, const auto &at) {
             screen(at, 0);
             for (int top : {kRows / 2, kRows / 2 + kScreen, kRows / 2 + 2 * kScreen, kRows / 2 - kScreen, kRows / 2 - 2 * kScreen})
                 screen(at, top);
         }},
    };
    for (const Shape &shape : shapes) {
        const QStringList truth = fill(shape);
        ASSERT_EQ(truth.size(), kRows) << shape.what;
        for (const bool counted : {false, true}) {
            for (const Read &read : reads) {
                const std::unique_ptr<LookupList> list = open(counted);
                ASSERT_TRUE(list->paged());
                int moves = 0;
                // Rows moved, not the length mended.
                list->setRowsMovedHook([&](int from, int delta) { moves += from + delta != list->rowCount() ? 1 : 0; });
                read.run(*list, [&](int r) {
                    ASSERT_EQ(list->code(r), truth.value(r)) << shape.what << ", " << read.what << (counted ? ", counted" : "") << ": " << r;
                });
                // Nothing read at a place moved afterwards; paging on from
                // there shows every row once, in order.
                EXPECT_EQ(moves, 0) << shape.what << ", " << read.what;
                for (int r = 0; r < kRows; ++r)
                    ASSERT_EQ(list->code(r), truth.at(r)) << shape.what << ", " << read.what << ", from the top: " << r;
                EXPECT_EQ(list->rowCount(), kRows);
            }
            // A row located far down stands at an estimated place with its
            // neighbours in order; once counted (idle, before a row is read
            // at its place, or when the rows read from it pass a counted end)
            // the rows move to their own places together, and the place of
            // the located row follows them, as a grid follows its cursor.
            for (const bool settle : {true, false}) {
                const std::unique_ptr<LookupList> list = open(counted);
                const int target = 1900;
                int place = -1, moves = 0;
                list->setRowsMovedHook([&](int from, int delta) {
                    ++moves;
                    if (place >= from)
                        place += delta;
                });
                place = list->locateCode(truth.at(target), true);
                ASSERT_GE(place, 0) << shape.what;
                const auto neighbour = [&](int k) {
                    QString code;
                    for (int before = -1; before != moves;) {
                        before = moves;
                        code = list->code(place + k);
                    }
                    return code;
                };
                for (int k = -5; k <= 30; ++k)
                    ASSERT_EQ(neighbour(k), truth.at(target + k)) << shape.what << ": " << k;
                if (settle)
                    list->settlePlaces();
                else
                    EXPECT_EQ(list->code(600), truth.at(600)) << shape.what;
                EXPECT_EQ(place, target) << shape.what << (settle ? " settled" : " read at a place");
                EXPECT_EQ(list->code(target), truth.at(target)) << shape.what;
                EXPECT_FALSE(list->settlePlaces());
                for (int r = 0; r < kRows; r += 7)
                    ASSERT_EQ(list->code(r), truth.at(r)) << shape.what << (counted ? ", counted" : "") << (settle ? ", settled: " : ": ") << r;
            }
        }
    }
}

// A list whose key several rows share is read in pages that keep each key's
// rows together (a key with more rows than a page whole): scrolled forwards,
// backwards from the end and around a jump, every row shows once, keys in
// their order, and a code located is the first row of its key.
TEST_F(DbPagedPlaces, AListWhoseRowsShareKeysShowsEveryRowOnce)
{
    conn().execute(QStringLiteral("DELETE FROM gy_material"));
    QVariantList values;
    QList<std::pair<QString, QString>> truth; // key, code
    int n = 0;
    for (int group = 0; group < 60; ++group) {
        const int rows = group % 7 == 3 ? 25 : 1 + group % 4; // some keys hold more rows than a page
        for (int i = 0; i < rows; ++i, ++n) {
            const QString key = QStringLiteral("G%1").arg(group, 3, 10, QChar(u'0'));
            const QString code = QStringLiteral("C%1").arg(n, 4, 10, QChar(u'0'));
            values << code << QStringLiteral("件%1").arg(n) << QStringLiteral("J%1").arg(n) << key;
            truth.append({key, code});
        }
    }
    conn().insertRows(QStringLiteral("gy_material"),
                      {QStringLiteral("MNumber"), QStringLiteral("MName"), QStringLiteral("MNameInitials"), QStringLiteral("model")}, values);
    const QVector<LookupColumn> columns{{QStringLiteral("001"), QStringLiteral("model")}, {QStringLiteral("002"), QStringLiteral("MNumber")}};
    const auto open = [&] {
        auto list = std::make_unique<LookupList>();
        EXPECT_TRUE(list->openPaged(conn(), BoundQuery{QStringLiteral("SELECT model, MNumber FROM gy_material ORDER BY model"), {}},
                                    columns, QStringLiteral("001"), QStringLiteral("002"), 0, 10));
        return list;
    };
    const auto expectEveryRowOnce = [&](const QList<std::pair<QString, QString>> &read, const char *what) {
        for (qsizetype i = 1; i < read.size(); ++i)
            ASSERT_LE(read.at(i - 1).first, read.at(i).first) << what << ": " << i;
        QList<std::pair<QString, QString>> sorted = read;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, truth) << what;
    };
    {
        const auto list = open();
        QList<std::pair<QString, QString>> read;
        for (int r = 0; r < list->rowCount(); ++r)
            read.append({list->code(r), list->name(r)});
        EXPECT_EQ(list->rowCount(), truth.size());
        expectEveryRowOnce(read, "forwards");
    }
    {
        const auto list = open();
        list->countRows();
        QList<std::pair<QString, QString>> read;
        for (int r = list->rowCount() - 1; r >= 0; --r)
            read.prepend({list->code(r), list->name(r)});
        expectEveryRowOnce(read, "backwards from the end");
    }
    {
        const auto list = open();
        const int mid = int(truth.size()) / 2;
        (void)list->code(mid);
        QList<std::pair<QString, QString>> read;
        for (int r = mid; r < list->rowCount(); ++r)
            read.append({list->code(r), list->name(r)});
        for (int r = mid - 1; r >= 0; --r)
            read.prepend({list->code(r), list->name(r)});
        expectEveryRowOnce(read, "around a jump");
        const int at = list->locate(QStringLiteral("G045"), true);
        ASSERT_GE(at, 0);
        EXPECT_EQ(list->code(at), QStringLiteral("G045"));
        EXPECT_NE(list->code(at - 1), QStringLiteral("G045"));
    }
}
