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

TEST(CodeLookupList, CodeFitsWinOverNameFitsAndNameFitsOverInitials)
{
    const LookupList list = listOf({
        {"bj01", "上海电子"},      // 0
        {"C100", "天津北京路店"},  // 1
        {"A1", "北京电子"},        // 2
        {"A10", "中国科技"},       // 3
        {"X9", "Beijing Trading"}, // 4
        {"BJ7", "A1部件厂"},       // 5
    });
    EXPECT_EQ(list.initials(2), QStringLiteral("BJDZ"));
    struct Case {
        const char *typed;
        bool fuzzy;
        int row;
    };
    const Case cases[] = {
        {"A1", true, 2},     // code of row 2 before the name of row 5
        {"A10", true, 3},
        {"北京", true, 1},   // anywhere in the name with 模糊定位
        {"北京", false, 2},  // only at its start without
        {"bj", true, 0},     // codes compare case-sensitively: bj01 by its code
        {"BJ", true, 5},     // and BJ7 by its code
        {"bjd", true, 2},    // the initials BJDZ, upper-cased search text
        {"jdz", true, 2},    // initials anywhere
        {"jdz", false, -1},  // or at their start only
        {"Bei", true, 4},
        {"bei", true, 4},    // not by the name (case-sensitive) but by its initials BEIJING TRADING
        {"ZGK", false, 3},
        {"  A10 ", true, 3}, // the search text is trimmed
        {"", true, 0},       // an empty text fits the first row
        {"QQ", true, -1},
        {"电子天", true, -1}, // never across two rows: the end of one name and the start of the next
        {"dzt", true, -1},   // nor of their initials
        {"京电子", true, 2}, // the end of a name
        {"TradingA", true, -1},
        {"店", false, -1},
        {"Beijing Trading", false, 4}, // a whole name
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.locate(QString::fromUtf8(c.typed), c.fuzzy), c.row) << c.typed << " fuzzy " << c.fuzzy;
    // The accounting-item lookup has no pass over initials.
    EXPECT_EQ(list.locate(QStringLiteral("bjd"), false, LocatePasses::CodeName), -1);
    EXPECT_EQ(list.locate(QStringLiteral("北京"), false, LocatePasses::CodeName), 2);
    EXPECT_EQ(LookupList().locate(QString(), true), -1);
    // A NUL typed into the text is a character like any other.
    EXPECT_EQ(list.locate(QStringLiteral("A1") + QChar(0), true), -1);
}

TEST(CodeLookupList, SortByATitleReordersRowsAndLocatingFollowsTheNewOrder)
{
    LookupList list = listOf({{"b2", "北京二"}, {"a1", "北京一"}, {"B3", "北京三"}, {"a1", "北京四"}});
    list.sortByColumn(0);
    QStringList codes;
    for (int r = 0; r < list.rowCount(); ++r)
        codes << list.code(r) + list.name(r);
    // Case-sensitive text order; equal codes keep their order.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("B3北京三"), QStringLiteral("a1北京一"), QStringLiteral("a1北京四"),
                                  QStringLiteral("b2北京二")}));
    EXPECT_EQ(list.initials(0), QStringLiteral("BJS"));
    EXPECT_EQ(list.locate(QStringLiteral("北京"), false), 0);
    EXPECT_EQ(list.resultAt(3).code, QStringLiteral("b2"));
    EXPECT_FALSE(list.resultAt(4).chosen());
    EXPECT_FALSE(list.resultAt(-1).chosen());
}

TEST(CodeLookupList, ColumnsShowBooleansDatesAndMissingFieldsFailTheOpening)
{
    const QStringList names{QStringLiteral("c"), QStringLiteral("flag"), QStringLiteral("d"), QStringLiteral("n")};
    const RecordSet rs(names, QVector<QVector<QVariant>>{
                                  {QStringLiteral(" K1 "), 1, QStringLiteral("2024-03-05"), QStringLiteral("x")},
                                  {QStringLiteral("K2"), 0, QVariant(), QVariant()},
                              });
    QVector<LookupColumn> columns{{QStringLiteral("001"), QStringLiteral("c")},
                                  {QStringLiteral("002"), QStringLiteral("n")},
                                  {QStringLiteral("003"), QStringLiteral("flag"), true},
                                  {QStringLiteral("004"), QStringLiteral("d"), false, true},
                                  {QStringLiteral("005"), QString()}};
    LookupList list;
    list.fill(rs, columns, QStringLiteral("001"), QStringLiteral("009"));
    EXPECT_EQ(list.cell(0, 0), QStringLiteral("K1"));
    EXPECT_EQ(list.cell(0, 2), QStringLiteral("True"));
    EXPECT_EQ(list.cell(1, 2), QString());
    EXPECT_EQ(list.cell(0, 3), QStringLiteral("2024-03-05"));
    EXPECT_EQ(list.cell(1, 3), QString());
    EXPECT_EQ(list.cell(1, 1), QString());
    // A key that names no column gives the first column, as grids find
    // columns: the name here, the code below.
    EXPECT_EQ(list.name(0), QStringLiteral("K1"));
    EXPECT_EQ(list.locate(QStringLiteral("K2"), true), 1);
    list.fill(rs, columns, QStringLiteral("009"), QStringLiteral("002"));
    EXPECT_EQ(list.locate(QStringLiteral("K2"), false), 1);
    EXPECT_EQ(list.resultAt(1).code, QStringLiteral("K2"));

    columns << LookupColumn{QStringLiteral("006"), QStringLiteral("nosuchfield")};
    EXPECT_THROW(list.fill(rs, columns, QStringLiteral("001"), QStringLiteral("002")), LookupOpenError);
}

class DbCodeLookup : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerAllProcedures();
        for (const auto &[code, name, explain] : {std::tuple("001", "经理", "管理层"), std::tuple("002", "张丽", "业务员")})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QString::fromUtf8(code)},
                                                           {QStringLiteral("czymc"), QString::fromUtf8(name)},
                                                           {QStringLiteral("Explain"), QString::fromUtf8(explain)}});
        // The salespeople the customers name.
        for (const char *person : {"002", "003"})
            conn().insertRow(QStringLiteral("Gy_Person"), {{QStringLiteral("PersonCode"), QString::fromUtf8(person)},
                                                           {QStringLiteral("PersonName"), QString::fromUtf8(person)}});
        for (const auto &[code, name, person, stop] :
             {std::tuple("C01", "北京电子", "002", 0), std::tuple("C02", "上海电子", "003", 0),
              std::tuple("C03", "深圳电子", "002", 1), std::tuple("A10", "天津电子", "002", 0)})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QString::fromUtf8(code)},
                                                             {QStringLiteral("CusName"), QString::fromUtf8(name)},
                                                             {QStringLiteral("PersonCode"), QString::fromUtf8(person)},
                                                             {QStringLiteral("stopflag"), stop}});
    }

    QStringList codes(const StoredQuery &query, const QString &startText = QString())
    {
        RecordSet rs = runLookupQuery(conn(), query, startText);
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"CusCode");
        return out;
    }
};

TEST_F(DbCodeLookup, CustomerLookupOfTheInstallationKeepsSalespeopleToTheirOwnCustomers)
{
    const auto def = LoadHelpDefinition(conn(), QStringLiteral(" xs_cz_customers "));
    ASSERT_TRUE(def.has_value());
    EXPECT_EQ(def->helpCode, QStringLiteral("Xs_CZ_CustomerS"));
    EXPECT_EQ(def->codeField, QStringLiteral("001"));
    EXPECT_EQ(def->nameField, QStringLiteral("002"));
    EXPECT_EQ(def->helpName, QStringLiteral("客户参照"));
    EXPECT_FALSE(def->editEnable);
    EXPECT_FALSE(LoadHelpDefinition(conn(), QStringLiteral("NoSuchLookup")).has_value());

    const StoredQuery stored = lookupQueryFor(conn(), def->helpCode, *def, {}, QStringLiteral("001"));
    EXPECT_EQ(codes(stored), (QStringList{QStringLiteral("A10"), QStringLiteral("C01"), QStringLiteral("C02")}));
    // An operator without a row keeps the stored query too.
    EXPECT_EQ(codes(lookupQueryFor(conn(), def->helpCode, *def, {}, QStringLiteral("099"))).size(), 3);
    // A salesperson sees his own customers that are not stopped, of a
    // one-use query too, whatever help code it opens under: the range
    // follows from what the query reads.
    struct Case {
        StoredQuery given;
        const char *help;
        QStringList seen;
    };
    const QStringList own{QStringLiteral("A10"), QStringLiteral("C01")};
    for (const Case &c : {Case{{}, "Xs_CZ_CustomerS", own}, Case{{}, "xs_cz_customers", own},
                          Case{{QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer WHERE CusCode IN (?, ?)"),
                                {QStringLiteral("C02"), QStringLiteral("C01")}},
                               "Xs_CZ_CustomerS",
                               {QStringLiteral("C01")}}}) {
        QStringList got = codes(lookupQueryFor(conn(), QString::fromLatin1(c.help), *def, c.given, QStringLiteral(" 002 ")));
        got.sort();
        EXPECT_EQ(got, c.seen) << c.help;
    }
}

TEST_F(DbCodeLookup, OneUseQueryServesOneOpeningAndLeavesTheDefinitionAlone)
{
    owner().insertRow(QStringLiteral("Xt_tyhelp"),
                      {{QStringLiteral("help_code"), QStringLiteral("T_Cus")},
                       {QStringLiteral("grid_code"), QStringLiteral("T_Cus")},
                       {QStringLiteral("sql_string"), QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer "
                                                                     "WHERE CusCode LIKE @ ORDER BY CusCode")},
                       {QStringLiteral("code_field"), QStringLiteral("001")},
                       {QStringLiteral("name_field"), QStringLiteral("002")},
                       {QStringLiteral("edit_enable"), 1},
                       {QStringLiteral("help_name"), QStringLiteral("客户")}});
    const auto def = LoadHelpDefinition(conn(), QStringLiteral("T_Cus"));
    ASSERT_TRUE(def.has_value());
    EXPECT_TRUE(def->editEnable);
    const QString before = def->sqlString;

    // The stored query's "@" is the start text as a prefix; empty lists all.
    const StoredQuery stored = lookupQueryFor(conn(), def->helpCode, *def, {}, QStringLiteral("001"));
    EXPECT_EQ(codes(stored, QStringLiteral("c0")), (QStringList{QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03")}));
    EXPECT_EQ(codes(stored, QString()).size(), 4);
    EXPECT_EQ(codes(stored, QStringLiteral("C_1")), QStringList());

    // A window's own list for one opening, with its values and the start text.
    const StoredQuery oneUse{QStringLiteral("SELECT CusCode, CusName FROM Gy_Customer WHERE PersonCode = ? "
                                            "AND CusName LIKE @ ORDER BY CusCode"),
                             {QStringLiteral("002")}};
    const StoredQuery used = lookupQueryFor(conn(), def->helpCode, *def, oneUse, QStringLiteral("001"));
    EXPECT_EQ(codes(used, QStringLiteral("北京")), QStringList{QStringLiteral("C01")});
    EXPECT_EQ(LoadHelpDefinition(conn(), QStringLiteral("T_Cus"))->sqlString, before);
    EXPECT_EQ(codes(lookupQueryFor(conn(), def->helpCode, *def, {}, QStringLiteral("001"))).size(), 4);
}

TEST_F(DbCodeLookup, HelpFilterComesFromTheRegisteredProcedure)
{
    // The installed procedure restricts only warehouse lookups by the operator.
    EXPECT_TRUE(GetHelpFilter(conn(), QStringLiteral("Xs_CZ_CustomerS"), QStringLiteral("czybm"), QStringLiteral("001")).isEmpty());
    EXPECT_TRUE(GetHelpFilter(conn(), QStringLiteral("Gy_Warehouse"), QStringLiteral("whcode"), QStringLiteral("001")).isEmpty());

    QVariantList seen;
    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_Xthelp"), [&](Connection &, const QVariantList &args) {
        seen = args;
        return RecordSet(QStringList{QStringLiteral("r1")},
                         QVector<QVector<QVariant>>{{QStringLiteral(" SELECT CusCode FROM Gy_Customer WHERE CusCode LIKE @ ")}});
    });
    const StoredQuery q = GetHelpFilter(conn(), QStringLiteral(" KF_BatchHelp "), QStringLiteral("whcode "), QStringLiteral(" W'1 "));
    EXPECT_EQ(seen, (QVariantList{QStringLiteral("KF_BatchHelp"), QStringLiteral("whcode"), QStringLiteral("W'1")}));
    EXPECT_EQ(q.sql, QStringLiteral("SELECT CusCode FROM Gy_Customer WHERE CusCode LIKE @"));
    EXPECT_EQ(codes(q, QStringLiteral("A")), QStringList{QStringLiteral("A10")});

    ProcedureRegistry::instance().add(QStringLiteral("KF_SP_Xthelp"), [](Connection &, const QVariantList &) {
        return RecordSet(QStringList{QStringLiteral("r1")}, QVector<QVector<QVariant>>{});
    });
    EXPECT_TRUE(GetHelpFilter(conn(), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")).isEmpty());
    registerLookupProcedures();
}

// A long list read by pages answers as the same list loaded whole: the same
// rows in the same order, and locating finds the same row by code, name and
// initials, before and after a title click.
class DbPagedLookup : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        int n = 0;
        auto add = [&](const QString &code, const QString &name) {
            conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code},
                                                             {QStringLiteral("MName"), name},
                                                             {QStringLiteral("model"), QStringLiteral("M%1").arg(n % 7)},
                                                             {QStringLiteral("issale"), n % 5 == 4 ? 0 : 1}});
            ++n;
        };
        // The examples of the in-memory table, then filler around them.
        for (const auto &[code, name] : {std::pair("bj01", "上海电子"), std::pair("C100", "天津北京路店"),
                                         std::pair("A1", "北京电子"), std::pair("A10", "中国科技"),
                                         std::pair("X9", "Beijing Trading"), std::pair("BJ7", "A1部件厂"),
                                         std::pair("a2", "STM32F103 50%_x"), std::pair("Q5", "2\"x3\" AND*板 OR")})
            add(QString::fromUtf8(code), QString::fromUtf8(name));
        for (int i = 0; i < 110; ++i)
            add(QStringLiteral("%1%2").arg(QChar(u"AbcMz"[i % 5])).arg(i, 3, 10, QChar(u'0')),
                QString::fromUtf8(i % 3 ? "电阻0603-%1" : "电容%1").arg(i));
    }

    LookupList open(const QString &sql, int wholeLimit, int pageRows = 1, const QVariantList &args = {})
    {
        LookupList list;
        list.open(conn(), BoundQuery{sql, args}, kMaterialColumns, QStringLiteral("001"), QStringLiteral("002"),
                  wholeLimit, pageRows);
        return list;
    }

    const QVector<LookupColumn> kMaterialColumns{{QStringLiteral("001"), QStringLiteral("MNumber")},
                                                 {QStringLiteral("002"), QStringLiteral("MName")},
                                                 {QStringLiteral("003"), QStringLiteral("model")}};
    const QString kQuery = QStringLiteral("SELECT MNumber, MName, model FROM gy_material WHERE issale = 1 ORDER BY MNumber");
};

TEST_F(DbPagedLookup, PagedListShowsEveryRowOnceInOrderScrollingDownAndBack)
{
    const LookupList whole = open(kQuery, LookupList::kWholeListLimit);
    ASSERT_FALSE(whole.paged());
    // One row a page: far more pages than are kept, so scrolling back reads
    // pages again, by the keys of their neighbours.
    const LookupList paged = open(kQuery, 0);
    ASSERT_TRUE(paged.paged());
    ASSERT_EQ(paged.rowCount(), whole.rowCount());
    ASSERT_GT(paged.rowCount(), LookupList::kKeptPages);
    for (int r = 0; r < whole.rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(paged.cell(r, c), whole.cell(r, c)) << r << "," << c;
    for (int r = whole.rowCount() - 1; r >= 0; --r)
        ASSERT_EQ(paged.code(r), whole.code(r)) << r;
    EXPECT_LE(paged.pagesKept(), LookupList::kKeptPages);
    // A jump into the middle, then out of range.
    const int mid = whole.rowCount() / 2;
    EXPECT_EQ(paged.resultAt(mid).code, whole.resultAt(mid).code);
    EXPECT_EQ(paged.cell(whole.rowCount(), 0), QString());
    EXPECT_FALSE(paged.resultAt(whole.rowCount()).chosen());
    // Pages of several rows read the same.
    const LookupList wide = open(kQuery, 0, 7);
    for (int r = 0; r < whole.rowCount(); ++r)
        ASSERT_EQ(wide.name(r), whole.name(r)) << r;
}

TEST_F(DbPagedLookup, PagedListSortedByATitleShowsEveryRowOnceInOrderBothWays)
{
    // Equal names keep their code order.
    for (const auto &[code, model] : {std::pair("Y1", "MX"), std::pair("B0", "MY")})
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QString::fromUtf8(code)},
                                                         {QStringLiteral("MName"), QStringLiteral("电容3")},
                                                         {QStringLiteral("model"), QString::fromUtf8(model)},
                                                         {QStringLiteral("issale"), 1}});
    // The name has an index of its own (pages follow it); the model has none.
    for (int column : {1, 2}) {
        LookupList whole = open(kQuery, LookupList::kWholeListLimit);
        LookupList paged = open(kQuery, 0);
        ASSERT_GT(paged.rowCount(), LookupList::kKeptPages);
        whole.sortByColumn(column);
        paged.sortByColumn(column);
        for (int r = 0; r < whole.rowCount(); ++r)
            ASSERT_EQ(paged.code(r), whole.code(r)) << column << ": " << r;
        for (int r = whole.rowCount() - 1; r >= 0; --r)
            ASSERT_EQ(paged.code(r), whole.code(r)) << column << ": " << r;
        for (const char *typed : {"电容3", "电阻0603-10", "DZ", "Q"})
            EXPECT_EQ(paged.locate(QString::fromUtf8(typed), true), whole.locate(QString::fromUtf8(typed), true)) << typed;
    }
}

TEST_F(DbPagedLookup, PagedLocateFindsTheRowsTheWholeListFinds)
{
    LookupList whole = open(kQuery, LookupList::kWholeListLimit);
    LookupList paged = open(kQuery, 0, 10);
    ASSERT_TRUE(paged.paged());
    const char *typed[] = {"A1", "A10", "北京", "bj", "BJ", "bjd", "jdz", "Bei", "bei", "ZGK", "  A10 ", "",
                           "QQ", "电阻", "DZ0603", "dr", "C1", "c1", "M0", "50%_", "0603-10", "z10", "Z1",
                           // Full-text syntax is typed text; two characters keep the plain search.
                           "2\"x3", "\" AND*", "x\"", "\"", "AND*板", "D*板 O", "OR", "电阻06", "京电子", "eijing T",
                           // One or two characters, also at the end of a name or of its initials.
                           "DZ", "D", "dz", "路店", "店", "x", "_x", "LD", "京", "9", "Z"};
    for (int round = 0; round < 2; ++round) {
        for (const char *t : typed)
            for (bool fuzzy : {true, false})
                for (LocatePasses passes : {LocatePasses::CodeNameInitials, LocatePasses::CodeName})
                    EXPECT_EQ(paged.locate(QString::fromUtf8(t), fuzzy, passes), whole.locate(QString::fromUtf8(t), fuzzy, passes))
                        << t << " fuzzy " << fuzzy << " round " << round;
        // After a click on the name title the rows and the search follow the
        // new order (equal names keep their code order).
        whole.sortByColumn(1);
        paged.sortByColumn(1);
        for (int r = 0; r < whole.rowCount(); ++r)
            ASSERT_EQ(paged.code(r), whole.code(r)) << r;
    }
    if (isPostgres())
        return;
    // On SQLite a name below the first rows that holds three characters or
    // more is found through its full-text index alone: emptied, it finds
    // nothing; two characters still read the names. Each search is made in
    // a list opened anew: a text sought again in the same list is sought
    // from the row it found before.
    const auto fresh = [&](const char *text) { return open(kQuery, 0, 1).locate(QString::fromUtf8(text), true); };
    LookupList byCode = open(kQuery, 0, 1);
    const int tianjin = byCode.locate(QStringLiteral("天津北"), true);
    ASSERT_GE(tianjin, LookupList::kHeadPages);
    ASSERT_EQ(byCode.code(tianjin), QStringLiteral("C100"));
    conn().execute(QStringLiteral("INSERT INTO tg_gy_material_mname (tg_gy_material_mname) VALUES ('delete-all')"));
    EXPECT_EQ(fresh("天津北"), -1);
    EXPECT_EQ(fresh("津北"), tianjin);
    conn().execute(QStringLiteral("INSERT INTO tg_gy_material_mname (tg_gy_material_mname) VALUES ('rebuild')"));
    EXPECT_EQ(fresh("天津北"), tianjin);
    // The stored initials likewise (天津北京路店: TJBJLD).
    ASSERT_EQ(fresh("tjb"), tianjin);
    conn().execute(QStringLiteral("INSERT INTO tg_gy_material_mnameinitials (tg_gy_material_mnameinitials) VALUES ('delete-all')"));
    EXPECT_EQ(fresh("tjb"), -1);
    EXPECT_EQ(fresh("tj"), tianjin); // two letters read the initials
    conn().execute(QStringLiteral("INSERT INTO tg_gy_material_mnameinitials (tg_gy_material_mnameinitials) VALUES ('rebuild')"));
    EXPECT_EQ(fresh("tjb"), tianjin);
}

// Typing on: each text is looked for from what the text before it found,
// and finds the row the whole list finds; the page read with it shows that row.
TEST_F(DbPagedLookup, TypingOnFindsWhatTheWholeListFinds)
{
    // Also a query with a value of its own bound.
    const QString bound = QStringLiteral("SELECT MNumber, MName, model FROM gy_material WHERE issale = ? ORDER BY MNumber");
    const std::vector<std::vector<const char *>> typings{
        {"A", "A1", "A10", "A10x"},
        {"电", "电阻", "电阻0603", "电阻0603-1", "电阻0603-10", "电阻0603-109", "电阻0603-1099"},
        {"天", "天津", "天津北", "天津北京路店", "天津北京路店!"},
        {"T", "TJ", "TJB", "TJBJ", "TJBJX"},
        {"t", "tj", "tjb", "tjbj"},
        {"D", "DZ", "DZ0", "DZ06", "DZ0603-8"},
        {"b", "bj", "bj0", "bj01"},
        {"Z", "ZZ", "ZZZ"},
        {"北", "北京", "北京电子"},
        {"x", "x3", "x3\""}};
    for (const auto &[sql, args] : {std::pair{kQuery, QVariantList{}}, std::pair{bound, QVariantList{1}}}) {
        for (const int pageRows : {1, 3})
            for (const LocatePasses passes : {LocatePasses::CodeNameInitials, LocatePasses::CodeName}) {
                LookupList whole = open(sql, LookupList::kWholeListLimit, 1, args);
                LookupList paged = open(sql, 0, pageRows, args);
                ASSERT_TRUE(paged.paged());
                for (const auto &typing : typings)
                    for (const char *t : typing) {
                        const int at = paged.locate(QString::fromUtf8(t), true, passes);
                        ASSERT_EQ(at, whole.locate(QString::fromUtf8(t), true, passes)) << t << " page " << pageRows;
                        if (at >= 0) {
                            EXPECT_EQ(paged.code(at), whole.code(at)) << t;
                            EXPECT_EQ(paged.name(at), whole.name(at)) << t;
                        }
                    }
            }
    }
}

// A text typed on that fits a row a little after the one the text before it
// found is found by walking from that row (and the page shown from it), not
// by asking an index for its rows first: one walk when the row is on the
// page kept from the last one, else a short walk, the long one and the page.
TEST_F(DbPagedLookup, TextTypedOnThatFitsARowNearTheLastOneIsFoundByWalkingFromIt)
{
    const QString bound = QStringLiteral("SELECT MNumber, MName, model FROM gy_material WHERE issale = ? ORDER BY MNumber");
    const int pageRows = 3;
    const int head = pageRows * LookupList::kHeadPages;
    int near = 0;
    for (const auto &[sql, args] : {std::pair{kQuery, QVariantList{}}, std::pair{bound, QVariantList{1}}}) {
        LookupList whole = open(sql, LookupList::kWholeListLimit, 1, args);
        LookupList paged = open(sql, 0, pageRows, args);
        for (const auto &typing : std::vector<std::vector<const char *>>{{"电阻0603", "电阻0603-1", "电阻0603-10", "电阻0603-108"},
                                                                         {"DZ0", "DZ06", "DZ0603-1", "DZ0603-10"},
                                                                         {"dz0", "dz06", "dz0603-1", "dz0603-10"}}) {
            int last = -1;
            for (const char *t : typing) {
                const int reads = paged.pagesRead();
                const int at = paged.locate(QString::fromUtf8(t), true);
                ASSERT_EQ(at, whole.locate(QString::fromUtf8(t), true)) << t;
                if (last >= 0 && at >= last && at < last + head) {
                    EXPECT_LE(paged.pagesRead() - reads, at < last + pageRows ? 1 : 3) << t << (args.isEmpty() ? "" : " bound");
                    ++near;
                }
                last = at;
            }
        }
    }
    EXPECT_GE(near, 8);
}

TEST_F(DbPagedLookup, TextsOfOneOrTwoCharactersAreFoundByTheirOwnIndexAndFollowRenames)
{
    LookupList byCode = open(kQuery, 0, 1);
    const int tianjin = byCode.locate(QStringLiteral("津北"), true);
    ASSERT_GE(tianjin, LookupList::kHeadPages);
    ASSERT_EQ(byCode.code(tianjin), QStringLiteral("C100"));
    // A rename moves the last characters: the new end is found, the old is not.
    conn().execute(QStringLiteral("UPDATE gy_material SET MName = ? WHERE MNumber = ?"),
                   {QStringLiteral("天津北京路栈"), QStringLiteral("C100")});
    EXPECT_EQ(byCode.locate(QStringLiteral("路店"), true), -1);
    EXPECT_EQ(byCode.locate(QStringLiteral("栈"), true), tianjin);
    EXPECT_EQ(byCode.locate(QStringLiteral("LZ"), true), tianjin); // its initials TJBJLZ
    if (isPostgres())
        return;
    // On SQLite the answer comes from the short-text table alone.
    conn().execute(QStringLiteral("INSERT INTO st_gy_material_mname (st_gy_material_mname) VALUES ('delete-all')"));
    EXPECT_EQ(byCode.locate(QStringLiteral("栈"), true), -1);
    EXPECT_EQ(byCode.locate(QStringLiteral("路栈"), true), -1);
    EXPECT_EQ(byCode.locate(QStringLiteral("京路栈"), true), tianjin); // three characters: the trigram table
}

// With one row a page the first rows are few (ten), so locating takes every
// way there is: a text that many rows hold is looked for among the first
// rows, one that few hold is asked of the index alone, and one that many
// hold below the first rows ends in the index all the same.
TEST_F(DbPagedLookup, PagedLocateFindsTheRowsTheWholeListFindsWhateverTheTextsHolders)
{
    int n = 0;
    auto add = [&](const QString &code, const QString &name) {
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), code},
                                                         {QStringLiteral("MName"), name},
                                                         {QStringLiteral("model"), QStringLiteral("H%1").arg(n)},
                                                         {QStringLiteral("issale"), 1}});
        ++n;
    };
    // Many holders, all far below the first rows: in names only (稀有件,
    // initials XYJ) and, as Latin text, in names and initials alike; one
    // holder of a text that its initials alone hold (QH: 清华).
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("Z5%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("稀有件%1").arg(i));
    for (int i = 0; i < 25; ++i)
        add(QStringLiteral("Y7%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("LM317T-%1").arg(i % 4));
    add(QStringLiteral("Y800"), QStringLiteral("清华同方"));
    // A name at the end holding what the initials of the first rows hold
    // (电阻: DZ): the name wins.
    add(QStringLiteral("ZZ99"), QStringLiteral("ADZ7"));
    LookupList whole = open(kQuery, LookupList::kWholeListLimit);
    ASSERT_FALSE(whole.paged());
    const char *typed[] = {"稀有件", "稀有", "有", "XYJ", "xyj", "YJ1", "稀有件2", "LM317", "M317T-3", "317", "LM", "T-",
                           "QHT", "QH", "TF", "北京", "BJ", "电阻", "电阻0603", "DZ", "DZ0", "0603-10", "Z5", "Y7", "5", "ZZ不存在",
                           "A1", "jdz", "Bei", "50%_", "\" AND*", "路店", "_x"};
    for (const int pageRows : {1, 3}) {
        LookupList paged = open(kQuery, 0, pageRows);
        ASSERT_TRUE(paged.paged());
        ASSERT_GT(paged.rowCount(), pageRows * LookupList::kHeadPages);
        for (const char *t : typed)
            for (bool fuzzy : {true, false})
                for (LocatePasses passes : {LocatePasses::CodeNameInitials, LocatePasses::CodeName}) {
                    const int at = paged.locate(QString::fromUtf8(t), fuzzy, passes);
                    ASSERT_EQ(at, whole.locate(QString::fromUtf8(t), fuzzy, passes))
                        << t << " fuzzy " << fuzzy << " rows a page " << pageRows;
                    // The rows shown from the located one on, then above it.
                    for (int r = std::max(at, 0); r < std::min(at + 4, whole.rowCount()); ++r)
                        ASSERT_EQ(paged.code(r), whole.code(r)) << t << ": " << r;
                    for (int r = at - 1; r >= std::max(at - 4, 0); --r)
                        ASSERT_EQ(paged.code(r), whole.code(r)) << t << ": " << r;
                }
        // From a located row far down to the end of the list and back to its top.
        const int at = paged.locate(QStringLiteral("XYJ"), true);
        ASSERT_EQ(at, whole.locate(QStringLiteral("XYJ"), true));
        for (int r = at; r < whole.rowCount(); ++r)
            ASSERT_EQ(paged.code(r), whole.code(r)) << r;
        for (int r = whole.rowCount() - 1; r >= 0; --r)
            ASSERT_EQ(paged.code(r), whole.code(r)) << r;
    }
    // A list whose name column keeps no initials works them out as it goes.
    LookupList byModel;
    byModel.open(conn(), BoundQuery{kQuery, {}}, kMaterialColumns, QStringLiteral("001"), QStringLiteral("003"), 0, 1);
    LookupList byModelWhole;
    byModelWhole.open(conn(), BoundQuery{kQuery, {}}, kMaterialColumns, QStringLiteral("001"), QStringLiteral("003"));
    ASSERT_TRUE(byModel.paged());
    for (const char *t : {"H1", "M3", "H", "M", "XYJ", "Q"})
        EXPECT_EQ(byModel.locate(QString::fromUtf8(t), true), byModelWhole.locate(QString::fromUtf8(t), true)) << t;
    EXPECT_EQ(whole.code(whole.locate(QStringLiteral("XYJ"), true)), QStringLiteral("Z500"));
    EXPECT_EQ(whole.code(whole.locate(QStringLiteral("LM317"), true)), QStringLiteral("Y700"));
    EXPECT_EQ(whole.code(whole.locate(QStringLiteral("QH"), true)), QStringLiteral("Y800"));
    EXPECT_EQ(whole.code(whole.locate(QStringLiteral("DZ"), true)), QStringLiteral("ZZ99"));
}

// A text typed on from a located row whose answer lies among the rows held
// from that row (the screen the window shows) is answered from them without
// a statement; one whose answer lies beyond them, or that nothing fits, asks
// the database. Either way the row is the whole list's.
TEST_F(DbPagedLookup, TypingOnAnswersFromTheHeldRowsWhenTheyHoldTheAnswer)
{
    // 30 rows in a run of their own codes: 继电器 in every name (initials
    // JDQ), a distinct mark after it.
    for (int i = 0; i < 30; ++i) {
        const QString mark = i == 2 ? QStringLiteral("Y2") : i == 25 ? QStringLiteral("Z25") : QStringLiteral("P%1").arg(i);
        conn().insertRow(QStringLiteral("gy_material"), {{QStringLiteral("MNumber"), QStringLiteral("K1%1").arg(i, 2, 10, QChar(u'0'))},
                                                         {QStringLiteral("MName"), QStringLiteral("继电器") + mark},
                                                         {QStringLiteral("issale"), 1}});
    }
    const int pageRows = 5;
    struct Case {
        const char *located, *typedOn;
        bool held; // the answer lies among the rows held from the located one
    };
    const Case cases[] = {
        {"K1", "K10", true},         // the code found still fits
        {"K1", "K102", true},        // a code a little further on
        {"K1", "K12", false},        // a code beyond the held rows
        {"K1", "K1x", false},        // no code, and no name or initials, fits
        {"继电器", "继电器Y", true},  // names
        {"继电器", "继电器Z", false},
        {"继电器", "继电器不", false},
        {"JDQ", "JDQY", true},       // the stored initials
        {"JDQ", "JDQZ2", false},
        {"jdq", "jdqy2", true},      // initials compare upper-cased
    };
    LookupList whole = open(kQuery, LookupList::kWholeListLimit);
    for (const Case &k : cases) {
        LookupList paged = open(kQuery, 0, pageRows);
        ASSERT_GT(paged.rowCount(), pageRows * LookupList::kHeadPages);
        const int base = paged.locate(QString::fromUtf8(k.located), true);
        ASSERT_EQ(base, whole.locate(QString::fromUtf8(k.located), true)) << k.located;
        ASSERT_GE(base, 0) << k.located;
        ASSERT_EQ(paged.code(base), whole.code(base)); // the screen shown from the row
        const unsigned long long before = conn().statementCount();
        const int at = paged.locate(QString::fromUtf8(k.typedOn), true);
        const unsigned long long sent = conn().statementCount() - before;
        ASSERT_EQ(at, whole.locate(QString::fromUtf8(k.typedOn), true)) << k.typedOn;
        if (at >= 0) {
            EXPECT_EQ(paged.code(at), whole.code(at)) << k.typedOn;
        }
        if (k.held)
            EXPECT_EQ(sent, 0u) << k.located << " -> " << k.typedOn;
        else
            EXPECT_GT(sent, 0u) << k.located << " -> " << k.typedOn;
    }
    // A row answered from the held rows is the base of the next keystroke.
    LookupList paged = open(kQuery, 0, pageRows);
    const int base = paged.locate(QStringLiteral("继电器"), true);
    (void)paged.code(base);
    const unsigned long long before = conn().statementCount();
    const int y = paged.locate(QStringLiteral("继电器Y"), true);
    EXPECT_EQ(paged.locate(QStringLiteral("继电器Y2"), true), y);
    EXPECT_EQ(conn().statementCount(), before);
    EXPECT_EQ(paged.code(y), QStringLiteral("K102"));
}

// The short-text search reads tables that live as long as the connection's
// session: a list open across a reconnect makes them again.
TEST_F(DbPagedLookup, ShortTextSearchOutlivesAReconnectOfAnOpenList)
{
    LookupList byCode = open(kQuery, 0, 1);
    const int tianjin = byCode.locate(QStringLiteral("路店"), true);
    ASSERT_EQ(byCode.code(tianjin), QStringLiteral("C100"));
    const ConnectionParams params = conn().params();
    conn().close();
    conn().open(params);
    EXPECT_EQ(byCode.locate(QStringLiteral("路店"), true), tianjin);
    EXPECT_EQ(byCode.locate(QStringLiteral("LD"), true), tianjin);
    EXPECT_EQ(byCode.locate(QStringLiteral("不存"), true), -1);
    // Twice: the second opening is followed as the first.
    conn().close();
    conn().open(params);
    EXPECT_EQ(byCode.locate(QStringLiteral("店"), true), tianjin);
}

// A list longer than the rows whose places are counted: nothing counts it or
// the keys before a row far down while it opens and locates. A whole code far
// down is found at an estimated place with its neighbours around it, the end
// holds the last rows (read with the list counted, the rows kept from the
// estimated place going), and reading the list from the top shows the whole
// list, its length exact.
