#include "support/DbTest.h"

#include "basedata/CustomerSearch.h"
#include "db/RecordSet.h"
#include "sales/platform/CustomerEvents.h"
#include "sales/platform/CustomerPlatform.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Three customers whose codes a LIKE would mix up (K_1, KX1 and AK_1, which
// ends in K_1), each with a contact, an event, quotation lines around the
// week and an order; two materials (M_1 and MX1) with supplier quotes of
// today and yesterday and virtual stock. Operators: S1 and S2 of the sales
// department, B1 a buyer, BOSS management; NOSTAFF has an operator row but
// no staff row.
class DbCustomerPlatform : public DbTest {
protected:
    const QDate today{2026, 3, 9};

    void SetUp() override
    {
        DbTest::SetUp();
        row("Gy_Department", {{"DeptCode", "1"}, {"DeptName", u("销售部")}});
        row("Gy_Department", {{"DeptCode", "2"}, {"DeptName", u("采购部")}});
        for (const auto &[code, dept, explain] : {std::tuple{"S1", "1", ""}, std::tuple{"S2", "1", ""},
                                                  std::tuple{"B1", "2", ""}, std::tuple{"BOSS", "1", " 管理层 "}}) {
            row("Gy_Person", {{"PersonCode", code}, {"PersonName", code}, {"DeptCode", dept}});
            owner().insertRow("Gy_Czygl", {{"czybm", code}, {"czymc", code}, {"Explain", u(explain)}});
        }
        owner().insertRow("Gy_Czygl", {{"czybm", "NOSTAFF"}, {"czymc", "NOSTAFF"}});
        for (const auto &[code, name, person] :
             {std::tuple{"K_1", "甲电子", "S1"}, std::tuple{"KX1", "乙科技", "S1"}, std::tuple{"AK_1", "丙贸易", "S2"},
              std::tuple{"P1", "丁公司", ""}}) {
            row("Gy_Customer", {{"CusCode", code}, {"CusName", u(name)}, {"PersonCode", person}, {"stopflag", 0},
                                {"POdingdan", QString::fromLatin1(code) == "KX1" ? 1 : 0}});
        }
        for (const char *m : {"M_1", "MX1"})
            row("gy_material", {{"MNumber", m}, {"MName", QString::fromLatin1(m) + "-N"}});

        long long quotation = 100, event = 1000, order = 500, contact = 1000;
        for (const char *cus : {"K_1", "KX1", "AK_1"}) {
            row("Gy_linkman", {{"ID", contact++}, {"mokuai", 1}, {"mkcode", "Gy_Customer"}, {"linkmanCode", cus},
                               {"linkmanName1", u("张三")}, {"linkmanName", u("张三")},
                               {"E_mail", QString::fromLatin1(cus) + "@x.cn"}});
            row("Xs_Sjgz", {{"ShiJianId", event++}, {"SJ_Date", today.addDays(-1)}, {"CusCode", cus},
                            {"ShiJianNeiRong", u("拜访")}});
            // Lines dated today, 6 days ago, 7 days ago and tomorrow.
            for (int days : {0, -6, -7, 1}) {
                const long long id = quotation++;
                row("XS_QuotationMain", {{"QuotationMainId", id}, {"QuotationCode", QStringLiteral("Q%1").arg(id)},
                                         {"QuotationDate", today.addDays(days)}, {"CusCode", cus}});
                row("XS_QuotationSub", {{"QuotationMainId", id}, {"QuotationSubId", 1}, {"WareCode", "M_1"},
                                        {"Quantity", 10}, {"PrepareDate", QDate(1900, 1, 1)}});
            }
            row("XS_OrderBillMain",
                {{"OrderBillMainId", order}, {"OrderCode", QStringLiteral("D%1").arg(order)}, {"OrderDate", today},
                 {"CusCode", cus}});
            row("XS_OrderBillSub", {{"OrderBillMainId", order}, {"OrderBillSubId", 1}, {"WareCode", "M_1"}});
            ++order;
        }
        row("Gy_Supplier", {{"SupplierCode", "G1"}, {"SupplierName", u("华强供应")}});
        long long ask = 900;
        for (const char *m : {"M_1", "MX1"})
            for (int days : {0, -1, 1}) {
                row("Cg_AskPriceMain", {{"AskPriceMainID", ask}, {"AskPriceNum", QStringLiteral("A%1").arg(ask)},
                                        {"AskPriceDate", today.addDays(days)}, {"SupplierCode", "G1"},
                                        {"lianxiren", u("周经理")}});
                row("Cg_AskPriceSub", {{"AskPriceMainID", ask}, {"AskPriceSubID", 1}, {"MNumber", m}});
                ++ask;
            }
        row("Kf_Xnikucun", {{"ID", 1}, {"Mname", "M_1-N"}, {"endquan", 5}, {"gengxinDate", QDateTime(today, QTime(14, 30))}});
        row("Kf_Xnikucun", {{"ID", 2}, {"Mname", "MX1-N"}, {"endquan", 6.5}, {"gengxinDate", today.startOfDay()}});
    }

    void row(const char *table, const QVariantMap &values) { conn().insertRow(QString::fromLatin1(table), values); }

    CustomerPlatformQueries queriesFor(const char *op)
    {
        return CustomerPlatformQueries(conn(), CustomerPlatformOperator::read(conn(), QString::fromLatin1(op), {}), today);
    }
    long long count(const QString &sql, const QVariantList &args = {})
    {
        return conn().scalar(sql, args).toLongLong();
    }
};

// Every customer pane matches its key exactly: K_1 never lists KX1 (which
// K_1 matches as a pattern) nor AK_1 (which ends in it); an empty key
// empties the panes instead of listing everybody. The quotation panes keep
// today and the six days before apart and leave a week ago and tomorrow out.
TEST_F(DbCustomerPlatform, CustomerPanesMatchTheKeyExactly)
{
    auto q = queriesFor("S1");
    const struct {
        const char *key;
        int rows; // in every customer pane (contacts, events, today, earlier, orders)
    } cases[] = {{"K_1", 1}, {" KX1 ", 1}, {"AK_1", 1}, {"", 0}, {"K%", 0}, {"ZZZ", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        const PaneRows contacts = q.contacts(key), events = q.events(key), orders = q.orders(key);
        const CustomerQuotationRows quotes = q.customerQuotations(key);
        EXPECT_EQ(contacts.size(), c.rows);
        EXPECT_EQ(events.size(), c.rows);
        EXPECT_EQ(orders.size(), c.rows);
        EXPECT_EQ(quotes.today.size(), c.rows);
        EXPECT_EQ(quotes.earlier.size(), c.rows);
        if (c.rows == 0)
            continue;
        EXPECT_EQ(contacts.cell(0, "010"), key.trimmed() + "@x.cn");
        EXPECT_EQ(contacts.cell(0, "002"), u("张三"));
        EXPECT_NE(contacts.rows[0].id, 0);
        EXPECT_EQ(events.cell(0, "001"), "2026-03-08");
        EXPECT_EQ(events.cell(0, "007"), u("拜访"));
        EXPECT_EQ(events.rows[0].id, events.cell(0, "").toLongLong());
        EXPECT_EQ(quotes.today.cell(0, "001"), "2026-03-09");
        EXPECT_EQ(quotes.earlier.cell(0, "001"), "2026-03-03");
        EXPECT_EQ(quotes.today.cell(0, "013"), ""); // 1900: no date
        EXPECT_EQ(quotes.today.cell(0, "031"), "M_1");
        EXPECT_EQ(quotes.today.cell(0, "008"), "10");
        EXPECT_EQ(orders.cell(0, "009"), "2026-03-09");
        EXPECT_EQ(orders.cell(0, "002"), "M_1-N");
    }
}

// The material panes: quotes of today and of earlier days apart (a quote
// dated tomorrow in neither), the virtual stock by material name; an empty
// key lists nothing.
TEST_F(DbCustomerPlatform, MaterialPanesMatchTheKeyExactly)
{
    auto q = queriesFor("BOSS");
    for (const char *key : {"M_1", "MX1", "", "M%"}) {
        SCOPED_TRACE(key);
        const bool known = QString::fromLatin1(key).startsWith(u'M') && !QString::fromLatin1(key).contains(u'%');
        const SupplierQuoteRows quotes = q.supplierQuotes(QString::fromLatin1(key));
        EXPECT_EQ(quotes.today.size(), known ? 1 : 0);
        EXPECT_EQ(quotes.earlier.size(), known ? 1 : 0);
        const PaneRows stock = q.virtualStock(known ? QString::fromLatin1(key) + "-N" : QString::fromLatin1(key));
        EXPECT_EQ(stock.size(), known ? 1 : 0);
        if (!known)
            continue;
        EXPECT_EQ(quotes.today.cell(0, "004"), "2026-03-09");
        EXPECT_EQ(quotes.earlier.cell(0, "004"), "2026-03-08");
        EXPECT_EQ(quotes.today.cell(0, "006"), QString::fromLatin1(key) + "-N");
        EXPECT_EQ(stock.cell(0, "001"), QString::fromLatin1(key) + "-N");
        // The time of day only when it is not midnight; numbers as plain decimals.
        const bool first = QString::fromLatin1(key) == "M_1";
        EXPECT_EQ(stock.cell(0, "011"), first ? "2026-03-09 14:30:00" : "2026-03-09");
        EXPECT_EQ(stock.cell(0, "008"), first ? "5" : "6.5");
    }
}

// The supplier and its contact by role, the rest of the quote always shown.
TEST_F(DbCustomerPlatform, SupplierMaskingByRole)
{
    const struct {
        const char *op;
        const char *supplier;
        const char *contact;
    } cases[] = {{"BOSS", "华强供应", "周经理"}, {"B1", "华强供应", "周经理"}, {"S1", "***", "***"}, {"NOSTAFF", "***", "***"},
                 {"GHOST", "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        const PaneRows today = queriesFor(c.op).supplierQuotes(QStringLiteral("M_1")).today;
        ASSERT_EQ(today.size(), 1);
        EXPECT_EQ(today.cell(0, "001"), u(c.supplier));
        EXPECT_EQ(today.cell(0, "002"), u(c.contact));
        EXPECT_EQ(today.cell(0, "006"), "M_1-N");
    }
}

// Own customers (all of them for management), public customers, and a
// search whose typed "_" matches only itself; refresh and search clear the
// own mark.
TEST_F(DbCustomerPlatform, CustomerListsAndSearch)
{
    auto q = queriesFor("S1");
    auto codes = [&](const CustomerListState &s) {
        QStringList out;
        const PaneRows rows = q.customers(s);
        for (int i = 0; i < rows.size(); ++i)
            out << rows.cell(i, "001");
        return out;
    };
    CustomerListState list;
    list.showOwn(QStringLiteral("S1"), false);
    EXPECT_TRUE(list.ownCustomers());
    EXPECT_EQ(codes(list), (QStringList{"K_1", "KX1"}));
    const PaneRows own = q.customers(list);
    EXPECT_EQ(own.cell(0, "022"), u("活动"));
    EXPECT_EQ(own.cell(1, "022"), u("交易"));
    EXPECT_EQ(own.cell(0, "014"), "False");
    EXPECT_EQ(own.rows[1].customerCode, "KX1");
    list.refresh();
    EXPECT_FALSE(list.ownCustomers());
    EXPECT_EQ(codes(list), (QStringList{"K_1", "KX1"}));

    list.showOwn(QStringLiteral("BOSS"), true);
    EXPECT_EQ(codes(list), (QStringList{"AK_1", "K_1", "KX1", "P1"}));
    list.showPublic();
    EXPECT_EQ(codes(list), QStringList{"P1"});

    CustomerSearch search;
    search.nameText = QStringLiteral("K_");
    list.searchClosed(&search, conn().dialect());
    EXPECT_EQ(codes(list), QStringList{"K_1"});
    search = {};
    search.email = QStringLiteral("KX1@");
    list.searchClosed(&search, conn().dialect());
    EXPECT_EQ(codes(list), QStringList{"KX1"});
    list.showOwn(QStringLiteral("S1"), false);
    list.searchClosed(nullptr, conn().dialect()); // cancelled: the list stays, the mark goes
    EXPECT_FALSE(list.ownCustomers());
    EXPECT_EQ(codes(list), (QStringList{"K_1", "KX1"}));
}

// Edit and delete re-check the owner in their statements; take-over only of
// a customer without a salesperson, the second workstation told; a customer
// gone meanwhile is told; one that documents or events name stays.
TEST_F(DbCustomerPlatform, MaintenanceRacesOnTwoWorkstations)
{
    auto other = openSecond();
    CustomerMaintenance s1(conn(), QStringLiteral("S1"));
    CustomerMaintenance s2(*other, QStringLiteral("S2"));

    EXPECT_EQ(s1.mayEdit(QStringLiteral("K_1"), false).message, CustomerPlatformText::OnlyOwnEdit);
    EXPECT_TRUE(s1.mayEdit(QStringLiteral("K_1"), true));
    EXPECT_EQ(s1.mayEdit(QStringLiteral("AK_1"), true).message, CustomerPlatformText::OnlyOwnEdit);
    EXPECT_TRUE(CustomerMaintenance(conn(), QStringLiteral("BOSS")).mayEdit(QStringLiteral("AK_1"), false));
    EXPECT_EQ(s1.mayDelete(false).message, CustomerPlatformText::OnlyOwnDelete);

    // Take-over: the first wins, the second is told, management may take any.
    EXPECT_TRUE(s2.takeOver(QStringLiteral("P1")));
    const PlatformOutcome late = s1.takeOver(QStringLiteral("P1"));
    EXPECT_EQ(late.kind, PlatformOutcome::Refused);
    EXPECT_EQ(late.message, CustomerPlatformText::HasSalesperson);
    EXPECT_TRUE(s2.takeOver(QStringLiteral("P1"))); // already his
    EXPECT_TRUE(CustomerMaintenance(conn(), QStringLiteral("BOSS")).takeOver(QStringLiteral("P1")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_Customer WHERE PersonCode = 'BOSS'"), 1);
    row("Gy_Customer", {{"CusCode", "P2"}, {"CusName", u("戊公司")}});
    EXPECT_EQ(CustomerMaintenance(conn(), QStringLiteral("NOSTAFF")).takeOver(QStringLiteral("P2")).message,
              CustomerPlatformText::NotSalesperson);
    EXPECT_EQ(s1.takeOver(QStringLiteral("NONE")).message, CustomerPlatformText::CustomerGone);

    // K_1 handed to S2 on the other workstation: S1's edit and delete from
    // his stale own list are refused and nothing is deleted.
    other->execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = 'S2' WHERE CusCode = 'K_1'"));
    EXPECT_EQ(s1.mayEdit(QStringLiteral("K_1"), true).message, CustomerPlatformText::OnlyOwnEdit);
    const PlatformOutcome notHis = s1.remove(QStringLiteral("K_1"), true);
    EXPECT_EQ(notHis.kind, PlatformOutcome::Refused);
    EXPECT_EQ(notHis.message, CustomerPlatformText::OnlyOwnDelete);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_Customer WHERE CusCode = 'K_1'"), 1);

    // KX1 is named by its quotations, orders and events: in use, nothing lost.
    const PlatformOutcome inUse = s1.remove(QStringLiteral("KX1"), true);
    EXPECT_EQ(inUse.kind, PlatformOutcome::Failed);
    EXPECT_EQ(inUse.message, CustomerPlatformText::CustomerInUse);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_linkman WHERE linkmanCode = 'KX1'"), 1);

    // A customer without documents goes with its contacts; a second delete
    // on the other workstation finds it gone.
    row("Gy_Customer", {{"CusCode", "N1"}, {"CusName", u("新客户")}, {"PersonCode", "S2"}});
    row("Gy_linkman", {{"ID", 77}, {"mokuai", 1}, {"linkmanCode", "N1"}, {"linkmanName1", "A"}, {"linkmanName", "A"}});
    EXPECT_TRUE(s2.remove(QStringLiteral("N1"), true));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Gy_linkman WHERE linkmanCode = 'N1'"), 0);
    const PlatformOutcome again = CustomerMaintenance(conn(), QStringLiteral("BOSS")).remove(QStringLiteral("N1"), false);
    EXPECT_EQ(again.kind, PlatformOutcome::Gone);
    EXPECT_EQ(again.message, CustomerPlatformText::CustomerGone);
    EXPECT_EQ(s1.mayEdit(QStringLiteral("N1"), true).message, CustomerPlatformText::CustomerGone);
}

// A contact is deleted by its row key and only as a contact of that
// customer: its namesake of another customer stays; the second workstation
// finds it gone. The popup check reads the customer row afresh.
TEST_F(DbCustomerPlatform, ContactDeleteByRowKey)
{
    auto q = queriesFor("S1");
    const long long id = q.contacts(QStringLiteral("K_1")).rows.at(0).id;
    EXPECT_EQ(deleteCustomerContact(conn(), QStringLiteral("KX1"), id).kind, PlatformOutcome::Gone);
    const PlatformOutcome ok = deleteCustomerContact(conn(), QStringLiteral("K_1"), id);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ok.message, CustomerPlatformText::ContactDeleted);
    EXPECT_TRUE(q.contacts(QStringLiteral("K_1")).isEmpty());
    EXPECT_EQ(q.contacts(QStringLiteral("KX1")).size(), 1);
    auto other = openSecond();
    EXPECT_EQ(deleteCustomerContact(*other, QStringLiteral("K_1"), id).message, CustomerPlatformText::ContactGone);

    const auto current = readCurrentCustomer(conn(), QStringLiteral(" K_1 "));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->name, u("甲电子"));
    EXPECT_EQ(current->personCode, "S1");
    EXPECT_FALSE(readCurrentCustomer(conn(), QString()));
    other->execute(QStringLiteral("DELETE FROM Gy_linkman WHERE linkmanCode = 'P1'"));
    other->execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = 'P1'"));
    EXPECT_FALSE(readCurrentCustomer(conn(), QStringLiteral("P1")));
}

// The quotation delete: an unaudited quotation goes with its lines; one
// audited on the other workstation after the window's check stays; one
// removed there first is gone without a failure.
TEST_F(DbCustomerPlatform, QuotationDeleteRaces)
{
    auto other = openSecond();
    row("XS_QuotationSub", {{"QuotationMainId", 100}, {"QuotationSubId", 2}, {"WareCode", "MX1"}});
    ASSERT_TRUE(PlatformQuotations::mayDelete(conn(), 100, QStringLiteral("BOSS")));
    EXPECT_TRUE(PlatformQuotations::remove(conn(), 100, QStringLiteral("BOSS")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM XS_QuotationSub WHERE QuotationMainId = 100"), 0);
    EXPECT_EQ(PlatformQuotations::mayOpen(conn(), 100).message, CustomerPlatformText::QuotationGone);

    ASSERT_TRUE(PlatformQuotations::mayDelete(conn(), 101, QStringLiteral("BOSS")));
    other->execute(QStringLiteral("UPDATE XS_QuotationMain SET Checker = 'BOSS' WHERE QuotationMainId = 101"));
    const PlatformOutcome audited = PlatformQuotations::remove(conn(), 101, QStringLiteral("BOSS"));
    EXPECT_EQ(audited.kind, PlatformOutcome::Refused);
    EXPECT_EQ(audited.message, CustomerPlatformText::QuotationAudited);
    EXPECT_EQ(PlatformQuotations::mayDelete(conn(), 101, QStringLiteral("BOSS")).message, CustomerPlatformText::QuotationAudited);
    EXPECT_EQ(count("SELECT COUNT(*) FROM XS_QuotationSub WHERE QuotationMainId = 101"), 1);

    EXPECT_TRUE(PlatformQuotations::remove(*other, 102, QStringLiteral("BOSS")));
    EXPECT_EQ(PlatformQuotations::remove(conn(), 102, QStringLiteral("BOSS")).kind, PlatformOutcome::Gone);
}

// Events: management only for change and delete, that refusal first; the
// delete by customer and 64-bit id; a change or delete of an event removed
// on the other workstation is told.
TEST_F(DbCustomerPlatform, EventRulesAndRaces)
{
    EXPECT_EQ(EventsPaneRules::newRefusal(QStringLiteral(" ")), CustomerPlatformText::ChooseCustomer);
    EXPECT_FALSE(EventsPaneRules::newRefusal(QStringLiteral("K_1")).has_value());
    EXPECT_EQ(EventsPaneRules::changeRefusal(conn(), QStringLiteral("S1"), 0), CustomerPlatformText::NotManager);
    EXPECT_EQ(EventsPaneRules::changeRefusal(conn(), QStringLiteral("GHOST"), 1), CustomerPlatformText::NotManager);
    EXPECT_EQ(EventsPaneRules::changeRefusal(conn(), QStringLiteral("BOSS"), 0), CustomerPlatformText::ChooseEvent);
    EXPECT_FALSE(EventsPaneRules::changeRefusal(conn(), QStringLiteral("BOSS"), 1).has_value());
    EXPECT_EQ(EventsPaneRules::viewRefusal(0), CustomerPlatformText::ChooseEvent);

    const long long big = 5'000'000'001LL;
    row("Xs_Sjgz", {{"ShiJianId", big}, {"SJ_Date", today}, {"CusCode", "K_1"}, {"ShiJianNeiRong", u("来电")}});
    auto q = queriesFor("BOSS");
    const PaneRows events = q.events(QStringLiteral("K_1"));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.rows[0].id, big); // newest first
    EXPECT_EQ(events.cell(0, ""), "5000000001");

    // Another customer's code deletes nothing.
    EXPECT_EQ(EventsPaneRules::remove(conn(), QStringLiteral("KX1"), big).kind, PlatformOutcome::Gone);
    auto other = openSecond();
    EXPECT_TRUE(EventsPaneRules::remove(*other, QStringLiteral("K_1"), big));
    const PlatformOutcome vanished = EventsPaneRules::remove(conn(), QStringLiteral("K_1"), big);
    EXPECT_EQ(vanished.kind, PlatformOutcome::Gone);
    EXPECT_EQ(vanished.message, CustomerEventText::Vanished);

    // The entry's add and change beside it: a change of an event deleted
    // meanwhile writes nothing.
    CustomerEventEntry entry;
    entry.dateText = QStringLiteral("2026-03-09");
    entry.customerCode = QStringLiteral("K_1");
    entry.content = QStringLiteral("报价");
    const CustomerEventOutcome added = CustomerEventStore::add(conn(), entry);
    ASSERT_TRUE(added) << added.message.toStdString();
    EXPECT_EQ(q.events(QStringLiteral("K_1")).size(), 2);
    EXPECT_TRUE(EventsPaneRules::remove(*other, QStringLiteral("K_1"), added.id));
    EXPECT_EQ(CustomerEventStore::change(conn(), added.id, QStringLiteral("K_1"), entry).kind,
              CustomerEventOutcome::Vanished);
}

// A line click gives the line's customer and material and marks the lines
// of that quotation and material seen by the operator's side, once.
TEST_F(DbCustomerPlatform, QuotationLineChoiceMarksItsSide)
{
    row("XS_QuotationSub", {{"QuotationMainId", 100}, {"QuotationSubId", 2}, {"WareCode", "M_1"}});
    row("XS_QuotationSub", {{"QuotationMainId", 100}, {"QuotationSubId", 3}, {"WareCode", "MX1"}});
    auto q = queriesFor("S1");
    const PaneRows lines = q.quotationLines(QueryCondition{QStringLiteral("a.QuotationMainId = ?"), {100}});
    ASSERT_EQ(lines.size(), 3);
    const PaneRow &line = lines.rows[0];
    EXPECT_EQ(line.id, 100);
    EXPECT_EQ(lines.cell(0, "022"), "M_1");
    const QuotationLineChoice choice = chooseQuotationLine(conn(), line, QStringLiteral("1"));
    EXPECT_EQ(choice.customerCode, "K_1");
    EXPECT_EQ(choice.materialCode, "M_1");
    EXPECT_EQ(choice.materialName, "M_1-N");
    EXPECT_EQ(choice.marked, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM XS_QuotationSub WHERE xs_ck = 1"), 2);
    EXPECT_EQ(chooseQuotationLine(conn(), line, QStringLiteral("1")).marked, 0);
    EXPECT_EQ(chooseQuotationLine(conn(), line, QString()).marked, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM XS_QuotationSub WHERE cg_ck = 1 AND WareCode = 'M_1'"), 2);

    EXPECT_TRUE(q.quotationLines(std::nullopt).isEmpty());
    EXPECT_EQ(q.quotationLines(QueryCondition{}).size(), 14);
    EXPECT_EQ(q.quotationLines(CustomerPlatformQueries::openingQuotationCondition(today)).size(), 11);
}

TEST(CustomerPlatformCondition, OpeningQuotationMonth)
{
    const struct {
        QDate today, from;
    } cases[] = {{{2026, 3, 31}, {2026, 2, 28}}, {{2024, 3, 31}, {2024, 2, 29}}, {{2026, 1, 15}, {2025, 12, 15}}};
    for (const auto &c : cases) {
        const QueryCondition cond = CustomerPlatformQueries::openingQuotationCondition(c.today);
        EXPECT_EQ(cond.args.value(0).toDate(), c.from);
        EXPECT_EQ(cond.args.value(1).toDate(), c.today);
    }
}
