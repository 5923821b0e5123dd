#include "purchasing/PurchasePeriodFixture.h"

#include "core/LineArithmetic.h"
#include "core/PeriodGuard.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

#include <QSet>
#include <map>

using ly::BillOutcome;
using ly::Decimal;
using ly::SaveMode;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// Audited invoices of 2024 through the store, in the standard currency:
//   February  S001 P001  4 at 10.5         S001 P002  0.1 at 1
//   March     S002 P002  6 at 2, settled in March
//             S001 P002  0.2 at 1
//   April     S001 P001  5 at 10.5         S001 P002  0.3 at 1, red
//             S001 P001  1 at 10.5, red
//   May       S001 P001  2 at 10.5
// and one May invoice of S001 P001 not audited. P002 of S001 comes to
// 0.1 + 0.2 - 0.3, which SQLite's binary sums do not make 0.
class DbPurchaseCloseSnapshot : public PurchasePeriodDbTest {
protected:
    void SetUp() override
    {
        PurchasePeriodDbTest::SetUp();
        // Purchasing closes its months once its opening is closed.
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'Cg' "
                                      "AND ItemCode = 'Cg_StartAccount'"));
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                         {QStringLiteral("SupplierName"), QStringLiteral("富昌电子")}});
        audited(3, "2024-02-10", "S001", "P001", "4", "10.5");
        audited(3, "2024-02-12", "S001", "P002", "0.1", "1");
        const long long settled = audited(3, "2024-03-05", "S002", "P002", "6", "2");
        audited(3, "2024-03-08", "S001", "P002", "0.2", "1");
        april = audited(3, "2024-04-15", "S001", "P001", "5", "10.5");
        audited(5, "2024-04-16", "S001", "P002", "0.3", "1");
        aprilRed = audited(5, "2024-04-18", "S001", "P001", "1", "10.5");
        audited(3, "2024-05-06", "S001", "P001", "2", "10.5");
        ly::PurchaseInvoiceDraft d = draft(3, "2024-05-07", "S001", "P001", "7", "10.5");
        mayUnaudited = saveInvoice(d);

        // The settlement, as the warehouse's settlement writes it.
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum) VALUES (1, 'JS1')"));
        conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                      "InOutSubId) VALUES (1, ?, 0, 0)"),
                       {settled});
        conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = ?, BanlanKjYear = 2024, BanlanPeriod = 3 "
                                      "WHERE InvoiceMainID = ?"),
                       {QDate(2024, 3, 20), settled});
    }

    ly::PurchaseInvoiceDraft draft(int kind, const char *date, const char *supplier, const char *material,
                                   const char *quantity, const char *price) const
    {
        ly::PurchaseInvoiceDraft d = invoice(kind, {QString::fromLatin1(material)});
        d.header.set(ly::IvFieldDate, QString::fromLatin1(date));
        d.header.set(ly::IvFieldSupplier, QString(), QString::fromLatin1(supplier));
        const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kind);
        ly::PurchaseInvoiceLine &l = d.lines.front();
        l.setCell(k.quantity, QString::fromLatin1(quantity));
        l.setCell(k.price, QString::fromLatin1(price));
        ly::checkPurchaseInvoiceNumberCell(l, kind, k.price, 4, 2);
        return d;
    }
    long long audited(int kind, const char *date, const char *supplier, const char *material, const char *quantity,
                      const char *price)
    {
        ly::PurchaseInvoiceDraft d = draft(kind, date, supplier, material, quantity, price);
        const long long id = saveInvoice(d);
        const BillOutcome o = actions().audit(id, auditRight(kind));
        EXPECT_TRUE(o) << s(o.message);
        return id;
    }
    ly::PurchaseInvoiceActions actions() { return ly::PurchaseInvoiceActions(conn(), invoiceContext()); }
    ly::PurchaseInvoiceStore store() { return ly::PurchaseInvoiceStore(conn(), invoiceContext()); }
    static QString auditRight(int kind) { return QString::fromUtf16(ly::purchaseInvoiceKind(kind)->auditRight); }

    void call(const QString &procedure, const QVariantList &args)
    {
        ly::Transaction tx(conn());
        conn().callProc(procedure, args);
        tx.commit();
    }
    void close(int period) { call(QStringLiteral("CG_SP_Account"), {2024, period, QStringLiteral("张经理")}); }
    void undo(int period) { call(QStringLiteral("CG_SP_CancelAccount"), {2024, period}); }

    // "supplier material quantity money" per row of a set of pairs.
    using Balance = std::map<std::pair<QString, QString>, std::pair<Decimal, Decimal>>;
    static QStringList shown(const Balance &b)
    {
        QStringList out;
        for (const auto &[key, v] : b)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(key.first, key.second, ly::fixedText(v.first, 6), ly::fixedText(v.second, 4));
        return out;
    }
    // The snapshot of (2024, period) as the close stored it.
    QStringList snapshot(int period)
    {
        Balance b;
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT SupplierCode, MNumber, StartWayQuan, StartWayMoney "
                                                             "FROM Cg_Account WHERE Kjyear = 2024 AND Period = ?"),
                                              {period});
        for (int r = 0; r < rs.recordCount(); ++r)
            b[{rs.text(r, 0).trimmed(), rs.text(r, 1).trimmed()}] = {rs.dec(r, 2), rs.dec(r, 3)};
        return shown(b);
    }
    // The goods in transit at the opening of (2024, period), added up here
    // from the stored invoice lines: what every audited invoice of an earlier
    // period brought, less what settlements of an earlier period took out
    // (quantity with its wastage, money with its unreasonable wastage and
    // charges); pairs that come to nothing make no row.
    QStringList rebuild(int period)
    {
        const int key = 2024 * 100 + period;
        QSet<long long> named;
        const ly::RecordSet rel = conn().query(QStringLiteral("SELECT InvoiceMainID FROM Kf_BalanceRelation"));
        for (int r = 0; r < rel.recordCount(); ++r)
            named.insert(rel.toInt64(r, 0));
        const ly::RecordSet rs = conn().query(QStringLiteral(
            "SELECT m.InvoiceMainID, m.SupplierCode, m.Checker, m.KjYear, m.Period, m.BanlanKjYear, m.BanlanPeriod, "
            "s.Mnumber, s.Quantity, s.TotalMoneyBb, s.DistributeCharge, s.InreasonWasteQuan, s.NotinreasonWasteQuan, "
            "s.NotinreasonWasteMoney FROM Cg_InvoiceMain m JOIN Cg_InvoiceSub s ON s.InvoiceMainID = m.InvoiceMainID"));
        Balance b;
        for (int r = 0; r < rs.recordCount(); ++r) {
            if (rs.text(r, 2).trimmed().isEmpty())
                continue;
            auto &[q, m] = b[{rs.text(r, 1).trimmed(), rs.text(r, 7).trimmed()}];
            if (rs.toInt64(r, 3) * 100 + rs.toInt64(r, 4) < key) {
                q += rs.dec(r, 8);
                m += rs.dec(r, 9);
            }
            if (named.contains(rs.toInt64(r, 0)) && !rs.isNull(r, 5) && rs.toInt64(r, 5) * 100 + rs.toInt64(r, 6) < key) {
                q -= rs.dec(r, 8) + rs.dec(r, 11) + rs.dec(r, 12);
                m -= rs.dec(r, 9) + rs.dec(r, 13) + rs.dec(r, 10);
            }
        }
        std::erase_if(b, [](const auto &e) { return e.second.first.isZero() && e.second.second.isZero(); });
        return shown(b);
    }

    long long april = 0, aprilRed = 0, mayUnaudited = 0;
};

TEST_F(DbPurchaseCloseSnapshot, WhatTheCloseWroteStaysEqualToTheDocumentsThroughRefusalsAnUndoAndASecondClose)
{
    for (int p = 1; p <= 3; ++p)
        close(p);
    const QStringList beforeApril = footprint();
    close(4);
    for (int p = 2; p <= 5; ++p)
        EXPECT_EQ(snapshot(p), rebuild(p)) << "the opening of period " << p;
    EXPECT_EQ(snapshot(5), (QStringList{QStringLiteral("S001 P001 8.000000 84.0000")}));

    // April's invoices stay as the close counted them.
    const QString closed = ly::purchasePeriodClosedMessage(QStringLiteral("发票日期"));
    const QStringList afterClose = footprint();
    EXPECT_EQ(s(actions().unaudit(april, auditRight(3)).message), s(closed));
    EXPECT_EQ(s(actions().unaudit(aprilRed, auditRight(5)).message), s(closed));
    ly::PurchaseInvoiceDraft again = draft(3, "2024-04-20", "S001", "P001", "9", "10.5");
    EXPECT_EQ(s(store().save(again, SaveMode::New, {}).message), s(closed));
    ly::PurchaseInvoiceDraft may;
    ASSERT_EQ(store().load(mayUnaudited, may), ly::InvoiceLoad::Loaded);
    may.header.set(ly::IvFieldDate, QStringLiteral("2024-04-30"));
    EXPECT_EQ(s(store().save(may, SaveMode::Edit, {}).message), s(closed));
    EXPECT_EQ(footprint(), afterClose);

    // The undo takes back the snapshot of May and nothing else.
    undo(4);
    EXPECT_EQ(footprint(), beforeApril);

    // Changed while open: the ordinary invoice's 5 become 6, the red one goes.
    ASSERT_TRUE(actions().unaudit(april, auditRight(3)));
    ly::PurchaseInvoiceDraft changed;
    ASSERT_EQ(store().load(april, changed), ly::InvoiceLoad::Loaded);
    const ly::InvoiceLineKeys k = ly::invoiceLineKeys(3);
    changed.lines.front().setCell(k.quantity, QStringLiteral("6"));
    ly::checkPurchaseInvoiceNumberCell(changed.lines.front(), 3, k.quantity, 4, 2);
    ASSERT_TRUE(store().save(changed, SaveMode::Edit, {}));
    ASSERT_TRUE(actions().audit(april, auditRight(3)));
    ASSERT_TRUE(actions().unaudit(aprilRed, auditRight(5)));
    ASSERT_TRUE(store().remove(aprilRed));

    close(4);
    EXPECT_EQ(snapshot(5), rebuild(5));
    EXPECT_EQ(snapshot(5), (QStringList{QStringLiteral("S001 P001 10.000000 105.0000")}));
}
