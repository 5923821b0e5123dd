#include "sales/invoices/InvoiceFixture.h"

#include <functional>

using ly::Decimal;
using ly::InvoiceDraft;

class DbInvoiceStore : public InvoiceDbTest {
protected:
    // The stored links as "line:delivery/deliveryLine=quantity money".
    QStringList links(long long id)
    {
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT * FROM Xs_Invoice_Consign WHERE InvoiceBillMainID = ? "
                                                       "ORDER BY LinkNo"),
                                        {id});
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1:%2/%3=%4 %5")
                       .arg(rs.toInt64(u"InvoiceBillSubid"))
                       .arg(rs.toInt64(u"ConsignBillMainID"))
                       .arg(rs.toInt64(u"ConsignBillSubID"))
                       .arg(rs.dec(u"Quantity").toString(), rs.dec(u"Money").toString());
        return out;
    }
};

TEST_F(DbInvoiceStore, EachSaveRewritesTheLinksFromTheLines)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    const long long b = auditedDelivery({QStringLiteral("M001")});

    // Picked: one link per picked line, the number and id taken by the save.
    InvoiceDraft d = picked({{a, 1, "4"}, {a, 2, "10"}});
    const long long id = saveInvoice(d);
    EXPECT_TRUE(d.number.startsWith(u"PTF")) << d.number.toStdString();
    EXPECT_EQ(links(id), (QStringList{QStringLiteral("1:%1/1=4 46.8").arg(a), QStringLiteral("2:%1/2=10 117").arg(a)}));
    EXPECT_EQ(Decimal::fromVariant(
                  value(QStringLiteral("SELECT NowValue FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {id}))
                  .toString(),
              QStringLiteral("1146.6"));

    // Edited and re-picked: the old links go, the new pick's come.
    InvoiceDraft edit = *invoices().load(id);
    ASSERT_EQ(edit.lines.size(), 2);
    EXPECT_EQ(edit.lines.at(0).sources.size(), 1);
    edit.lines = picked({{b, 1, "3"}}).lines;
    ASSERT_TRUE(invoices().save(edit));
    EXPECT_EQ(links(id), (QStringList{QStringLiteral("1:%1/1=3 35.1").arg(b)}));

    // Merged: one line of two delivery lines, two links whose money adds up
    // to the line's total.
    InvoiceDraft merged = picked({{a, 1, "1"}, {b, 1, "2"}}, true);
    const long long m = saveInvoice(merged);
    ASSERT_EQ(merged.lines.size(), 1);
    EXPECT_EQ(links(m), (QStringList{QStringLiteral("1:%1/1=1 11.7").arg(a), QStringLiteral("1:%1/1=2 23.4").arg(b)}));

    // Typed by hand: no links; a pick of the earlier invoice does not leak.
    InvoiceDraft hand = picked({{a, 1, "1"}});
    hand.lines[0].sources.clear();
    const long long h = saveInvoice(hand);
    EXPECT_TRUE(links(h).isEmpty());
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign")), 3);
}

TEST_F(DbInvoiceStore, ThePickedQuantityIsFixedAndAuditedInvoicesStayAsTheyAre)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "4"}});
    d.lines[0].quantity = Decimal(5);
    EXPECT_EQ(invoices().save(d).message,
              QStringLiteral("(第 1 条单据分录)-由发货单生成的分录数量不能修改,请重新选择发货单!"));
    d.lines[0].wareCode = QStringLiteral("M999");
    EXPECT_EQ(invoices().save(d).message, QStringLiteral("(第 1 条单据分录)-此货物编码不存在!"));
    d.lines.clear();
    EXPECT_EQ(invoices().save(d).message, QStringLiteral("单据分录行数不能为零!"));
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), 0);

    InvoiceDraft ok = picked({{a, 1, "4"}});
    const long long id = saveInvoice(ok);
    ASSERT_TRUE(posting().audit(id));
    EXPECT_EQ(invoices().save(ok).message, QStringLiteral("该单据已审核,不能修改或删除!"));
    EXPECT_EQ(invoices().remove(id).message, QStringLiteral("该单据已审核,不能修改或删除!"));
    ASSERT_TRUE(posting().unaudit(id));
    ASSERT_TRUE(invoices().remove(id));
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign")) + count(QStringLiteral("Xs_InvoiceBillSub")) +
                  count(QStringLiteral("Xs_InvoiceBillMain")),
              0);
    EXPECT_EQ(invoices().remove(id).message, QStringLiteral("该单据可能被其他用户删除!"));
}

TEST_F(DbInvoiceStore, ARedInvoiceStoresNegativeValuesAndLoadsThemAsTyped)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "4"}});
    ly::InvoiceStore red(conn(), ly::redOrdinaryInvoice(), deliveryContext());
    ASSERT_TRUE(red.save(d));
    EXPECT_TRUE(d.number.startsWith(u"HPF"));
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT * FROM Xs_V_InvoiceBill WHERE InvoiceBillMainID = ?"), {d.id});
    EXPECT_EQ(rs.toInt(u"ReturnFlag"), 1);
    EXPECT_EQ(rs.dec(u"quantity").toString(), QStringLiteral("-4"));
    EXPECT_EQ(rs.dec(u"CapitalWhole").toString(), QStringLiteral("-327.6"));
    EXPECT_EQ(Decimal::fromVariant(
                  value(QStringLiteral("SELECT Quantity FROM Xs_Invoice_Consign WHERE InvoiceBillMainID = ?"), {d.id}))
                  .toString(),
              QStringLiteral("-4"));
    const InvoiceDraft loaded = *red.load(d.id);
    EXPECT_EQ(loaded.lines.at(0).quantity.toString(), QStringLiteral("4"));
    EXPECT_EQ(loaded.lines.at(0).sources.at(0).quantity.toString(), QStringLiteral("4"));
}

// Each line records its material's sales accounts, or the account set's
// defaults where the material has none, whatever the case its code is typed in.
TEST_F(DbInvoiceStore, LinesRecordTheirMaterialsSalesAccountsOrTheDefaults)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET SellAccCode = '510101', SellTaxAccCode = '' "
                                  "WHERE MNumber = 'M001'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET SellAccCode = '', SellTaxAccCode = '' WHERE MNumber = 'M002'"));
    InvoiceDraft d = typedInvoice();
    d.lines.append(typedLine());
    d.lines[1].wareCode = QStringLiteral("m002");
    d.lines.append(typedLine());
    const long long id = saveInvoice(d);
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT SellAccCode, SellTaxAccCode FROM Xs_InvoiceBillSub "
                                                   "WHERE InvoiceBillMainID = ? ORDER BY InvoiceBillSubID"),
                                    {id});
    QStringList accounts;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        accounts << rs.trimmed(u"SellAccCode") + QStringLiteral("/") + rs.trimmed(u"SellTaxAccCode");
    EXPECT_EQ(accounts, QStringList({"510101/21710105", "5101/21710105", "510101/21710105"}));
}

// A value that does not fit its column is told on the line that holds it,
// and nothing of the invoice is stored; so is a figure of more decimals than
// the account set keeps (two here), at its cell, never rounded.
TEST_F(DbInvoiceStore, AValueTooLargeForItsColumnIsToldOnItsLine)
{
    const struct {
        const char *what;
        std::function<void(ly::InvoiceLine &)> spoil;
        const char *cell;
    } cases[] = {
        {"remark", [](ly::InvoiceLine &l) { l.remark = QString(256, u'备'); }, ""},
        {"price", [](ly::InvoiceLine &l) { l.taxUnitPrice = Decimal::fromString(QString(30, u'9')); }, "006"},
        {"quantity", [](ly::InvoiceLine &l) { l.quantity = Decimal::fromString(QStringLiteral("2.125")); }, "005"},
        {"discount", [](ly::InvoiceLine &l) { l.discountMoney = Decimal::fromString(QStringLiteral("12.345")); }, "013"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InvoiceDraft d = typedInvoice();
        d.lines.append(typedLine());
        d.lines.append(typedLine());
        c.spoil(d.lines[1]);
        const ly::BillOutcome o = invoices().save(d);
        EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
        EXPECT_EQ(o.line, 2);
        if (*c.cell) {
            EXPECT_EQ(o.column, QString::fromLatin1(c.cell));
        }
        EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")) + count(QStringLiteral("Xs_InvoiceBillSub")), 0);
    }
    // Two hundred lines and their links go in with the invoice.
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft many = picked({{a, 1, "0.05"}});
    for (int i = 1; i < 200; ++i)
        many.lines.append(picked({{a, 1, "0.05"}}).lines);
    const long long id = saveInvoice(many);
    EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillSub"), QStringLiteral("InvoiceBillMainID = ?"), {id}), 200);
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("InvoiceBillMainID = ?"), {id}), 200);
    ASSERT_TRUE(posting().audit(id));
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("10"));
}

// Every line keeps its invoice's number, date and department, customer and
// salesperson codes as the header holds them (NULL for none), through a
// save and an edit that moves the invoice to other codes and another day:
// the sales detail list orders the lines by them and keeps to its range by
// the date.
TEST_F(DbInvoiceStore, EveryLineKeepsItsInvoicesNumberDateAndCodes)
{
    owner().execute(QStringLiteral("INSERT INTO Gy_Department (DeptCode, DeptName) VALUES ('D1', '一部'), ('D2', '二部')"));
    owner().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('P1', '甲')"));
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    InvoiceDraft d = picked({{a, 1, "4"}, {a, 2, "10"}});
    d.header.deptCode = QStringLiteral("D1");
    d.header.personCode = QStringLiteral("P1");
    const long long id = saveInvoice(d);
    const auto copies = [&] {
        const ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m "
                           "ON m.InvoiceBillMainID = s.InvoiceBillMainID WHERE m.InvoiceBillMainID = ? "
                           "AND s.InvoiceCode = m.InvoiceCode AND s.InvoiceDate = m.InvoiceDate AND s.cusCode = m.cusCode AND "
                           "COALESCE(s.deptCode, '-') = COALESCE(m.deptCode, '-') AND "
                           "COALESCE(s.personCode, '-') = COALESCE(m.personCode, '-')"),
            {id});
        return rs.toInt64(0, 0);
    };
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillSub WHERE InvoiceBillMainID = ? AND "
                                   "deptCode = 'D1' AND personCode = 'P1'"),
                    {id})
                  .toLongLong(),
              2);

    InvoiceDraft edit = *invoices().load(id);
    edit.header.deptCode = QStringLiteral("D2");
    edit.header.personCode.clear();
    edit.header.date = edit.header.date.addDays(1);
    ASSERT_TRUE(invoices().save(edit));
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillSub WHERE InvoiceBillMainID = ? AND "
                                   "deptCode = 'D2' AND personCode IS NULL AND InvoiceDate = ?"),
                    {id, edit.header.date})
                  .toLongLong(),
              2);
}
