/*
 * Checks that importing a quotation or a contract fills an order draft from that source, and that
 * the stored order stays linked to it. The set-up adds sources in different states, one of each
 * kind being audited and open. The tests pass a source's code and a draft to SalesOrderImport,
 * which changes the draft in place and reports success or a refusal. The last test carries an
 * imported draft on through save and audit, back to the quotation's own lines.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderImport.h"

using ly::BillOutcome;
using ly::SalesOrderDraft;
using ly::SalesOrderImport;

// Quotation 10 and contract 20 can be imported; quotations 11 and 12 and contract 21 are there to
// be refused. Expected values in the tests are typed from the rows stored here.
class DbSalesOrderImport : public SalesOrderDbTest {
protected:
    void SetUp() override
    {
        SalesOrderDbTest::SetUp();
        // The quotations share all but their id, code, checker and closer. Customer C002 and rate
        // 6.9 differ from the C001 and 7 of draft(), so a header field the import fails to fill
        // shows up.
        const auto quotation = [&](long long id, const QString &code, const QString &checker, const QString &closer) {
            conn().insertRow(QStringLiteral("XS_QuotationMain"),
                             {{QStringLiteral("QuotationMainId"), id}, {QStringLiteral("QuotationCode"), code},
                              {QStringLiteral("QuotationDate"), QDate(2024, 4, 1)},
                              {QStringLiteral("CusCode"), QStringLiteral("C002")},
                              {QStringLiteral("SellTypeCode"), QStringLiteral("01")},
                              {QStringLiteral("ForeignCurrCode"), QStringLiteral("USD")},
                              {QStringLiteral("exchrate"), QStringLiteral("6.9")},
                              {QStringLiteral("ConsignAddress"), QStringLiteral("深圳福田")},
                              {QStringLiteral("Remark"), QStringLiteral("报价备注")},
                              {QStringLiteral("Maker"), QStringLiteral("李丽")},
                              {QStringLiteral("Checker"), checker},
                              {QStringLiteral("Closer"), closer}});
        };
        // An empty Checker means not audited and a filled Closer means closed: 10 is audited and
        // open, 11 is not audited, and 12 is audited but closed.
        quotation(10, QStringLiteral("BJ010"), QStringLiteral("张经理"), QString());
        quotation(11, QStringLiteral("BJ011"), QString(), QString());
        quotation(12, QStringLiteral("BJ012"), QStringLiteral("张经理"), QStringLiteral("张经理"));
        // Leaves out PrepareDate and the text columns, so the test sees how unset values arrive.
        // The price has four decimals, more than the two of the context, which would reveal any
        // rounding on the way in.
        conn().insertRow(QStringLiteral("XS_QuotationSub"),
                         {{QStringLiteral("QuotationMainId"), 10}, {QStringLiteral("QuotationSubId"), 1},
                          {QStringLiteral("WareCode"), QStringLiteral("M001")}, {QStringLiteral("Quantity"), 100},
                          {QStringLiteral("TaxUnitPrice"), QStringLiteral("1.2345")},
                          {QStringLiteral("QuotationMoney"), QStringLiteral("105.51")},
                          {QStringLiteral("changqi"), 1}, {QStringLiteral("jiliao"), 0}});
        // The counterpart of the first line: it fills the optional columns and leaves out price
        // and amount. Both lines carry changqi 1, which the main row does not set, and the
        // header's Changqi is expected to be true after the import.
        conn().insertRow(QStringLiteral("XS_QuotationSub"),
                         {{QStringLiteral("QuotationMainId"), 10}, {QStringLiteral("QuotationSubId"), 2},
                          {QStringLiteral("WareCode"), QStringLiteral("M002")}, {QStringLiteral("Quantity"), 5},
                          {QStringLiteral("PrepareDate"), QDate(2024, 5, 1)}, {QStringLiteral("pinpai"), QStringLiteral("ST")},
                          {QStringLiteral("batch"), QStringLiteral("23+")}, {QStringLiteral("CusPN"), QStringLiteral("P-555")},
                          {QStringLiteral("MiaoShu"), QStringLiteral("定时器")}, {QStringLiteral("Remark"), QStringLiteral("行备注")},
                          {QStringLiteral("changqi"), 1}});
        // One line each, so a refusal of 11 or 12 comes from its state and not from a lack of
        // lines.
        for (int id : {11, 12})
            conn().insertRow(QStringLiteral("XS_QuotationSub"), {{QStringLiteral("QuotationMainId"), id},
                                                                 {QStringLiteral("QuotationSubId"), 1},
                                                                 {QStringLiteral("WareCode"), QStringLiteral("M001")}});

        // Customer C001 in RMB at 1 differs from the quotation's C002 in USD, so importing a
        // contract after a quotation has visible changes to make. The signers, the signing address
        // and Ernest are filled for contracts only.
        const auto contract = [&](long long id, const QString &code, const QString &checker) {
            conn().insertRow(QStringLiteral("XS_ContractMain"),
                             {{QStringLiteral("ContractMainId"), id}, {QStringLiteral("ContractCode"), code},
                              {QStringLiteral("CusCode"), QStringLiteral("C001")},
                              {QStringLiteral("ForeignCurrCode"), QStringLiteral("RMB")},
                              {QStringLiteral("exchrate"), 1}, {QStringLiteral("BuyerSigner"), QStringLiteral("陈买")},
                              {QStringLiteral("SellerSigner"), QStringLiteral("赵卖")},
                              {QStringLiteral("SignAddress"), QStringLiteral("深圳")},
                              {QStringLiteral("Ernest"), 1000}, {QStringLiteral("Maker"), QStringLiteral("张经理")},
                              {QStringLiteral("Checker"), checker}});
        };
        contract(20, QStringLiteral("HT020"), QStringLiteral("张经理"));
        contract(21, QStringLiteral("HT021"), QString());
        // Gives M001, M002 and M003 with quantities 10, 20 and 30 and amounts 100, 200 and 300.
        // Three lines against the quotation's two also show that the second import replaces the
        // grid.
        for (int n = 1; n <= 3; ++n)
            conn().insertRow(QStringLiteral("XS_ContractSub"),
                             {{QStringLiteral("ContractMainId"), 20}, {QStringLiteral("ContractSubId"), n},
                              {QStringLiteral("WareCode"), QStringLiteral("M00%1").arg(n)},
                              {QStringLiteral("Quantity"), n * 10}, {QStringLiteral("ContractMoney"), n * 100}});
        conn().insertRow(QStringLiteral("XS_ContractSub"), {{QStringLiteral("ContractMainId"), 21},
                                                            {QStringLiteral("ContractSubId"), 1},
                                                            {QStringLiteral("WareCode"), QStringLiteral("M001")}});
    }
};

// Imports a quotation and then a contract into the same draft, so the second import also has to
// clear what the first one left. The header starts with old values of three kinds: those a source
// overwrites, those it empties and those it must leave alone.
TEST_F(DbSalesOrderImport, ASourceReplacesTheLinesAndFillsItsHeaderFields)
{
    SalesOrderDraft d = draft({QStringLiteral("M003"), QStringLiteral("M003"), QStringLiteral("M003")});
    // A reference, so the checks below see the header as each import leaves it.
    ly::SalesOrderHeader &h = d.header;
    h.OrderCode = QStringLiteral("XSD-预览");
    h.ContractCode = QStringLiteral("HT-old");
    h.ContractMainId = QStringLiteral("99");
    // USD is stored with flag 0, so a 1 that survives shows that the import does not fetch the
    // currency's flag.
    h.ConVertFlag = QStringLiteral("1");
    h.Caigou = QStringLiteral("王采购");
    h.LinkmanName = QStringLiteral("刘联系");
    h.BuyerSigner = QStringLiteral("旧签字");
    h.Checker = QStringLiteral("旧审核");
    // Both check boxes start as the opposite of what is expected after the quotation, so an import
    // that skipped them would fail.
    h.Changqi = false;
    h.Haiwai = true;

    SalesOrderImport import(conn());
    ASSERT_TRUE(import.importQuotation(QStringLiteral("BJ010"), d));
    EXPECT_EQ(h.QuotationCode, QStringLiteral("BJ010"));
    EXPECT_EQ(h.QuotationMainId, QStringLiteral("10"));
    // An order names one source at a time: taking a quotation empties the contract's code and id,
    // and the contract import further down does the same to the quotation's.
    EXPECT_EQ(h.ContractCode, QString());
    EXPECT_EQ(h.ContractMainId, QString());
    // The quotation row holds codes only, so the names have to be looked up: C002 gives 中兴通讯, 01
    // gives 普通销售 and USD gives 美元.
    EXPECT_EQ(h.CusName, QStringLiteral("中兴通讯"));
    EXPECT_EQ(h.CusCode, QStringLiteral("C002"));
    EXPECT_EQ(h.SellTypeName, QStringLiteral("普通销售"));
    EXPECT_EQ(h.ForeignCurrName, QStringLiteral("美元"));
    EXPECT_EQ(h.ExchRate, QStringLiteral("6.9"));
    EXPECT_EQ(h.ConVertFlag, QStringLiteral("1")); // the hidden flag is not the source's
    EXPECT_EQ(h.ConsignAddress, QStringLiteral("深圳福田"));
    EXPECT_EQ(h.Remark, QStringLiteral("报价备注"));
    EXPECT_EQ(h.Maker, QStringLiteral("李丽"));
    // The quotation row sets no buyer's signer, so the old one is emptied, not kept. Checker is
    // emptied too although BJ010 has one: the audit of the source is not an audit of the order.
    EXPECT_EQ(h.BuyerSigner, QString());
    EXPECT_EQ(h.Checker, QString());
    EXPECT_EQ(h.OrderCode, QStringLiteral("XSD-预览")); // fields 0, 1 and 21 to 29 stay
    EXPECT_EQ(h.Caigou, QStringLiteral("王采购"));
    EXPECT_EQ(h.LinkmanName, QStringLiteral("刘联系"));
    EXPECT_TRUE(h.Changqi);
    EXPECT_FALSE(h.Haiwai);

    // An ASSERT, because the indexed reads below need both lines to exist.
    ASSERT_EQ(d.lines.size(), 2); // no line of the earlier grid stays
    const ly::SalesOrderLine &a = d.lines[0];
    EXPECT_EQ(a.WareCode, QStringLiteral("M001"));
    EXPECT_EQ(a.MName, QStringLiteral("LM358DR"));
    EXPECT_EQ(a.TaxUnitPrice, QStringLiteral("1.2345")); // as stored, not rounded
    EXPECT_EQ(a.OrderMoney, QStringLiteral("105.51"));
    EXPECT_EQ(a.PrepareDate, QString()); // 1900 means none
    // The purchase price is not taken from a quotation; the test that saves an imported order
    // fills it in itself.
    EXPECT_EQ(a.Cgdj, QString());
    const ly::SalesOrderLine &b = d.lines[1];
    EXPECT_EQ(b.PrepareDate, QStringLiteral("2024-05-01"));
    EXPECT_EQ(b.Remark, QStringLiteral("行备注"));
    EXPECT_EQ(b.Pinpai, QStringLiteral("ST"));
    EXPECT_EQ(b.Batch, QStringLiteral("23+"));
    EXPECT_EQ(b.CusPN, QStringLiteral("P-555"));
    EXPECT_EQ(b.Miaoshu, QStringLiteral("定时器"));

    // Blanks around the typed code do not hinder the lookup, and the header ends up with the code
    // without them.
    ASSERT_TRUE(import.importContract(QStringLiteral(" HT020 "), d));
    EXPECT_EQ(h.ContractCode, QStringLiteral("HT020"));
    EXPECT_EQ(h.ContractMainId, QStringLiteral("20"));
    EXPECT_EQ(h.QuotationCode, QString());
    EXPECT_EQ(h.QuotationMainId, QString());
    EXPECT_EQ(h.CusCode, QStringLiteral("C001"));
    EXPECT_EQ(h.BuyerSigner, QStringLiteral("陈买"));
    EXPECT_EQ(h.SellerSigner, QStringLiteral("赵卖"));
    EXPECT_EQ(h.SignAddress, QStringLiteral("深圳"));
    EXPECT_EQ(h.Ernest, QStringLiteral("1000"));
    EXPECT_TRUE(h.Changqi); // a contract leaves the check boxes
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(d.lines[2].WareCode, QStringLiteral("M003"));
    // The amount arrives as 300 and not as 300.00, so it is not formatted to the context's
    // decimals.
    EXPECT_EQ(d.lines[2].OrderMoney, QStringLiteral("300"));
    EXPECT_EQ(d.lines[2].Batch, QString());
}

// A refusal must leave the draft as it was. An unknown code has its own message, while a source
// that is not audited and one that is closed share theirs.
TEST_F(DbSalesOrderImport, OnlyAnAuditedOpenSourceIsTaken)
{
    struct Case {
        bool quotation;
        const char *code;
        QString message;
    };
    for (const Case &c : {Case{true, "BJ404", QStringLiteral("此报价单号不存在!")},
                          Case{true, "BJ011", QStringLiteral("此报价单已经被关闭或未被审核!")},
                          Case{true, "BJ012", QStringLiteral("此报价单已经被关闭或未被审核!")},
                          Case{false, "HT404", QStringLiteral("此合同号不存在!")},
                          Case{false, "HT021", QStringLiteral("此合同已经被关闭或未被审核!")}}) {
        SCOPED_TRACE(c.code);
        // A new draft for each case, so a change made in one case cannot affect the next.
        SalesOrderDraft d = draft();
        SalesOrderImport import(conn());
        const BillOutcome o = c.quotation ? import.importQuotation(QString::fromLatin1(c.code), d)
                                          : import.importContract(QString::fromLatin1(c.code), d);
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.icon, ly::IconInformation);
        // BJ011 and BJ012 belong to C002, so a header still at C001 shows that they were refused
        // before their customer was copied.
        EXPECT_EQ(d.header.CusCode, QStringLiteral("C001"));
        EXPECT_EQ(d.lines.size(), 1);
    }
}

// Follows the link through all its stages: the import puts the quotation's id into the draft, the
// save writes it to the order's main row, and the audit uses the stored order to mark the
// quotation's lines.
TEST_F(DbSalesOrderImport, AnOrderFilledFromAQuotationIsLinkedToItAndItsAuditMarksTheQuotation)
{
    SalesOrderDraft d = draft();
    ASSERT_TRUE(SalesOrderImport(conn()).importQuotation(QStringLiteral("BJ010"), d));
    // The import leaves the purchase price empty, so each line gets one before the order is saved
    // and audited.
    for (ly::SalesOrderLine &l : d.lines)
        l.Cgdj = QStringLiteral("1");
    // The overload taking the draft by reference, since the new d.id is needed by the checks
    // below.
    saveNew(d);
    ly::RecordSet h = conn().query(QStringLiteral("SELECT QuotationMainID, QuotationCode, ConTractMainID FROM "
                                                  "XS_OrderBillMain WHERE OrderBillMainId = ?"),
                                   {d.id});
    EXPECT_EQ(h.toInt64(u"QuotationMainID"), 10);
    EXPECT_EQ(h.trimmed(u"QuotationCode"), QStringLiteral("BJ010"));
    // The contract id, empty in the draft, reads back as 0.
    EXPECT_EQ(h.toInt64(u"ConTractMainID"), 0);
    ASSERT_TRUE(ly::SalesOrderActions(conn(), context()).audit(d.id));
    // Both lines of quotation 10 must be marked. The second count runs over the whole table and is
    // also 2, so the lines of 11 and 12 stay unmarked.
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("QuotationMainId = 10 AND youdingdan = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("XS_QuotationSub"), QStringLiteral("youdingdan = 1")), 2);
}
