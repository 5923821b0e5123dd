/*
 * Checks the summary of receipt and issue lines, in quantity and money, against figures small
 * enough to add up by hand. Before each test the fixture writes eight documents through doc(),
 * which completes what the base fixture's document() and line() store. run() then builds a summary
 * for one direction and one set of conditions, and rowsOf() flattens the table into a single
 * string, so that a case compares the row order, the labels and the total at once. One test varies
 * direction and grouping over all lines; the other keeps receipts by material and changes the
 * conditions. A changed or added document therefore shifts the expected rows of both tests.
 */
#include "warehouse/books/InOutListSummary.h"

#include "warehouse/closing/MonthEndCloseFixture.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

// UTF-8 bytes, which the narrow literals with Chinese labels in the expected rows are compared
// with.
std::string s(const QString &t) { return t.toStdString(); }

// A table as lines "kind|partner|dept|material|name|quantity/money", zeros blank.
std::string rowsOf(const SummaryTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (const char *key : {"001", "002", "003", "004"})
            cells << t.text(r, QString::fromLatin1(key));
        QStringList values;
        for (const char *key : {"007", "008"}) {
            const Decimal v = t.value(r, QString::fromLatin1(key));
            // A row whose lines cancel out still appears, with "/" alone for its figures, so it
            // can be told from a row that is absent.
            values << (v.isZero() ? QString() : v.toString());
        }
        // The QString around the letter makes + join text; two bare char16_t values would be added
        // as integers. Every kind other than Total is marked D.
        out << QString(t.rows().at(r).kind == SummaryRowKind::Total ? u'T' : u'D') + u'|' + cells.join(u'|') + u'|' +
                   values.join(u'/');
    }
    return s(out.join(u'\n'));
}

} // namespace

// Receipts and issues of 2025 in three warehouses, some naming a supplier or
// customer and a department, with their money; a red issue cancels a line.
class DbInOutListSummary : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        // Has to come first: the UPDATE of gy_material below changes rows that must already be
        // there.
        MonthEndCloseDb::SetUp();
        conn().insertRow(QStringLiteral("Kf_InvSort"), {{"InvSortCode", "01"}, {"InvSortName", "电阻"}});
        // M3 is left out of class 01, so the class condition has something to exclude.
        conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = '01' WHERE MNumber IN ('M1', 'M2')"));
        conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C1"}, {"CusName", "客户一"}});
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", "S1"}, {"SupplierName", "供应商一"}});
        conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "D1"}, {"DeptName", "部门一"}});

        doc("1201", "W1", 1, "S1", {}, "D1", {{"M1", "10", "100"}, {"M2", "4", "8"}});
        // Names no partner and no department, so its 5/50 counts by material (26/228 in total) but
        // not by partner (21/178).
        doc("1203", "W2", 2, {}, {}, {}, {{"M1", "5", "50"}});
        doc("1201", "W3", 2, "S1", {}, {}, {{"M3", "7", "70"}});
        doc("1212", "W1", 2, "S1", {}, {}, {{"M1", "99", "990"}}); // costed receipt: no stock
        doc("1205", "W1", 1, {}, "C1", "D1", {{"M1", "3", "36"}});
        doc("1205", "W1", 3, {}, "C1", {}, {{"M1", "2", "24"}, {"M2", "1", "5"}});
        doc("1205", "W1", 3, {}, "C1", {}, {{"M2", "-1", "-5"}}); // red: cancels the line above
        doc("1206", "W2", 3, {}, {}, "D1", {{"M2", "6", "12"}});
    }
    struct Line {
        const char *m, *quantity, *money;
    };
    // Writes one document with its lines, then sets by UPDATE the partner, department and money.
    void doc(const char *bill, const char *wh, int period, const QString &supplier, const QString &customer,
             const QString &dept, std::initializer_list<Line> lines)
    {
        const long long id = document(QString::fromLatin1(bill), QString::fromLatin1(wh), 2025, period);
        conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET SupplierCode = ?, CusCode = ?, DeptCode = ? "
                                      "WHERE InOutMainID = ?"),
                       {supplier, customer, dept, id});
        // Codes compare as text, so "1201" and "1203" fall below "1204" while "1212" does not and
        // needs its own test. The result picks the money column: EMoney for receipts, IssueMoney
        // for issues.
        const bool receipt = QString::fromLatin1(bill) < QStringLiteral("1204") || QString::fromLatin1(bill) == u"1212";
        int sub = 0;
        for (const Line &l : lines) {
            line(id, QString::fromLatin1(l.m), QString::fromLatin1(l.quantity));
            // Finds the line just written by counting from 1 within the document; this relies on
            // line() numbering InOutSubID the same way, or the money would reach no row.
            conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET %1 = ? WHERE InOutMainID = ? AND InOutSubID = ?")
                               .arg(receipt ? QStringLiteral("EMoney") : QStringLiteral("IssueMoney")),
                           {QString::fromLatin1(l.money), id, ++sub});
        }
    }
    // The widest conditions, which each case starts from. All three warehouses are ticked because
    // an empty list finds nothing.
    static SummaryConditions all(int grouping)
    {
        SummaryConditions c;
        c.from = {2025, 1};
        c.to = {2025, 12};
        c.whCodes = {QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")};
        c.own.insert(InOutListSummary::kGrouping, grouping);
        return c;
    }
    std::string run(InOutListSummary::Direction d, const SummaryConditions &c)
    {
        return rowsOf(InOutListSummary(d).section(conn(), c, {}));
    }
};

// Each grouping: one row per group in code order, lines without the group's
// code left out, the total in the first shown column.
TEST_F(DbInOutListSummary, GroupingsOfReceiptsAndIssues)
{
    using D = InOutListSummary::Direction;
    using G = InOutListSummary::Grouping;
    // Issues of M2 show both effects of the red line: by partner 1 - 1 leaves a row with blank
    // figures, while by material the 6/12 from W2 remains.
    struct Case {
        D direction;
        int grouping;
        const char *rows;
    } cases[] = {
        {D::Receipts, G::ByMaterial, "D|||M1|M1|15/150\nD|||M2|M2|4/8\nD|||M3|M3|7/70\nT|||合计||26/228"},
        {D::Receipts, G::ByPartner, "D|供应商一||M1|M1|10/100\nD|供应商一||M2|M2|4/8\nD|供应商一||M3|M3|7/70\n"
                                    "T|合计||||21/178"},
        {D::Receipts, G::ByDepartment, "D||部门一|M1|M1|10/100\nD||部门一|M2|M2|4/8\nT||合计|||14/108"},
        {D::Issues, G::ByMaterial, "D|||M1|M1|5/60\nD|||M2|M2|6/12\nT|||合计||11/72"},
        {D::Issues, G::ByPartner, "D|客户一||M1|M1|5/60\nD|客户一||M2|M2|/\nT|合计||||5/60"},
        {D::Issues, G::ByDepartment, "D||部门一|M1|M1|3/36\nD||部门一|M2|M2|6/12\nT||合计|||9/48"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.direction, all(c.grouping)), c.rows) << int(c.direction) << "/" << c.grouping;
}

// The conditions: periods, ticked warehouses (none ticked finds nothing),
// class prefix, material range, partner, department and bill dates.
TEST_F(DbInOutListSummary, ConditionsNarrowTheLines)
{
    using K = InOutListSummary;
    // Each case gets fresh conditions and alters them through set, so no case affects the next.
    // With no warehouse the total row still stands, its figures blank.
    struct Case {
        const char *what;
        std::function<void(SummaryConditions &)> set;
        const char *rows;
    };
    const std::vector<Case> cases{
        {"periods", [](SummaryConditions &c) { c.from = {2025, 2}; c.to = {2025, 2}; },
         "D|||M1|M1|5/50\nD|||M3|M3|7/70\nT|||合计||12/120"},
        {"warehouses", [](SummaryConditions &c) { c.whCodes = {QStringLiteral("W2")}; },
         "D|||M1|M1|5/50\nT|||合计||5/50"},
        {"no warehouse", [](SummaryConditions &c) { c.whCodes.clear(); }, "T|||合计||/"},
        {"class", [](SummaryConditions &c) { c.invSortCode = QStringLiteral("0"); },
         "D|||M1|M1|15/150\nD|||M2|M2|4/8\nT|||合计||19/158"},
        {"materials from", [](SummaryConditions &c) { c.own.insert(K::kMaterialFrom, QStringLiteral("M2")); },
         "D|||M2|M2|4/8\nD|||M3|M3|7/70\nT|||合计||11/78"},
        {"materials to", [](SummaryConditions &c) { c.own.insert(K::kMaterialTo, QStringLiteral("M1")); },
         "D|||M1|M1|15/150\nT|||合计||15/150"},
        {"supplier", [](SummaryConditions &c) { c.own.insert(K::kPartner, QStringLiteral("S1")); },
         "D|||M1|M1|10/100\nD|||M2|M2|4/8\nD|||M3|M3|7/70\nT|||合计||21/178"},
        {"department", [](SummaryConditions &c) { c.own.insert(K::kDepartment, QStringLiteral("D1")); },
         "D|||M1|M1|10/100\nD|||M2|M2|4/8\nT|||合计||14/108"},
        {"dates", [](SummaryConditions &c) {
             // The periods stay at 1 to 12, so the bill dates alone drop the January lines; the
             // rows equal those of the "periods" case.
             c.own.insert(K::kDateFrom, QDate(2025, 2, 1));
             c.own.insert(K::kDateTo, QDate(2025, 2, 28));
         },
         "D|||M1|M1|5/50\nD|||M3|M3|7/70\nT|||合计||12/120"},
    };
    for (const Case &c : cases) {
        SummaryConditions cond = all(InOutListSummary::ByMaterial);
        c.set(cond);
        EXPECT_EQ(run(InOutListSummary::Direction::Receipts, cond), c.rows) << c.what;
    }
}
