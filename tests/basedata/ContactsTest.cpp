/*
 * Checks the contact rules below the window: first the entry check alone, without a database, then
 * ContactBook's add, find, change and remove on real rows, the two views that join owners and
 * contacts, and two connections adding the same name. ContactBook reports refusals, duplicates and
 * vanished contacts as outcomes, and remove gives the number of contacts deleted, so the tests
 * compare return values and then look at the table where the stored form matters.
 */
#include "BaseDataFixture.h"

#include "db/Connection.h"

using namespace ly;

// The editor's rules in their order, each stopping the save.
TEST(ContactRules, EntryChecksInOrder)
{
    struct Case {
        const char *name1;
        const char *name2;
        const char *sex;
        const char *birthday;
        ContactProblem problem;
    };
    // One filled name part is enough, as in the second row. The fourth row has a bad birthday, no
    // name and a bad sex at once and must still give Birthday, which fixes that check as the
    // first. Blanks count differently by field: a name of blanks is empty, while " 男" with its
    // leading blank is no valid sex.
    const Case cases[] = {
        {"张三", "", "男", "", ContactProblem::None},
        {"", "三", "女", "1980/5/1", ContactProblem::None},      // slashes read as a date
        {"张三", "", "未知", "1980-02-30", ContactProblem::Birthday},
        {"", "", "坏", "1980-02-30", ContactProblem::Birthday},  // the birthday is checked first
        {"   ", "", "男", "", ContactProblem::NoName},            // a name of blanks is empty
        {"", "", "男", "", ContactProblem::NoName},
        {"张三", "", " 男", "", ContactProblem::Sex},
        {"张三", "", "male", "", ContactProblem::Sex},
    };
    for (const Case &c : cases) {
        // Names the failing row in the output, since the rows share one EXPECT line.
        SCOPED_TRACE(std::string(c.name1) + "|" + c.sex + "|" + c.birthday);
        ContactFields f;
        f.linkmanName1 = QString::fromUtf8(c.name1);
        f.linkmanName2 = QString::fromUtf8(c.name2);
        f.xingbie = QString::fromUtf8(c.sex);
        f.shengri = QString::fromUtf8(c.birthday);
        EXPECT_EQ(checkContactEntry(f), c.problem);
    }
    EXPECT_EQ(contactProblemMessage(ContactProblem::Birthday), QStringLiteral("生日必须是日期格式,YYYY-MM-DD"));
    EXPECT_EQ(contactProblemMessage(ContactProblem::NoName), QStringLiteral("联系人姓名不能为空!"));
    EXPECT_EQ(contactProblemMessage(ContactProblem::Sex), QStringLiteral("性别输入有误!"));
}

class DbContacts : public BaseDataTest {};

// Names are stored trimmed and joined; the joined name is unique per owner
// code whatever the owner kind, so 张+三 meets 张三, and a supplier sharing a
// customer's code shares its names.
TEST_F(DbContacts, NamesPerOwnerCode)
{
    addCustomerRow(QStringLiteral("K1"), QStringLiteral("甲公司"));
    ContactFields z = contact(QStringLiteral(" 张三 "));
    z.shengri = QStringLiteral("1980/5/1");
    z.beizhu = QStringLiteral(" 备注 ");
    // The blanks around the owner code are dropped as well: the contact is found below under plain
    // K1.
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral(" K1 "), z), ContactBook::Outcome::Saved);

    const QVector<Contact> list = ContactBook::contactsOf(conn(), OwnerKind::Customer, QStringLiteral("K1"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].linkmanCode, QStringLiteral("K1"));
    EXPECT_EQ(list[0].linkmanName, QStringLiteral("张三"));
    EXPECT_EQ(list[0].fields.shengri, QStringLiteral("1980-05-01"));
    EXPECT_GT(list[0].ID, 0);
    // Reads the column itself, so the trimming is shown to happen on storing and not only when a
    // contact is read. The remark, in contrast, keeps its outer blanks.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT linkmanName1 FROM Gy_linkman")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT beizhu FROM Gy_linkman")).toString(), QStringLiteral(" 备注 "));
    // The owner kind is stored as the name of the owner's table.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT mkcode FROM Gy_linkman")).toString(), QStringLiteral("Gy_Customer"));

    EXPECT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K1"),
                               contact(QStringLiteral("张"), QStringLiteral("三"))),
              ContactBook::Outcome::DuplicateName);
    EXPECT_EQ(ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("K1"), contact(QStringLiteral("张三"))),
              ContactBook::Outcome::DuplicateName);
    EXPECT_EQ(duplicateContactMessage(OwnerKind::Supplier), QStringLiteral("在同一个供应商里已有相同的名字!"));
    // Uniqueness ends at the owner code, so 张三 is free under K2. This test makes no customer K2,
    // and the contact is saved all the same.
    EXPECT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K2"), contact(QStringLiteral("张三"))),
              ContactBook::Outcome::Saved);
    // The entry rules hold inside add too, not only in the editor; a name of blanks is Refused and
    // not reported as a duplicate.
    EXPECT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K1"), contact(QStringLiteral("  "))),
              ContactBook::Outcome::Refused);

    // An apostrophe is a character like any other.
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K1"), contact(QStringLiteral("O'Neil"))),
              ContactBook::Outcome::Saved);
    EXPECT_TRUE(ContactBook::findContact(conn(), OwnerKind::Customer, QStringLiteral("K1"), QStringLiteral("O'Neil")));
    // The name parts are passed separately here, the second one empty, whereas findContact takes
    // the joined name. The count of 1 shows that the apostrophe matched exactly.
    EXPECT_EQ(ContactBook::remove(conn(), OwnerKind::Customer, QStringLiteral("K1"), QStringLiteral("O'Neil"), {}), 1);
}

// A change keeps owner and names and writes the rest; a birthday emptied is
// NULL; a contact deleted meanwhile is reported, nothing written; the delete
// takes the contact of the editor's owner kind only.
TEST_F(DbContacts, ChangeAndDelete)
{
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("S1"), contact(QStringLiteral("王"), QStringLiteral("五"))),
              ContactBook::Outcome::Saved);
    ContactFields f = contact(QStringLiteral("王"), QStringLiteral("五"));
    f.xingbie = QStringLiteral("女");
    f.tel = QStringLiteral("0755-1234");
    f.shengri = QStringLiteral("1990-1-2");
    // Owner kind, code and both name parts pick the contact; the fields in f supply the new
    // values.
    EXPECT_EQ(ContactBook::change(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五"), f),
              ContactBook::Outcome::Saved);
    Contact c = *ContactBook::findContact(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王五"));
    EXPECT_EQ(c.fields.xingbie, QStringLiteral("女"));
    EXPECT_EQ(c.fields.tel, QStringLiteral("0755-1234"));
    EXPECT_EQ(c.fields.shengri, QStringLiteral("1990-01-02"));

    f.shengri.clear();
    // An unknown sex makes change refuse. The same f with only the sex put right is saved next, so
    // the emptied birthday was not the cause.
    f.xingbie = QStringLiteral("不详");
    EXPECT_EQ(ContactBook::change(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五"), f),
              ContactBook::Outcome::Refused);
    f.xingbie = QStringLiteral("男");
    EXPECT_EQ(ContactBook::change(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五"), f),
              ContactBook::Outcome::Saved);
    // The table holds this one contact, so the query needs no condition.
    EXPECT_TRUE(conn().query(QStringLiteral("SELECT shengri FROM Gy_linkman")).isNull(u"shengri"));

    // The customer editor does not reach a supplier's contact.
    EXPECT_EQ(ContactBook::remove(conn(), OwnerKind::Customer, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五")),
              0);
    EXPECT_EQ(ContactBook::remove(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五")),
              1);
    // These fields were saved a moment ago, so the outcome can only come from the contact being
    // gone.
    EXPECT_EQ(ContactBook::change(conn(), OwnerKind::Supplier, QStringLiteral("S1"), QStringLiteral("王"),
                                  QStringLiteral("五"), f),
              ContactBook::Outcome::Vanished);
}

// The two views: every customer (and supplier) with each of its contacts,
// the name parts joined; a customer without contacts has one row.
TEST_F(DbContacts, ViewsJoinOwnersAndContacts)
{
    addCustomerRow(QStringLiteral("K1"), QStringLiteral("甲公司"));
    addCustomerRow(QStringLiteral("K2"), QStringLiteral("乙公司"));
    addSupplierRow(QStringLiteral("K1"), QStringLiteral("甲供应"));
    ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K1"), contact(QStringLiteral("张"), QStringLiteral("三")));
    ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("K1"), contact(QStringLiteral("李四")));
    ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("K1"), contact(QStringLiteral("王五")));

    // Three rows are expected: K1 with 张三, K1 with 李四, and K2 with no contact. A view that matched
    // on the code alone would add the supplier's 王五 to customer K1 and give four. 张三 stands before
    // 李四 by code point (U+5F20 before U+674E), not by pinyin, so the expected order depends on the
    // collation of the name.
    const RecordSet c = conn().query(QStringLiteral("SELECT CusCode, CusName, linkmanName FROM Gy_V_Customer_lin "
                                                    "ORDER BY CusCode, linkmanName"));
    ASSERT_EQ(c.recordCount(), 3);
    EXPECT_EQ(c.text(0, 2), QStringLiteral("张三"));
    EXPECT_EQ(c.text(1, 2), QStringLiteral("李四"));
    EXPECT_EQ(c.text(2, 0), QStringLiteral("K2"));
    EXPECT_TRUE(c.isNull(2, 2));

    const RecordSet s = conn().query(QStringLiteral("SELECT SupplierName, linkmanName FROM Gy_V_Supplier_lin "
                                                    "WHERE SupplierCode = ? AND linkmanName = ?"),
                                     {QStringLiteral("K1"), QStringLiteral("王五")});
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("甲供应"));
}

TEST_F(DbContacts, TwoWorkstationsAddingOneName)
{
    // Both sides add the same joined name to one owner, the first as a single part and the second
    // as 张 and 三. The second side's outcome is what comes back, and it must be DuplicateName:
    // neither a second saved contact nor a database error. The first lambda returns nothing
    // because ASSERT_EQ needs a void function.
    const auto outcome = raceAgainst<ContactBook::Outcome>(
        [](Connection &a) {
            ASSERT_EQ(ContactBook::add(a, OwnerKind::Customer, QStringLiteral("K1"), contact(QStringLiteral("张三"))),
                      ContactBook::Outcome::Saved);
        },
        [](Connection &b) {
            return ContactBook::add(b, OwnerKind::Customer, QStringLiteral("K1"),
                                    contact(QStringLiteral("张"), QStringLiteral("三")));
        });
    EXPECT_EQ(outcome, ContactBook::Outcome::DuplicateName);
}
