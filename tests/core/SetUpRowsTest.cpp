#include "core/SetUpRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ly;

namespace {

// What requireWholeSetUp says of the rows read: "" when whole, else what it throws.
std::string judged(const std::function<void()> &require)
{
    try {
        require();
        return {};
    } catch (const SetUpRowMissing &e) {
        return e.what();
    }
}

} // namespace

// The rows a layout needs are the installation's, compared as their columns
// compare them: one missing is the layout missing, the grid-wide row among
// them; a layout the installation has none of is whole with any row read.
TEST(SetUpRows, ALayoutIsWholeOnlyWithEveryRowTheInstallationPutsOnFile)
{
    const QStringList grid = installedSetUpKeys(QStringLiteral("Xt_Grid"), {QStringLiteral("Xs_M_ReturnConsign")});
    ASSERT_GT(grid.size(), 2);
    EXPECT_EQ(grid.first(), QString()) << "the grid-wide row";
    const QStringList fields = installedSetUpKeys(QStringLiteral("Xt_text_input"), {QStringLiteral("Xs_SSGZ")});
    ASSERT_FALSE(fields.isEmpty());

    QStringList withoutOne = grid;
    withoutOne.removeAt(2);
    QStringList fieldsAsNumbers;
    for (const QString &k : fields)
        fieldsAsNumbers << QStringLiteral("0") + k; // "03" is the field 3
    const struct {
        const char *what;
        std::function<void()> require;
        std::string told;
    } cases[] = {
        {"every row", [&] { requireWholeSetUp(QStringLiteral("Xt_Grid"), QStringLiteral("Xs_M_ReturnConsign"), grid); }, ""},
        {"a code as codes compare",
         [&] { requireWholeSetUp(QStringLiteral("xt_grid"), QStringLiteral(" xs_m_returnconsign "), grid); }, ""},
        {"a column's row missing",
         [&] { requireWholeSetUp(QStringLiteral("Xt_Grid"), QStringLiteral("Xs_M_ReturnConsign"), withoutOne); },
         "no row '" + grid.at(2).toStdString() + "' of Xt_Grid for 'Xs_M_ReturnConsign'"},
        {"the grid-wide row missing",
         [&] { requireWholeSetUp(QStringLiteral("Xt_Grid"), QStringLiteral("Xs_M_ReturnConsign"), grid.mid(1)); },
         "no row '' of Xt_Grid for 'Xs_M_ReturnConsign'"},
        {"field numbers as numbers",
         [&] { requireWholeSetUp(QStringLiteral("Xt_text_input"), QStringLiteral("Xs_SSGZ"), fieldsAsNumbers); }, ""},
        {"a design as one row", [&] { requireWholeSetUp(QStringLiteral("xt_BillDesign"), QStringLiteral("1411"), {QString()}); }, ""},
        {"a design missing", [&] { requireWholeSetUp(QStringLiteral("xt_BillDesign"), QStringLiteral("1411"), QStringList{}); },
         "no row '' of xt_BillDesign for '1411'"},
        {"a layout of the operator's own",
         [&] { requireWholeSetUp(QStringLiteral("Xt_Grid"), QStringLiteral("MyOwnGrid"), {QStringLiteral("001")}); }, ""},
        {"a layout of nobody's", [&] { requireWholeSetUp(QStringLiteral("Xt_Grid"), QStringLiteral("MyOwnGrid"), QStringList{}); },
         "no rows of Xt_Grid for 'MyOwnGrid'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(judged(c.require), c.told) << c.what;
}
