/*
 * Checks the dispatch table for internal consistency, and against the generic editor specs and the
 * installation rows of the function table. The tests walk dispatchTable() or look single codes up
 * with findDispatchRow(). Those that concern rights or the desktop build a FunctionRows and join
 * the two tables by comparing a dispatch or right code with the gnsy column. Totals, open codes
 * and some right positions are written out as literals, so a change to the table has to be
 * repeated here on purpose.
 */
#include "app/DispatchTable.h"
#include "basedata/GenericEditorParams.h"
#include "core/DocumentOpen.h"
#include "db/Catalog.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

// The installation rows of the function table, by column name.
struct FunctionRows {
    // Keys are lower-cased column names, so every lookup must spell the column in lower case.
    QVector<QHash<QString, QString>> rows;
    // Collects the rows of every matching definition, since the loop does not stop at the first.
    // Values are paired with columns by position, so each row needs at least as many values as its
    // definition has columns.
    FunctionRows()
    {
        for (const RowsDef &def : Catalog::accountSet().rows()) {
            if (def.table.compare(QLatin1String("xt_xtgnb"), Qt::CaseInsensitive) != 0)
                continue;
            for (const QStringList &r : def.rows) {
                QHash<QString, QString> row;
                for (int i = 0; i < def.columns.size(); ++i)
                    row.insert(def.columns.at(i).toLower(), r.at(i));
                rows << row;
            }
        }
    }
    // Compares letter for letter and returns the first match, or null when there is none. The
    // pointer refers into rows and holds only as long as the FunctionRows object does.
    const QHash<QString, QString> *byCode(const QString &gnsy) const
    {
        for (const auto &r : rows)
            if (r.value(QStringLiteral("gnsy")) == gnsy)
                return &r;
        return nullptr;
    }
};

} // namespace

// Pins the size of the table and the lookup rules. The four counts by first letter of the id add
// up to the whole: 68 + 54 + 62 + 24 = 208.
TEST(DispatchTable, HoldsEveryCodeOnceInTableOrder)
{
    const auto &t = dispatchTable();
    ASSERT_EQ(t.size(), 208);
    QSet<QString> codes, ids;
    QHash<QChar, int> perTable;
    for (const DispatchRow &r : t) {
        codes.insert(r.code);
        // Ids must be unique, while a repeated code is tolerated here and shows up only in the
        // count of distinct codes below.
        EXPECT_FALSE(ids.contains(r.id)) << s(r.id);
        ids.insert(r.id);
        ++perTable[r.id.at(0)];
    }
    // One less than the 208 rows, because one code occurs twice.
    EXPECT_EQ(codes.size(), 207);
    EXPECT_EQ(perTable.value(u'S'), 68);
    EXPECT_EQ(perTable.value(u'P'), 54);
    EXPECT_EQ(perTable.value(u'W'), 62);
    EXPECT_EQ(perTable.value(u'B'), 24);

    // Gy_CusDemand is listed twice; the first row is the one found.
    ASSERT_NE(findDispatchRow(QStringLiteral("Gy_CusDemand")), nullptr);
    EXPECT_EQ(s(findDispatchRow(QStringLiteral("Gy_CusDemand"))->id), "S20");
    // Codes are compared letter for letter.
    EXPECT_EQ(findDispatchRow(QStringLiteral("xs_o_orderbill")), nullptr);
    // The trailing blank is significant too: the lookup does not trim its argument.
    EXPECT_EQ(findDispatchRow(QStringLiteral("Xs_O_OrderBill ")), nullptr);
}

// A row added with RightCheck::None fails this test until its code is listed here, so no function
// becomes open to all unnoticed. Both lists are sorted first because the comparison depends on
// order, not on table position.
TEST(DispatchTable, OnlyToolsAndDeadEndsAreOpenToAll)
{
    QStringList open;
    for (const DispatchRow &r : dispatchTable())
        if (r.right == RightCheck::None)
            open << r.code;
    open.sort();
    QStringList expected{"Gy_register", "Gy_quit",     "Xs_Register",       "c_quit",      "Xs_DataOut", "Kf_Register",
                         "c_BillDesign", "c_BillPrintDesign", "Gy_gnbmkmrl", "Gy_gnbmjsq", "Gy_xtbz",    "Gy_gy"};
    expected.sort();
    EXPECT_EQ(open, expected);
    // The base-data windows that once opened without a check now check their own right.
    for (const char *code : {"Gy_Customer", "Gy_BillNumber", "Cg_TradeSet", "Xs_B_Custmer", "Xs_B_trans"}) {
        const DispatchRow *r = findDispatchRow(QString::fromLatin1(code));
        ASSERT_NE(r, nullptr) << code;
        // The right checked is the code itself, without an edit suffix.
        EXPECT_EQ(s(r->rightCodeChecked()), code);
    }
    // Silent still refuses an operator who lacks the right; it differs in that no entry row is
    // written to the usage log.
    EXPECT_EQ(findDispatchRow(QStringLiteral("Cg_cancelaccount"))->right, RightCheck::Silent);
}

TEST(DispatchTable, RowsAreComplete)
{
    for (const DispatchRow &r : dispatchTable()) {
        SCOPED_TRACE(s(r.id + u' ' + r.code));
        // What a row must fill in depends on how it opens. The paired kinds need both window
        // names, so they check the second and fall through to the check of the first. Rows that
        // open nothing must leave the window empty.
        switch (r.open) {
        case OpenKind::ListQuery:
        case OpenKind::ModelessPair:
            EXPECT_FALSE(r.second.isEmpty());
            [[fallthrough]];
        case OpenKind::Modal:
        case OpenKind::Modeless:
        case OpenKind::Selector:
            EXPECT_FALSE(r.window.isEmpty());
            break;
        case OpenKind::Nothing:
        case OpenKind::AlwaysFails:
            EXPECT_TRUE(r.window.isEmpty());
            break;
        }
        // For example, Xs_O_OrderBill must name Xs_O_OrderBillEdit, and Cg_planinput must name
        // Cg_planinput_edit. Any other kind of check must leave rightCode empty.
        if (r.right == RightCheck::Code) {
            // Document windows check their edit right: sales "Edit", purchasing and warehouse "_edit".
            const QString suffix = r.code.startsWith(QLatin1String("Xs_")) ? QStringLiteral("Edit") : QStringLiteral("_edit");
            EXPECT_EQ(s(r.rightCode), s(r.code + suffix));
        } else {
            EXPECT_TRUE(r.rightCode.isEmpty());
        }
        // A row for a generic editor repeats the window and caption of the editor's spec, so the
        // two are held equal here. It must also carry GenericEditorParams, from which the editor
        // learns its table.
        if (!r.editorTable.isEmpty()) {
            const GenericEditorSpec *e = findGenericEditor(r.editorTable);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(s(e->editor), s(r.window));
            ASSERT_NE(r.params.get<GenericEditorParams>(), nullptr);
            EXPECT_EQ(s(r.caption), s(e->reportTitle));
        }
    }
    // A few rows whose details differ from their neighbours.
    // Every invoice kind opens modal: a window with unsaved work never gets new parameters.
    EXPECT_EQ(findDispatchRow(QStringLiteral("Cg_spinvoice"))->open, OpenKind::Modal);
    EXPECT_EQ(findDispatchRow(QStringLiteral("Cg_szinvoice"))->open, OpenKind::Modal);
    EXPECT_TRUE(findDispatchRow(QStringLiteral("Cg_szinvoice"))->pre.beforeRights);
    EXPECT_EQ(findDispatchRow(QStringLiteral("Gy_Department"))->open, OpenKind::Modeless);
    EXPECT_EQ(findDispatchRow(QStringLiteral("Xs_B_Deptset"))->open, OpenKind::Modal);
    EXPECT_EQ(s(findDispatchRow(QStringLiteral("Xs_B_Custmer"))->window), "Gy_Customer_New");
    // The opening deliveries open the delivery window in the opening mode.
    const DocumentOpen *opening = findDispatchRow(QStringLiteral("Xs_PreDataInput"))->params.get<DocumentOpen>();
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->Str_CallParam, OpenMode::Opening);
}

// Both the function's own code and the right it checks need a row: Xs_O_OrderBill requires one for
// itself and one for Xs_O_OrderBillEdit. Since byCode is case-sensitive, the spelling must agree
// exactly.
TEST(DispatchTable, EveryRightHasAFunctionRow)
{
    const FunctionRows f;
    ASSERT_FALSE(f.rows.isEmpty());
    QStringList rights = extraRightCodes();
    for (const DispatchRow &r : dispatchTable()) {
        rights << r.code;
        if (r.right != RightCheck::None)
            rights << r.rightCodeChecked();
    }
    for (const QString &code : rights)
        EXPECT_NE(f.byCode(code), nullptr) << s(code);
}

// Works in two passes. The first gathers every gnbm, so that the second can find a parent even
// when it is listed after its child.
TEST(DispatchTable, FunctionRowsFormOneTree)
{
    const FunctionRows f;
    QSet<QString> codes, ids, gnsys;
    for (const auto &r : f.rows) {
        const QString gnbm = r.value(QStringLiteral("gnbm"));
        EXPECT_FALSE(codes.contains(gnbm)) << s(gnbm);
        codes.insert(gnbm);
        const QString id = r.value(QStringLiteral("id"));
        // toInt gives 0 for blank or non-numeric text, so this rejects those as well as zero and
        // negative ids.
        EXPECT_GT(id.toInt(), 0) << s(gnbm);
        EXPECT_FALSE(ids.contains(id)) << "ID " << s(id);
        ids.insert(id);
        // Lower-cased before comparing, so two codes that differ only in letter case count as
        // duplicates here, although the dispatch lookup tells them apart.
        const QString gnsy = r.value(QStringLiteral("gnsy")).toLower();
        EXPECT_FALSE(gnsy.isEmpty()) << s(gnbm); // a row without a code could never be granted
        EXPECT_FALSE(gnsys.contains(gnsy)) << s(gnsy);
        gnsys.insert(gnsy);
    }
    EXPECT_TRUE(codes.contains(QStringLiteral("01")));
    for (const QString &g : desktopGroups())
        EXPECT_TRUE(codes.contains(g)) << s(g);
    for (const auto &r : f.rows) {
        const QString gnbm = r.value(QStringLiteral("gnbm"));
        const QString parent = r.value(QStringLiteral("sjgnbm"));
        if (parent.isEmpty())
            continue;
        EXPECT_TRUE(codes.contains(parent)) << s(gnbm);
        // A child's gnbm extends its parent's: under 01, a value such as 0101 passes, while 01
        // itself and 0201 fail. Because each step down is longer, the parent links cannot form a
        // cycle.
        EXPECT_TRUE(gnbm.startsWith(parent) && gnbm.size() > parent.size()) << s(gnbm);
    }
    // Every dispatch code is on the desktop, under a group.
    for (const DispatchRow &r : dispatchTable()) {
        const auto *row = f.byCode(r.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(s(row->value(QStringLiteral("menulist"))), "1") << s(r.code);
        EXPECT_EQ(s(row->value(QStringLiteral("mjbz"))), "1") << s(r.code);
    }
}

// Right positions are part of every operator's rights string: once given they
// never move. New functions take new positions after the last one.
TEST(DispatchTable, RightPositionsStay)
{
    // A sample of positions across the table. Inserting a row and renumbering those after it would
    // shift at least one of them, unless it comes after the last pinned position, 289.
    const FunctionRows f;
    const QList<QPair<const char *, int>> pinned{
        {"Menu_01", 1},         {"Menu_11", 2},           {"Cg_wlsort", 4},         {"Cg_orderinput", 39},
        {"Kf_StockIn_edit", 102}, {"Xs_O_OrderBill", 205}, {"Xs_O_OrderBillEdit", 206}, {"Gy_gy", 260},
        {"Gy_gnbmkmrl", 289}};
    for (const auto &p : pinned) {
        const auto *row = f.byCode(QString::fromLatin1(p.first));
        ASSERT_NE(row, nullptr) << p.first;
        EXPECT_EQ(row->value(QStringLiteral("id")).toInt(), p.second) << p.first;
    }
}
