#include "app/FailingStatement.h"
#include "app/SetUpFailures.h"
#include "app/WindowSetUpCases.h"

#include "print/PageSetupWindow.h"
#include "sales/invoices/InvoiceKind.h"
#include "sales/invoices/InvoicePickerDialog.h"
#include "settlement/Balance_KF_HandBalance.h"
#include "templates/ChartWindows.h"
#include "widgets/AccountItemLookup.h"
#include "widgets/CodeLookupWindow.h"
#include "widgets/Grid.h"
#include "widgets/GridColumnDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ly;

namespace {

// The dialogs windows make for an opening of their own (no kind of the
// registry), each as its window makes it, by name.
struct MadeDialog {
    const char *name;
    std::function<QDialog *()> make;
};

const std::vector<MadeDialog> &madeDialogs()
{
    static const std::vector<MadeDialog> dialogs{
        // The hand settlement's filter and its two pickers.
        {"Balance_KF_Query", [] { return new QueryDialog(handBalanceQueryDesign()); }},
        {"Balance_KF_Invoice", [] { return new TickPicker(invoicePickerDesign()); }},
        {"Balance_KF_InOut", [] { return new TickPicker(receiptPickerDesign()); }},
        // The invoices' line picker.
        {"Xs_I_ChoiceConsign", [] { return new Xs_I_ChoiceConsign(ordinaryInvoice()); }},
        // The column choice of a grid's format toolbar.
        {"XT_BgxsxmszFrm", [] { return new XT_BgxsxmszFrm(QStringLiteral("Xs_M_ReturnConsign")); }},
        // The chart's item chooser over a result grid.
        {"XT_TxItem",
         [] {
             auto *d = new XT_TxItem;
             auto *grid = new Grid(d);
             grid->hide();
             grid->setCols(3);
             grid->setRows(3);
             d->Grid = grid;
             d->ChartCode = QStringLiteral("T1");
             return d;
         }},
        // A page setup made on demand (the hand settlement's 设置).
        {"DY_Dyymsz", [] { return new DY_Dyymsz(QStringLiteral("KF_HandBalance")); }},
    };
    return dialogs;
}

std::vector<std::string> dialogNames()
{
    std::vector<std::string> names;
    for (const MadeDialog &d : madeDialogs())
        names.push_back(d.name);
    return names;
}

class DbDialogSetUp : public WindowSetUpTest, public ::testing::WithParamInterface<std::string> {
protected:
    WindowOpening opening()
    {
        const MadeDialog *made = nullptr;
        for (const MadeDialog &d : madeDialogs())
            if (GetParam() == d.name)
                made = &d;
        WindowOpening o;
        o.name = QString::fromLatin1(made->name);
        o.make = [made] { return made->make(); };
        o.show = [](QWidget *w) { w->show(); };
        // The window that made it deletes it once it is closed.
        o.closed = [](QWidget *w) { delete w; };
        return o;
    }
};

} // namespace

// Every dialog a window makes, each statement of its set-up failed and each
// set-up row it reads deleted in turn, as the kinds above.
TEST_P(DbDialogSetUp, OpensWholeOrBlank)
{
    eachSetUpFailure(opening());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DbDialogSetUp, ::testing::ValuesIn(dialogNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

namespace {

class DbLookupSetUp : public WindowSetUpTest {};

// The lookups a field or a cell opens, each loaded as it opens them: shown
// only when it loaded.
const std::vector<std::pair<const char *, std::function<bool()>>> &lookups()
{
    static const std::vector<std::pair<const char *, std::function<bool()>>> all{
        {"XT_TybmczFrm",
         [] {
             XT_TybmczFrm lookup(LookupRequest{QStringLiteral("Gy_UnitSet"), QString(), {}}, QStringLiteral("001"));
             return lookup.load();
         }},
        {"XT_ItemHelp",
         [] {
             XT_ItemHelp lookup(QStringLiteral("1"), QString());
             return lookup.load();
         }},
    };
    return all;
}

} // namespace

// The lookups take their own step: their definition and grid layout, each
// statement failed and each row missing in turn, leave them unshown with
// their own words, and they load again once the row is back.
TEST_F(DbLookupSetUp, EachReadAndRowOfTheLookupsInTurn)
{
    const QString unloaded = QStringLiteral("此字段编码参照调入时出现错误!");
    for (const auto &[name, loads] : lookups()) {
        SCOPED_TRACE(name);
        // Traced as every later opening sends them, what the process keeps warm.
        ASSERT_TRUE(loads());
        QVector<TracedStatement> sent;
        station().setStatementTrace([&](const TracedStatement &t) { sent << t; });
        ASSERT_TRUE(loads());
        station().setStatementTrace({});
        const QVector<SetUpRowRead> rows = setUpRowsRead(sent);
        ASSERT_GT(rows.size(), 1) << "its grid layout";

        FailingStatement failing(isPostgres(), [this] { return openSecond(); });
        for (int n = 1; n <= sent.size(); ++n) {
            SCOPED_TRACE(sent.at(n - 1).sql.toStdString());
            failing.arm(station(), n);
            const qsizetype told = ui_->texts().size();
            EXPECT_FALSE(loads());
            EXPECT_TRUE(failing.fired());
            EXPECT_EQ(ui_->texts().mid(told), QStringList{unloaded});
            EXPECT_TRUE(loads());
        }
        for (const SetUpRowRead &row : rows) {
            SCOPED_TRACE(row.name());
            ASSERT_EQ(owner().execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(row.table, row.condition()),
                                      row.conditionValues()),
                      1);
            const qsizetype told = ui_->texts().size();
            EXPECT_FALSE(loads());
            EXPECT_EQ(ui_->texts().mid(told), QStringList{unloaded});
            owner().insertRow(row.table, row.row);
            EXPECT_TRUE(loads());
        }
    }
}
