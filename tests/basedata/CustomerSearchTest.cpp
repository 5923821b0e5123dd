/*
 * Search dialog states are turned into SQL conditions for the connection's dialect, run over the
 * customer and supplier views, and judged by the codes that come back. A condition carries its SQL
 * text and its arguments separately, so both must go into the same query. The customer rows and
 * contacts are loaded in SetUp, while the supplier test inserts its own rows.
 */
#include "BaseDataFixture.h"

#include "basedata/CustomerSearch.h"
#include "db/Connection.h"

using namespace ly;

class DbCustomerSearch : public BaseDataTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts below already use conn().
        BaseDataTest::SetUp();
        for (const char *p : {"001", "002"})
            conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", p}, {"PersonName", p}});
        const auto add = [&](const char *code, const char *name, const char *vendor, const char *person) {
            conn().insertRow(QStringLiteral("Gy_Customer"),
                             {{"CusCode", code}, {"CusName", name}, {"VendorCode", vendor}, {"PersonCode", person}});
        };
        // The search " ab " is trimmed and finds this row by the start of its code. XAB holds the
        // same letters only later in its code, so it must stay out.
        add("ABX1", "甲公司", "", "001");
        // The only customer of 002, so "公司" joined with that operator's own customers leaves just
        // this one.
        add("XAB", "乙公司", "", "002");
        add("C3", "XAB Ltd", "", "");
        add("C4", "丁公司", "Best ab Co", "001");
        // The name holds both LIKE wildcards as plain characters: a search for "%" or "_" must
        // find this row alone, not every customer.
        add("C5", "50%_折扣", "", "001");
        ContactFields e = contact(QStringLiteral("张三"));
        e.E_mail = QStringLiteral("zs@hq.com");
        e.tel = QStringLiteral("0755-111");
        ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("ABX1"), e);
        ContactFields t = contact(QStringLiteral("李四"));
        t.tel = QStringLiteral("0755-222");
        // The fax search "999" reaches XAB through this field, as its tel holds no 999.
        t.Model = QStringLiteral("0755-999");
        ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("XAB"), t);
        // A supplier's contact under a customer's code finds nothing.
        ContactFields s = contact(QStringLiteral("王五"));
        // Shares "hq.com" with the contact of ABX1, so C4 would turn up in the "HQ.COM" case if
        // the owner kind were ignored.
        s.E_mail = QStringLiteral("supplier@hq.com");
        ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("C4"), s);
    }
    // An empty condition gets no WHERE and lists every customer. The list comparison depends on
    // order, hence the ORDER BY and expected codes written in code order.
    QStringList listed(const QueryCondition &c)
    {
        const QString where = c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql;
        const RecordSet rs =
            conn().query(QStringLiteral("SELECT CusCode FROM Gy_V_Customer") + where + QStringLiteral(" ORDER BY CusCode"),
                         c.args);
        QStringList codes;
        for (int i = 0; i < rs.recordCount(); ++i)
            codes << rs.text(i, 0);
        return codes;
    }
};

// The dialog's states and the customers they list, with the same condition
// over the customers-with-contacts view.
TEST_F(DbCustomerSearch, DialogStatesToCustomers)
{
    struct Case {
        CustomerSearch search;
        QStringList codes;
    };
    // Fields left unset do not restrict. Conditions add up: "zs" belongs to ABX1 and "222" to XAB,
    // so together they find nobody. A salesperson code counts only while its text is filled in,
    // and is trimmed: " 001 " works, but 001 with an empty text lists all five.
    const Case cases[] = {
        {{}, {"ABX1", "C3", "C4", "C5", "XAB"}},
        // code begins with, name or English name contains, letters without regard to case
        {{.nameText = " ab "}, {"ABX1", "C3", "C4"}},
        {{.nameText = "%"}, {"C5"}},
        {{.nameText = "_"}, {"C5"}},
        {{.nameText = "公司"}, {"ABX1", "C4", "XAB"}},
        {{.email = "HQ.COM"}, {"ABX1"}},
        {{.tel = "0755"}, {"ABX1", "XAB"}},
        {{.email = "zs", .tel = "222"}, {}},
        {{.fax = "999"}, {"XAB"}},
        {{.salespersonText = "张丽", .salespersonCode = "001"}, {"ABX1", "C4", "C5"}},
        {{.salespersonText = "", .salespersonCode = "001"}, {"ABX1", "C3", "C4", "C5", "XAB"}},
        {{.nameText = "公司", .salespersonText = "张丽", .salespersonCode = " 001 "}, {"ABX1", "C4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.nameText.toStdString() + "|" + c.search.email.toStdString() + "|" +
                     c.search.tel.toStdString() + "|" + c.search.salespersonCode.toStdString());
        EXPECT_EQ(listed(customerSearchCondition(c.search, conn().dialect())), c.codes);
    }
    // The platform also runs it on the view of customers with their contacts.
    const QueryCondition byMail = customerSearchCondition({.email = "zs@"}, conn().dialect());
    // DISTINCT makes the record count one of customers, however many rows the view gives for each.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT DISTINCT CusCode FROM Gy_V_Customer_lin WHERE ") + byMail.sql, byMail.args)
                  .recordCount(),
              1);
    // An operator's own customers, and those without a salesperson.
    EXPECT_EQ(listed(andConditions(customerSearchCondition({.nameText = "公司"}, conn().dialect()),
                                    ownCustomersCondition(QStringLiteral("002")))),
              QStringList{"XAB"});
    EXPECT_EQ(listed(publicCustomersCondition()), QStringList{"C3"});
}

class DbSupplierSearch : public BaseDataTest {};

TEST_F(DbSupplierSearch, DialogStatesToSuppliers)
{
    const auto add = [&](const char *code, const char *name, const char *payment, int isrz, int eval, const char *sort) {
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{"SupplierCode", code}, {"SupplierName", name},
                                                         {"payment", payment}, {"isrz", isrz}, {"evalflag", eval},
                                                         {"areacode", sort}});
    };
    // Payments of 50, 100 and 150 put rows exactly on the bounds: 50 to 100 must keep both S1 and
    // S2, so both ends are inclusive.
    add("S1", "深圳电子", "50", 1, 0, "");
    add("S2", "上海电子厂", "100", 0, 1, "");
    add("S3", "北京五金", "150", 1, 1, "");
    struct Case {
        SupplierSearch search;
        QStringList codes;
    };
    // For certified, 1 selects isrz 1 and 2 selects isrz 0; left unset, it does not filter. An
    // area code set to a null string is not the same as one left unset: it finds nothing, even
    // though all three rows were added with an empty area code.
    const Case cases[] = {
        {{}, {"S1", "S2", "S3"}},
        {{.nameText = "电子"}, {"S1", "S2"}},
        {{.paymentFrom = Decimal(50), .paymentTo = Decimal(100)}, {"S1", "S2"}},
        {{.paymentFrom = Decimal(100)}, {"S2", "S3"}}, // no upper bound
        {{.paymentTo = Decimal(60)}, {"S1"}},
        {{.certified = 1}, {"S1", "S3"}},
        {{.certified = 2, .evaluated = 1}, {"S2"}},
        {{.areaCode = QString()}, {}}, // a name shown without its code
    };
    for (const Case &c : cases) {
        const QueryCondition q = supplierSearchCondition(c.search, conn().dialect());
        const QString where = q.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.sql;
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT SupplierCode FROM Gy_V_Supplier") + where + QStringLiteral(" ORDER BY SupplierCode"),
            q.args);
        QStringList codes;
        for (int i = 0; i < rs.recordCount(); ++i)
            codes << rs.text(i, 0);
        // A mismatch prints the generated SQL, which tells the cases apart, and the loop goes on
        // to the next one.
        EXPECT_EQ(codes, c.codes) << q.sql.toStdString();
    }
}
