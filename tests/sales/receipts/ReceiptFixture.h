/*
 * Gives the receipt tests their database fixture, their ready-made documents and a recording
 * double for the receipt window. The helpers build on the invoice fixture: a draft is saved and
 * audited through a ReceiptStore, a delivery is turned into a credit sale, and a test can then
 * post one against the other. State passes between these steps through the database, so a check
 * reads the tables and not the helper objects. The expectations are non-fatal, so a failed save or
 * audit is reported while the helper still returns an id.
 */
#pragma once
#include "sales/invoices/InvoiceFixture.h"

#include "app/AdminSteps.h"
#include "app/Dispatcher.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "core/Session.h"
#include "sales/receipts/ReceiptList.h"
#include "sales/reports/ReceiptReport.h"
#include "sales/receipts/WriteOffWindow.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/WriteOff.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "widgets/Grid.h"
#include "db/RowVersion.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace ly;

namespace {

// Empty cells stay visible between the commas: four cells 100, empty, 5, empty give "100,,5,". An
// empty list and a list of one empty cell both give "".
std::string str(const QStringList &l) { return l.join(u',').toStdString(); }

// The receipt window as the report sees it: records how it was opened.
class FakeReceiptWindow : public QDialog, public ParameterizedWindow<DocumentOpen>, public ResultWindow<DocumentResult> {
public:
    // Grows by one entry per setWindowParams call, so a test can check both how often the window
    // was opened and with what.
    std::vector<DocumentOpen> opens;
    void setWindowParams(const DocumentOpen &p) override { opens.push_back(p); }
    DocumentResult windowResult() const override { return {true}; }
};

} // namespace

// Receipts of customer C001 and write-offs against credit-sale deliveries of
// the invoices' account set (lines of 10 at 11.70 in USD at 7: 819 each in
// the standard currency).
class DbReceipts : public InvoiceDbTest {
protected:
    ReceiptContext receiptContext(const QString &op = QStringLiteral("001")) const
    {
        const SalesOrderContext o = context(op);
        return {o.operatorCode, o.operatorName, o.businessDate, 2};
    }
    ReceiptStore receipts(Connection &c) const { return ReceiptStore(c, receiptContext()); }
    ReceiptStore receipts() { return receipts(conn()); }
    // The date is fixed here, while receiptContext takes its own from the order context.
    WriteOffPosting writeOff(Connection &c) const { return WriteOffPosting(c, {QStringLiteral("张经理"), QDate(2024, 4, 15), 2024, 4, 2}); }

    // Amount and rate stay text, so no binary floating point touches them. With the defaults,
    // "100" is 100 USD at 7, or 700 in the standard currency.
    static ReceiptDraft draft(const char *amount, const char *currency = "USD", const char *rate = "7",
                              const char *flag = "0")
    {
        ReceiptDraft d;
        d.date = QStringLiteral("2024-04-15");
        d.customerCode = QStringLiteral("C001");
        d.currencyCode = QString::fromLatin1(currency);
        d.rate = QString::fromLatin1(rate);
        d.convertFlag = QString::fromLatin1(flag);
        d.amount = QString::fromLatin1(amount);
        d.maker = QStringLiteral("张经理");
        return d;
    }
    // A saved and audited receipt; returns its id.
    long long auditedReceipt(const char *amount)
    {
        // Blank currency, rate and flag make this a standard-currency receipt, so "819" covers
        // exactly one delivery line.
        ReceiptDraft d = draft(amount, "", "", "");
        EXPECT_TRUE(receipts().save(d));
        // Must follow the save, which fills in d.id.
        EXPECT_TRUE(receipts().audit(d.id));
        return d.id;
    }
    // An audited credit-sale delivery that needs no delivery receipt.
    long long creditDelivery(const QStringList &materials = {QStringLiteral("M001")})
    {
        const long long id = auditedDelivery(materials);
        // Set directly on the row once the delivery is audited.
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET ConsignFlag = 1, kdflag = 0 WHERE ConsignBillMainID = ?"),
                       {id});
        return id;
    }
    QString receiptColumn(long long id, const char *column)
    {
        // A placeholder cannot stand for a column name, so the name goes into the SQL text and
        // must be a literal from the test; the id is bound.
        return Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?")
                                              .arg(QString::fromLatin1(column)),
                                          {id}))
            .toString();
    }
    // Written-off money on both sides equals the sum of the write-off rows.
    void expectBalancedBooks()
    {
        // COALESCE turns the null sum of an empty table into 0, so the check also holds before
        // anything is posted.
        const Decimal goods = Decimal::fromVariant(value(QStringLiteral("SELECT COALESCE(SUM(CapitalUsedMoney), 0) FROM Xs_MoneyWare WHERE billtype = 1")));
        const Decimal paid = Decimal::fromVariant(value(QStringLiteral("SELECT COALESCE(SUM(CapitalUsedMoney), 0) FROM Xs_MoneyWare WHERE billtype = 0")));
        const Decimal lines = Decimal::fromVariant(value(QStringLiteral("SELECT COALESCE(SUM(CapReturnMoney), 0) FROM Xs_ConsignBillSub")));
        // What a receipt has used is its amount less what remains: 819 with 0 left counts as 819.
        const Decimal used = Decimal::fromVariant(value(QStringLiteral("SELECT COALESCE(SUM(CapitalReturnMoney - CapitalRemainMoney), 0) FROM Xs_ReturnMoney")));
        // Three comparisons tie all four sums together. They cover whole tables, so a write-off
        // row inserted by hand without its counterparts upsets them.
        EXPECT_EQ(goods.toString(), paid.toString());
        EXPECT_EQ(lines.toString(), goods.toString());
        EXPECT_EQ(used.toString(), paid.toString());
    }
};
