/*
 * Checks the stored screen definitions for orders against the code that depends on them. Layouts
 * are loaded from the test database by their codes and compared with the column codes and
 * positions the program uses, and the save rules derived from them are tried on the store. The
 * stored lookup and check queries are then run for real, so one that names a missing table or
 * column fails here. A change to a stored layout, query or view therefore has to keep these names
 * in step.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "widgets/BillDesign.h"
#include "core/CodeLookup.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/StoredQuery.h"
#include "sales/orders/SalesOrderLayout.h"
#include "sales/orders/SalesOrderStore.h"

#include <QSet>

class DbSalesOrderLayout : public SalesOrderDbTest {
protected:
    // The loader wants a grid to work on, so a temporary one is passed and only the layout is
    // kept. A failed load is recorded under its code without ending the test, and the layout is
    // returned as the loader left it.
    ly::GridLayout grid(const QString &code)
    {
        ly::Grid g;
        ly::GridLayout layout;
        EXPECT_TRUE(ly::LoadGridFormat(conn(), ly::AccountSetParams{}, g, code, layout)) << code.toStdString();
        return layout;
    }
};

TEST_F(DbSalesOrderLayout, TheOrdersDesignNamesFieldsAndAGridWithTheBuyersColumnsInPlace)
{
    // The bill code is the starting key: the codes of the text group, the grid and the print form
    // are all read from the design it finds.
    const ly::BillDesignInfo design = ly::ReadBillDesign(conn(), ly::kSalesOrderBillCode);
    ASSERT_TRUE(design.found);
    EXPECT_EQ(design.billName, QStringLiteral("订单编制"));
    const ly::TextInputLayout fields = ly::LoadTextInput(conn(), design.textGroupCode);
    // Fields count from 0, so a highest index of 29 goes with 30 fields.
    EXPECT_EQ(fields.FieldMaxIndex, 29);
    EXPECT_EQ(fields.fields().size(), 30);

    const ly::GridLayout g = grid(design.gridCode);
    for (const QString &code : ly::salesOrderColumnCodes())
        EXPECT_TRUE(g.FindGridCol(code)) << code.toStdString();
    QStringList reply;
    // Reads by position, not by code: the range must hold exactly these seven columns in this
    // order. Moving or inserting a column in the stored grid breaks this even if all codes are
    // still present.
    for (int c = ly::kOrderReplyFirstCol; c <= ly::kOrderReplyLastCol; ++c)
        reply.append(g.col(c).Texts.ColIndex);
    EXPECT_EQ(reply, (QStringList{QStringLiteral("020"), QStringLiteral("018"), QStringLiteral("019"),
                                  QStringLiteral("024"), QStringLiteral("025"), QStringLiteral("026"),
                                  QStringLiteral("023")}));

    // The save's rules come from these layouts.
    const ly::SalesOrderSaveRules rules = ly::salesOrderSaveRules(fields, g);
    // An ASSERT, since first() needs a list that is not empty.
    ASSERT_EQ(rules.columns.size(), 27);
    EXPECT_EQ(rules.columns.first().code, QStringLiteral("001"));
    ly::SalesOrderDraft d = draft();
    d.header.CusName.clear();
    EXPECT_EQ(ly::SalesOrderStore(conn(), context()).save(d, ly::SaveMode::New, rules).message,
              QStringLiteral("客户不能为空!"));
    d = draft();
    d.lines[0].Quantity.clear();
    EXPECT_EQ(ly::SalesOrderStore(conn(), context()).save(d, ly::SaveMode::New, rules).message,
              QStringLiteral("(第 1 条单据分录)-数量不能为零!"));

    for (const QString &report : {design.printCode, QStringLiteral("Xs_O_OrderList")})
        EXPECT_TRUE(value(QStringLiteral("SELECT bbbm FROM xt_dybbcs WHERE bbbm = ?"), {report}).isValid())
            << report.toStdString();
}

// Gathers the help codes of both input groups and of the order grid, then runs the query behind
// each. Existence checks are run as they are met.
TEST_F(DbSalesOrderLayout, EveryLookupAndCheckTheOrderNamesRunsAndShowsItsColumns)
{
    saveNew(); // rows for the views
    // A set, so a help code shared by several fields or columns is tested once.
    QSet<QString> helpCodes;
    for (const QString &group : {QStringLiteral("Xs_O_OrderBill"), QStringLiteral("Xs_O_OrderQuery")}) {
        for (const ly::FieldLayout &f : ly::LoadTextInput(conn(), group).fields()) {
            if (f.opensLookup() && f.lookupKind == ly::LookupKind::CodeLookup)
                helpCodes.insert(f.helpCode);
            if (f.check == ly::ContentCheck::Exists) {
                // Only the columns of the result are checked, so C001 need not match a row in each
                // of these queries.
                const ly::BoundQuery q = ly::bindStoredQuery(conn().dialect(), {f.judgeBase, {}}, QStringLiteral("C001"),
                                                             ly::AtPlaceholder::Text);
                ly::RecordSet rs = conn().query(q.sql, q.args);
                EXPECT_TRUE(rs.hasField(f.codeColumn) && rs.hasField(f.nameColumn)) << f.caption.toStdString();
            }
        }
    }
    const ly::GridLayout order = grid(QStringLiteral("Xs_O_OrderBill"));
    for (int c = order.Settings.BeginCol; c <= order.LastCol(); ++c)
        if (order.col(c).Flags.Help_Flag && order.col(c).Specs.Help_Type == 0)
            helpCodes.insert(order.col(c).Texts.Help_Code);
    // Keeps the loop below from passing with little or nothing to check.
    EXPECT_GE(helpCodes.size(), 8);
    for (const QString &code : helpCodes) {
        SCOPED_TRACE(code.toStdString());
        const auto def = ly::LoadHelpDefinition(conn(), code);
        ASSERT_TRUE(def);
        // Bound as a prefix with an empty search text, unlike the existence checks above, which
        // bind a complete code as text.
        const ly::BoundQuery q = ly::bindStoredQuery(conn().dialect(), {def->sqlString, {}}, QString(),
                                                     ly::AtPlaceholder::Prefix);
        ly::RecordSet rs = conn().query(q.sql, q.args);
        const ly::GridLayout list = grid(def->gridCode);
        for (int c = list.Settings.BeginCol; c <= list.LastCol(); ++c)
            EXPECT_TRUE(rs.hasField(list.col(c).Texts.FieldsName)) << list.col(c).Texts.FieldsName.toStdString();
        // The fields a lookup names as its code and its name must also be columns of its own list.
        EXPECT_TRUE(list.FindGridCol(def->codeField));
        EXPECT_TRUE(list.FindGridCol(def->nameField));
    }
    // The order list's columns are columns of its view.
    ly::RecordSet view = conn().query(QStringLiteral("SELECT * FROM Xs_V_OrderBill"));
    const ly::GridLayout list = grid(QStringLiteral("Xs_O_OrderList"));
    for (int c = list.Settings.BeginCol; c <= list.LastCol(); ++c)
        EXPECT_TRUE(view.hasField(list.col(c).Texts.FieldsName)) << list.col(c).Texts.FieldsName.toStdString();
}
