#include "BaseDataFixture.h"

#include "basedata/BaseRecords.h"
#include "basedata/SimilarNames.h"
#include "core/Numbering.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/SchemaDdl.h"

using namespace ly;

namespace {
const QDate kToday(2024, 3, 15);
}

class DbCustomerStore : public BaseDataTest {};

// A new card previews the number without taking it; the save takes exactly
// that number and stores the card: trimmed texts, NULL for empty codes and
// dates, the status flags, the creation stamp.
TEST_F(DbCustomerStore, NewCustomerTakesThePreviewedNumber)
{
    const QString preview = CustomerStore::previewCode(conn(), kToday);
    ASSERT_FALSE(preview.isEmpty());
    EXPECT_EQ(CustomerStore::previewCode(conn(), kToday), preview);

    CustomerRecord c = customer(QStringLiteral("  深圳华强电子  "));
    c.shiming = QStringLiteral(" 华强 ");
    c.Address = QStringLiteral(" 深南路 ");
    c.creditmoney = leadingDecimal(QStringLiteral("12abc"));
    c.relationdate = typedDate(QStringLiteral("2024/3/1"));
    c.creditdate = typedDate(QStringLiteral("no date"));
    c.POdingdan = true;
    const CustomerStore::SaveOutcome out = CustomerStore::insert(conn(), c, QStringLiteral("张丽"), kToday, kToday);
    ASSERT_EQ(out.kind, CustomerStore::SaveOutcome::Saved);
    EXPECT_EQ(out.message, QStringLiteral("保存完毕!"));
    EXPECT_EQ(out.code, preview);
    EXPECT_NE(CustomerStore::previewCode(conn(), kToday), preview);

    const RecordSet r = conn().query(QStringLiteral("SELECT * FROM Gy_Customer WHERE CusCode = ?"), {preview});
    ASSERT_FALSE(r.eof());
    EXPECT_EQ(r.text(u"CusName"), QStringLiteral("深圳华强电子"));
    EXPECT_EQ(r.text(u"shiming"), QStringLiteral(" 华强 ")); // the alias as typed
    EXPECT_EQ(r.text(u"Address"), QStringLiteral("深南路"));
    for (const char16_t *col : {u"AreaCode", u"TradeCode", u"PersonCode", u"DeptCode", u"creditdate"})
        EXPECT_TRUE(r.isNull(col)) << QString::fromUtf16(col).toStdString();
    EXPECT_EQ(r.date(u"relationdate"), QDate(2024, 3, 1));
    EXPECT_EQ(r.dec(u"creditmoney"), Decimal(12));
    EXPECT_EQ(r.toInt(u"stopflag"), 0);
    EXPECT_EQ(r.toInt(u"POdingdan"), 1);
    EXPECT_EQ(r.text(u"JianDangRen"), QStringLiteral("张丽"));
    EXPECT_EQ(r.date(u"JianDangRiQi"), kToday);
    EXPECT_EQ(r.text(u"XiuGaiRen"), QString());

    // The view lists it with empty names for its empty codes.
    const std::optional<CustomerRecord> v = FindCustomerByCode(conn(), preview.toLower());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->CusName, QStringLiteral("深圳华强电子"));
    EXPECT_EQ(v->TradeName, QString());
    EXPECT_EQ(customerStatusText(customerStatus(v->stopflag, v->POdingdan)), QStringLiteral("交易"));
}

// A name another customer has is refused and no number is taken; a code
// already on file is refused too, but its number stays taken, so the next
// card previews the following one. Where both hold, and where the numbering
// gives no number, the name is told first.
TEST_F(DbCustomerStore, DuplicateNameAndCode)
{
    addCustomerRow(QStringLiteral("OLD1"), QStringLiteral("甲公司"));
    const QString first = CustomerStore::previewCode(conn(), kToday);

    CustomerStore::SaveOutcome out = CustomerStore::insert(conn(), customer(QStringLiteral(" 甲公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::DuplicateName);
    EXPECT_EQ(out.message, QStringLiteral("客户名称重复!"));
    EXPECT_EQ(CustomerStore::previewCode(conn(), kToday), first);

    addCustomerRow(first, QStringLiteral("手工编码的客户"));
    out = CustomerStore::insert(conn(), customer(QStringLiteral("乙公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::DuplicateCode);
    EXPECT_EQ(out.message, QStringLiteral("客户编码重复!"));
    EXPECT_EQ(out.code, first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer WHERE CusName = ?"), {QStringLiteral("乙公司")}), 0);

    const QString second = CustomerStore::previewCode(conn(), kToday);
    EXPECT_NE(second, first);
    out = CustomerStore::insert(conn(), customer(QStringLiteral("乙公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::Saved);
    EXPECT_EQ(out.code, second);

    // Without numbering settings there is no number and nothing is written.
    conn().execute(QStringLiteral("DELETE FROM Gy_Maxnum"));
    conn().execute(QStringLiteral("DELETE FROM Gy_BillNumber WHERE BillCode = '3301'"));
    out = CustomerStore::insert(conn(), customer(QStringLiteral("丙公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::NoNumber);
    EXPECT_FALSE(out.message.isEmpty());
    out = CustomerStore::insert(conn(), customer(QStringLiteral("甲公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::DuplicateName);
}

TEST_F(DbCustomerStore, ANameAndACodeBothTakenTellTheName)
{
    const QString next = CustomerStore::previewCode(conn(), kToday);
    addCustomerRow(next, QStringLiteral("甲公司"));
    const CustomerStore::SaveOutcome out =
        CustomerStore::insert(conn(), customer(QStringLiteral("甲公司")), {}, kToday, kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::DuplicateName);
    EXPECT_EQ(out.message, QStringLiteral("客户名称重复!"));
    EXPECT_EQ(CustomerStore::previewCode(conn(), kToday), next);
}

// Customer codes follow the document numbers' letter series: once the
// month's codes are used up under Z, a new customer is refused with the
// numbering message and nothing is written.
TEST_F(DbCustomerStore, ANewCustomerIsRefusedWhenTheMonthsCodesAreUsedUp)
{
    conn().insertRow(QStringLiteral("Gy_Maxnum"), {{QStringLiteral("BillCode"), QStringLiteral("3301")},
                                                   {QStringLiteral("KjYear"), 2024},
                                                   {QStringLiteral("Period"), 3},
                                                   {QStringLiteral("WhCode"), QStringLiteral("")},
                                                   {QStringLiteral("NowNumber"), 999},
                                                   {QStringLiteral("XuLie"), QStringLiteral("Z")}});
    const CustomerStore::SaveOutcome last = CustomerStore::insert(conn(), customer(QStringLiteral("甲公司")), {}, kToday, kToday);
    ASSERT_EQ(last.kind, CustomerStore::SaveOutcome::Saved);
    EXPECT_TRUE(last.code.endsWith(QStringLiteral("2403Z999"))) << last.code.toStdString();
    try {
        CustomerStore::insert(conn(), customer(QStringLiteral("乙公司")), {}, kToday, kToday);
        ADD_FAILURE() << "a code past Z999 was made";
    } catch (const NumberingError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("单据类型3301本月的单据号已用完(序列字母已到Z),请在单据设置中加大代码长度!"));
    }
    // A name on file is told before the numbering's refusal.
    EXPECT_EQ(CustomerStore::insert(conn(), customer(QStringLiteral("甲公司")), {}, kToday, kToday).kind,
              CustomerStore::SaveOutcome::DuplicateName);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer WHERE CusName = ?"), {QStringLiteral("乙公司")}), 0);
}

// Whatever state the month's counter is in, a new customer gets the code its
// card previewed, and the card after it previews the code that follows by
// the letter's rules: a serial of 99 moves on to the next letter, under Z
// the serial goes on; a counter written outside those rules (a serial past
// 99 under another letter, none, no letter) is read as the preview reads it;
// a letter outside A to Z makes no code.
TEST_F(DbCustomerStore, EveryCounterStateGivesThePreviewedCodeAndThenTheNextOne)
{
    struct Case {
        const char *letter;
        int now;
        const char *taken, *next;
    };
    const Case cases[] = {
        {"A", 1, "KH2403A001", "KH2403A002"},  {"A", 98, "KH2403A098", "KH2403A099"},
        {"A", 99, "KH2403A099", "KH2403B001"}, {"Y", 99, "KH2403Y099", "KH2403Z001"},
        {"Z", 99, "KH2403Z099", "KH2403Z100"}, {"Z", 150, "KH2403Z150", "KH2403Z151"},
        {"C", 150, "KH2403D001", "KH2403D002"}, {"", 0, "KH2403A001", "KH2403A002"},
        {"B", 0, "KH2403B001", "KH2403B002"},  {"", 7, "KH2403A007", "KH2403A008"},
        {"b", 5, nullptr, nullptr},            {"[", 1, nullptr, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + std::to_string(c.now));
        conn().execute(QStringLiteral("DELETE FROM Gy_Maxnum"));
        conn().insertRow(QStringLiteral("Gy_Maxnum"), {{QStringLiteral("BillCode"), QStringLiteral("3301")},
                                                       {QStringLiteral("KjYear"), 2024},
                                                       {QStringLiteral("Period"), 3},
                                                       {QStringLiteral("WhCode"), QStringLiteral("")},
                                                       {QStringLiteral("NowNumber"), c.now},
                                                       {QStringLiteral("XuLie"), QString::fromLatin1(c.letter)}});
        const CustomerRecord rec = customer(QStringLiteral("客户%1").arg(++n));
        if (!c.taken) {
            EXPECT_THROW(CustomerStore::previewCode(conn(), kToday), NumberingError);
            EXPECT_THROW(CustomerStore::insert(conn(), rec, {}, kToday, kToday), NumberingError);
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT XuLie FROM Gy_Maxnum")).toString(), QString::fromLatin1(c.letter));
            continue;
        }
        EXPECT_EQ(CustomerStore::previewCode(conn(), kToday), QString::fromLatin1(c.taken));
        const CustomerStore::SaveOutcome out = CustomerStore::insert(conn(), rec, {}, kToday, kToday);
        EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::Saved);
        EXPECT_EQ(out.code, QString::fromLatin1(c.taken));
        EXPECT_EQ(CustomerStore::previewCode(conn(), kToday), QString::fromLatin1(c.next));
        conn().execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {out.code});
    }
}

// Numbering settings changed between two saves (by another workstation) make
// the next code: prefix, code length and serial kind as they stand now.
TEST_F(DbCustomerStore, EachCodeFollowsTheNumberingSettingsAsTheyStandNow)
{
    auto save = [&](const char *name) {
        return CustomerStore::insert(conn(), customer(QString::fromUtf8(name)), {}, kToday, kToday).code;
    };
    EXPECT_EQ(save("甲公司"), QStringLiteral("KH2403A001"));
    EXPECT_EQ(save("乙公司"), QStringLiteral("KH2403A002"));
    auto change = [&](const char *column, const QVariant &value) {
        openSecond()->execute(QStringLiteral("UPDATE Gy_BillNumber SET %1 = ? WHERE BillCode = '3301'").arg(QString::fromLatin1(column)),
                              {value});
    };
    change("Profix", QStringLiteral("KC"));
    EXPECT_EQ(save("丙公司"), QStringLiteral("KC2403A003"));
    change("CodeLen", 9);
    EXPECT_EQ(save("丁公司"), QStringLiteral("KC2403A0004"));
    change("Glida", 1);
    EXPECT_EQ(save("戊公司"), QStringLiteral("KC202400001"));
    change("BillCodeMode", 2);
    EXPECT_EQ(CustomerStore::insert(conn(), customer(QStringLiteral("己公司")), {}, kToday, kToday).kind,
              CustomerStore::SaveOutcome::NoNumber);
}

// A change keeps code and creation stamp, stamps the changer, refuses another
// customer's name but keeps its own, keeps a credit date given as no date,
// and stores the status as its two flags; a customer deleted meanwhile is
// reported and nothing is written.
TEST_F(DbCustomerStore, ChangeOfACustomer)
{
    addCustomerRow(QStringLiteral("C1"), QStringLiteral("甲公司"));
    addCustomerRow(QStringLiteral("C2"), QStringLiteral("乙公司"));
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET creditdate = ?, POdingdan = 1, JianDangRen = ? "
                                  "WHERE CusCode = 'C1'"),
                   {QDate(2024, 1, 31), QStringLiteral("王")});

    CustomerRecord c = *FindCustomerByCode(conn(), QStringLiteral("C1"));
    c.CusName = QStringLiteral("乙公司");
    CustomerStore::SaveOutcome out = CustomerStore::update(conn(), c, QStringLiteral("张丽"), kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::DuplicateName);

    c.CusName = QStringLiteral("甲公司");
    c.creditdate = typedDate(QStringLiteral("30天"));
    const CustomerStatus status = customerStatusOf(QStringLiteral("停用"));
    c.stopflag = status == CustomerStatus::Stopped;
    c.POdingdan = status == CustomerStatus::Trading;
    out = CustomerStore::update(conn(), c, QStringLiteral("张丽"), kToday);
    ASSERT_EQ(out.kind, CustomerStore::SaveOutcome::Saved);
    const CustomerRecord r = *FindCustomerByCode(conn(), QStringLiteral("C1"));
    EXPECT_EQ(r.creditdate, QDate(2024, 1, 31));
    EXPECT_TRUE(r.stopflag);
    EXPECT_FALSE(r.POdingdan);
    EXPECT_EQ(r.JianDangRen, QStringLiteral("王"));
    EXPECT_EQ(r.XiuGaiRen, QStringLiteral("张丽"));
    EXPECT_EQ(r.XiuGaiRiQi, kToday);
    EXPECT_EQ(customerStatusText(customerStatus(true, true)), QStringLiteral("停用"));
    EXPECT_EQ(customerStatusText(customerStatus(false, false)), QStringLiteral("活动"));

    conn().execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = 'C1'"));
    out = CustomerStore::update(conn(), c, QStringLiteral("张丽"), kToday);
    EXPECT_EQ(out.kind, CustomerStore::SaveOutcome::Vanished);
    EXPECT_EQ(out.message, QStringLiteral("该记录已经被其他人删除,请刷新当前数据!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer WHERE CusCode = 'C1'")), 0);
}

// A customer that a document names stays, with its contacts; once free it
// goes with its own contacts, and a supplier's contacts under the same code stay.
TEST_F(DbCustomerStore, DeleteInUseAndContactsGoWithTheCustomer)
{
    addCustomerRow(QStringLiteral("C1"), QStringLiteral("甲公司"));
    addSupplierRow(QStringLiteral("C1"), QStringLiteral("甲供应商"));
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Customer, QStringLiteral("C1"), contact(QStringLiteral("张三"))),
              ContactBook::Outcome::Saved);
    ASSERT_EQ(ContactBook::add(conn(), OwnerKind::Supplier, QStringLiteral("C1"), contact(QStringLiteral("李四"))),
              ContactBook::Outcome::Saved);
    makeReferringTable(QStringLiteral("t_cus_doc"), QStringLiteral("Gy_Customer"), QStringLiteral("CusCode"));
    conn().execute(QStringLiteral("INSERT INTO t_cus_doc (RefCode) VALUES ('C1')"));

    CustomerStore::DeleteOutcome out = CustomerStore::remove(conn(), QStringLiteral("C1"));
    EXPECT_EQ(out, CustomerStore::DeleteOutcome::InUse);
    EXPECT_EQ(CustomerStore::deleteMessage(out), QStringLiteral("此客户已经被使用,不能删除!"));
    EXPECT_TRUE(FindCustomerByCode(conn(), QStringLiteral("C1")));
    EXPECT_TRUE(ContactBook::hasContacts(conn(), OwnerKind::Customer, QStringLiteral("C1")));

    conn().execute(QStringLiteral("DELETE FROM t_cus_doc"));
    EXPECT_EQ(CustomerStore::remove(conn(), QStringLiteral("C1")), CustomerStore::DeleteOutcome::Deleted);
    EXPECT_FALSE(FindCustomerByCode(conn(), QStringLiteral("C1")));
    EXPECT_FALSE(ContactBook::hasContacts(conn(), OwnerKind::Customer, QStringLiteral("C1")));
    EXPECT_TRUE(ContactBook::hasContacts(conn(), OwnerKind::Supplier, QStringLiteral("C1")));

    // A new customer of the code starts without contacts.
    addCustomerRow(QStringLiteral("C1"), QStringLiteral("新甲公司"));
    EXPECT_TRUE(ContactBook::contactsOf(conn(), OwnerKind::Customer, QStringLiteral("C1")).isEmpty());
}

// The similar-name test reads every other customer and the account set's
// option; without its row the default share holds.
TEST_F(DbCustomerStore, SimilarNamesFromTheTable)
{
    addCustomerRow(QStringLiteral("C1"), QStringLiteral("XBCDY"));
    addCustomerRow(QStringLiteral("C2"), QStringLiteral("ABCD"));
    addCustomerRow(QStringLiteral("C3"), QStringLiteral("QQQQ"));
    // 60 installed: XBCDY shares 75 of ABCD.
    EXPECT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("ABCD"), QStringLiteral("C2")),
              QStringList{QStringLiteral("XBCDY")});
    QStringList all = CustomerStore::similarNames(conn(), QStringLiteral("ABCD"));
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("ABCD"), QStringLiteral("XBCDY")}));
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '80' WHERE ItemCode = 'gy_customer'"));
    EXPECT_TRUE(CustomerStore::similarNames(conn(), QStringLiteral("ABCD"), QStringLiteral("C2")).isEmpty());
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '' WHERE ItemCode = 'gy_customer'"));
    EXPECT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("ABCD"), QStringLiteral("C2")).size(), 1);
    conn().execute(QStringLiteral("DELETE FROM Gy_AccInformation WHERE ItemCode = 'gy_customer'"));
    EXPECT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("ABCD"), QStringLiteral("C2")).size(), 1);
    EXPECT_TRUE(CustomerStore::similarNames(conn(), QStringLiteral(" "), QStringLiteral("C2")).isEmpty());
}

// Only the names an index finds holding a piece of the new name are
// compared, and they list what comparing every name lists: names with
// quotes and full-text syntax, short names, every share, change mode.
TEST_F(DbCustomerStore, SimilarNamesAskOnlyWhatCanBeSimilar)
{
    const QStringList stored{QStringLiteral("星河微电子科技有限公司"), QStringLiteral("星河微电子"), QStringLiteral("河微电子科技"),
                             QStringLiteral("华东贸易商行12"), QStringLiteral("科技有限公司"), QStringLiteral("ABCD"),
                             QStringLiteral("XBCDY"), QStringLiteral("AB"), QStringLiteral("A\"B*C OR D"), QStringLiteral("a'bc%_d"),
                             QStringLiteral("abcdE"), QStringLiteral("星\U00020000河微电子")};
    for (int i = 0; i < stored.size(); ++i)
        addCustomerRow(QStringLiteral("C%1").arg(i), stored[i]);
    const QStringList names{QStringLiteral("星河微电子科技有限公司"), QStringLiteral(" 星河微电子 "), QStringLiteral("ABCD"),
                            QStringLiteral("AB"), QStringLiteral("A\"B*C OR D"), QStringLiteral("a'bc%_d"), QStringLiteral("NEAR"),
                            QStringLiteral("星\U00020000河微电")};
    for (const QString &share : {QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("40"), QStringLiteral("60"),
                                 QStringLiteral("99"), QStringLiteral("100")}) {
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE ItemCode = 'gy_customer'"), {share});
        for (const QString &name : names)
            for (const QString &except : {QString(), QStringLiteral("C0"), QStringLiteral("C5")}) {
                SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(share, name, except).toStdString());
                QStringList others;
                for (int i = 0; i < stored.size(); ++i)
                    if (QStringLiteral("C%1").arg(i) != except)
                        others.append(stored[i]);
                QStringList expected = similarNames(name, others, kCustomerNamePiece, share.toDouble());
                QStringList got = CustomerStore::similarNames(conn(), name, except);
                expected.sort();
                got.sort();
                EXPECT_EQ(got, expected);
            }
    }
}

// A full-text table found once is not looked for again; when it has gone
// after all (an older copy of the account set put back under its name), the
// names are still listed, by reading them all.
TEST_F(DbCustomerStore, SimilarNamesWhenTheFullTextTableIsGone)
{
    if (isPostgres())
        GTEST_SKIP() << "SQLite keeps a full-text table of the names";
    addCustomerRow(QStringLiteral("C1"), QStringLiteral("星河微电子有限公司"));
    addCustomerRow(QStringLiteral("C2"), QStringLiteral("华东贸易商行"));
    const QStringList expected{QStringLiteral("星河微电子有限公司")};
    ASSERT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("星河微电子公司")), expected);
    const QString fts = SchemaDdl::trigramTable(*conn().catalog().table(QStringLiteral("Gy_Customer")),
                                                QStringLiteral("CusName"));
    ASSERT_FALSE(fts.isEmpty());
    for (const QString &trigger : {QStringLiteral("_ai"), QStringLiteral("_ad"), QStringLiteral("_au")})
        executeAsOwner(QStringLiteral("DROP TRIGGER %1%2").arg(fts, trigger));
    executeAsOwner(QStringLiteral("DROP TABLE %1").arg(fts));
    EXPECT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("星河微电子公司")), expected);
    addCustomerRow(QStringLiteral("C3"), QStringLiteral("星河微电子公司分部"));
    EXPECT_EQ(CustomerStore::similarNames(conn(), QStringLiteral("星河微电子公司"), QStringLiteral("C1")),
              QStringList{QStringLiteral("星河微电子公司分部")});
}

// Readers of later documents: by code or by name, the code first.
TEST_F(DbCustomerStore, FindByCodeOrName)
{
    conn().insertRow(QStringLiteral("Xs_TradeSet"), {{"TradeCode", "T1"}, {"TradeName", "电子"}});
    conn().insertRow(QStringLiteral("Xs_AreaSet"), {{"AreaCode", "01"}, {"AreaName", "华南"}, {"CodeLevel", 1}});
    conn().insertRow(QStringLiteral("Gy_Department"), {{"DeptCode", "D1"}, {"DeptName", "销售部"}});
    conn().insertRow(QStringLiteral("Gy_Person"), {{"PersonCode", "P1"}, {"PersonName", "张丽"}, {"DeptCode", "D1"}});
    conn().insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "C1"}, {"CusName", "C2"}, {"TradeCode", "T1"},
                                                     {"AreaCode", "01"}, {"DeptCode", "D1"}, {"PersonCode", "P1"},
                                                     {"DesAddress", "收货地"}, {"TaxCode", "440300"}});
    addCustomerRow(QStringLiteral("C2"), QStringLiteral("乙公司"));
    EXPECT_EQ(FindCustomer(conn(), QStringLiteral("C2"))->CusName, QStringLiteral("乙公司"));
    const std::optional<CustomerRecord> byName = FindCustomerByName(conn(), QStringLiteral(" C2 "));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->CusCode, QStringLiteral("C1"));
    EXPECT_EQ(byName->TradeName, QStringLiteral("电子"));
    EXPECT_EQ(byName->AreaName, QStringLiteral("华南"));
    EXPECT_EQ(byName->DeptCode, QStringLiteral("D1"));
    EXPECT_EQ(byName->DeptName, QStringLiteral("销售部"));
    EXPECT_EQ(byName->PersonName, QStringLiteral("张丽"));
    EXPECT_EQ(byName->DesAddress, QStringLiteral("收货地"));
    EXPECT_EQ(byName->TaxCode, QStringLiteral("440300"));
    EXPECT_FALSE(FindCustomer(conn(), QStringLiteral("无此客户")));
}

// Two workstations at once: one wins, the other gets its message.
TEST_F(DbCustomerStore, TwoWorkstationsSavingAtOnce)
{
    // The same new name.
    auto outcome = raceAgainst<CustomerStore::SaveOutcome>(
        [](Connection &a) { a.insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", "A1"}, {"CusName", "同名公司"}}); },
        [](Connection &b) { return CustomerStore::insert(b, customer(QStringLiteral("同名公司")), {}, kToday, kToday); });
    EXPECT_EQ(outcome.kind, CustomerStore::SaveOutcome::DuplicateName);

    // A code written by hand on one workstation that the other takes as its number.
    const QString next = CustomerStore::previewCode(conn(), kToday);
    outcome = raceAgainst<CustomerStore::SaveOutcome>(
        [&](Connection &a) { a.insertRow(QStringLiteral("Gy_Customer"), {{"CusCode", next}, {"CusName", "手工"}}); },
        [](Connection &b) { return CustomerStore::insert(b, customer(QStringLiteral("新公司")), {}, kToday, kToday); });
    EXPECT_EQ(outcome.kind, CustomerStore::SaveOutcome::DuplicateCode);
    EXPECT_EQ(outcome.code, next);
    EXPECT_NE(CustomerStore::previewCode(conn(), kToday), next);
}
