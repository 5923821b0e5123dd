/*
 * Shows one money receipt in a header-only document window and passes its saving, deleting and
 * auditing to ReceiptStore. Text and hidden tags travel both ways: showRead puts a row of the view
 * into the fields, draft gathers them into a ReceiptDraft, and saveDocument puts the number, id
 * and version from the save back. Each field's tag carries the code or flag behind its text, so
 * the two have to be set together. Connection and operator context are fetched anew for each
 * action, since a login can replace them.
 */
#include "sales/receipts/ReceiptWindow.h"

#include "core/DocumentFailure.h"
#include "core/OperatorReads.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "db/RowVersion.h"

#include <QAction>

namespace ly {

namespace {

// Asked afresh at every use: a re-login swaps the connection objects.
Connection &conn() { return Session::current().DataConnect(); }

} // namespace

// Static because the constructor passes its result to the base class, before this object's own
// part exists.
DocumentDescription Xs_M_ReturnMoney::receiptDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("Xs_M_ReturnMoney");
    d.billCode = kReceiptBillCode;
    d.rightEdit = kReceiptEditRight;
    d.rightCheck = kReceiptCheckRight;
    d.headerTable = QStringLiteral("Xs_ReturnMoney");
    d.idColumn = QStringLiteral("ReturnMoneyID");
    d.dateColumn = QStringLiteral("ReturnDate");
    d.view = QStringLiteral("Xs_V_ReturnMoney");
    // A receipt has no closer: the empty column and the field index -1 belong together, and
    // runStateAction turns down Close and Reopen to match.
    d.closerColumn.clear();
    d.numberField = FNumber;
    d.dateField = FDate;
    d.makerField = FMaker;
    d.checkerField = FChecker;
    d.closerField = -1;
    d.hasLines = false;
    d.toolbar = documentToolbarWithout({QStringLiteral("zh"), QStringLiteral("sh"), QStringLiteral("dk"),
                                        QStringLiteral("gb")});
    d.enterTabLimit = 50;
    return d;
}

Xs_M_ReturnMoney::Xs_M_ReturnMoney(QWidget *parent) : DocumentWindow(receiptDescription(), parent) {}

// The values are matched to ReceiptContext by position alone. The last four are all plain ints, so
// a changed order there would still compile and swap widths with decimals.
ReceiptContext Xs_M_ReturnMoney::context() const
{
    const Session &s = Session::current();
    return {s.ctx.Str_OperatorCode, s.ctx.Str_OperatorName, s.ctx.Dat_BusinessDate, s.params.Int_AmountDecimals,
            s.params.Int_AmountWidth,   s.params.Int_PriceWidth,    s.params.Int_PriceDecimals};
}

ReceiptDraft Xs_M_ReturnMoney::draft() const
{
    ReceiptDraft d;
    // Status "2" gives id 0, which the store takes as a new receipt that needs a number and an id;
    // otherwise the save edits the row of billId().
    d.id = operStatus().trimmed() == u"2" ? 0 : billId();
    d.rowVersion = loadedRowVersion();
    const auto text = [this](int i) { return headerText(i).trimmed(); };
    const auto tag = [this](int i) { return headerTag(i).trimmed(); };
    d.number = text(FNumber);
    d.date = text(FDate);
    d.typeCode = tag(FType);
    d.customerCode = tag(FCustomer);
    d.settlementCode = tag(FSettlement);
    d.deptCode = tag(FDepartment);
    d.personCode = tag(FPerson);
    d.bank = text(FBank);
    d.bankAccount = text(FBankAccount);
    d.processor = text(FProcessor);
    // The text decides, not the tag: with an empty currency text the code stays empty, which the
    // store reads as the standard currency at rate 1, whatever the tag still holds.
    if (!text(FCurrency).isEmpty())
        d.currencyCode = tag(FCurrency);
    d.rate = text(FRate);
    // The rate field's tag is the conversion flag. With amount 100 and rate 8, "1" divides to 12.5
    // in the standard currency and "0" multiplies to 800.
    d.convertFlag = tag(FRate);
    d.billNo = text(FBillNo);
    d.amount = text(FAmount);
    d.signer = text(FSigner);
    d.signDate = text(FSignDate);
    d.remark = text(FRemark);
    d.maker = text(FMaker);
    d.kept = keptRows();
    return d;
}

DocumentWindow::DocumentShowing Xs_M_ReturnMoney::readDocument(qint64 id)
{
    Connection &c = conn();
    // The version is read before the row. If another user saves between the two reads, the window
    // holds the older version with the newer values, so a later save sees a mismatch; the other
    // order would pair old values with the new version and hide that change.
    const long long version = readRowVersion(c, QStringLiteral("Xs_ReturnMoney"), QStringLiteral("ReturnMoneyID"), id);
    RecordSet rs = c.query(QStringLiteral("SELECT * FROM Xs_V_ReturnMoney WHERE ReturnMoneyID = ?"), {id});
    // No field has been touched yet, so a receipt that is gone leaves the header as it was.
    if (rs.recordCount() == 0)
        return {};
    // The record set moves into the returned function, which fills the fields only when it is run.
    // It captures the window itself and so must not outlive it.
    return [this, id, version, rs = std::move(rs)] { showRead(id, version, rs); };
}

void Xs_M_ReturnMoney::showRead(qint64 id, long long version, const RecordSet &rs)
{
    setLoadedRowVersion(version);
    // An invalid date or one in 1900 or earlier shows as empty: 1900-01-01 gives no text,
    // 2024-03-05 gives "2024-03-05".
    const auto date = [&](QStringView column) {
        const QDate d = rs.date(column);
        return d.isValid() && d.year() > 1900 ? d.toString(Qt::ISODate) : QString();
    };
    setHeaderValue(FDate, date(u"ReturnDate"));
    setHeaderValue(FNumber, rs.trimmed(u"ReturnMoneyCode"), QString::number(id));
    setHeaderValue(FType, rs.trimmed(u"RmtName"), rs.trimmed(u"RmtCode"));
    setHeaderValue(FCustomer, rs.trimmed(u"cusName"), rs.trimmed(u"cusCode"));
    setHeaderValue(FSettlement, rs.trimmed(u"SsName"), rs.trimmed(u"SsCode"));
    setHeaderValue(FDepartment, rs.trimmed(u"deptName"), rs.trimmed(u"deptCode"));
    setHeaderValue(FPerson, rs.trimmed(u"personName"), rs.trimmed(u"personCode"));
    setHeaderValue(FBank, rs.trimmed(u"bank"));
    setHeaderValue(FBankAccount, rs.trimmed(u"bankaccount"));
    setHeaderValue(FProcessor, rs.trimmed(u"Processor"));
    setHeaderValue(FCurrency, rs.trimmed(u"foreigncurrname"), rs.trimmed(u"foreigncurrcode"));
    setHeaderValue(FRate, rs.dec(u"exchrate").toString(), QString::number(rs.toInt(u"ConVertFlag")));
    setHeaderValue(FBillNo, rs.trimmed(u"billno"));
    setHeaderValue(FAmount, rs.dec(u"ReturnMoney").toString());
    setHeaderValue(FSigner, rs.trimmed(u"signer"));
    setHeaderValue(FSignDate, date(u"signdate"));
    setHeaderValue(FRemark, rs.trimmed(u"remark"));
    setHeaderValue(FMaker, rs.trimmed(u"maker"));
    setHeaderValue(FChecker, rs.trimmed(u"Checker"));
}

// If several currencies carry the standard flag, the lowest code wins; if none does, currency and
// rate are left alone.
void Xs_M_ReturnMoney::newDocumentDefaults()
{
    const RecordSet cur = conn().query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                                      "FROM Gy_ForeignCurrency WHERE StandardFlag = 1 ORDER BY ForeignCurrCode"));
    if (cur.recordCount() > 0) {
        setHeaderValue(FCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        setHeaderValue(FRate, cur.dec(u"AccRate").toString(),
                       cur.toInt(u"ConvertFlag") != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void Xs_M_ReturnMoney::headerFieldChecked(int index)
{
    if (index == FCustomer) {
        // The customer's department, salesperson, bank and account fill the
        // fields still empty; no customer (or an unknown one) empties them.
        const QString customer = headerTag(FCustomer).trimmed();
        const RecordSet rs = readWithinRange(
            conn(),
            {QStringLiteral("SELECT c.PersonCode, c.DeptCode, c.bank, c.bankaccount, p.PersonName, d.DeptName "
                            "FROM Gy_Customer c LEFT JOIN Gy_Person p ON p.PersonCode = c.PersonCode "
                            "LEFT JOIN Gy_Department d ON d.DeptCode = c.DeptCode WHERE c.CusCode = ?"),
             {customer}},
            sessionRange());
        if (customer.isEmpty() || headerText(FCustomer).trimmed().isEmpty() || rs.recordCount() == 0) {
            for (int f : {FDepartment, FPerson, FBank, FBankAccount})
                setHeaderValue(f, QString());
            return;
        }
        // Only the field's text is tested, so values already there survive a change of customer:
        // going straight from one customer to another keeps the first one's department, while
        // emptying the customer in between clears it.
        const auto fillEmpty = [&](int field, const QString &text, const QString &tag) {
            if (headerText(field).trimmed().isEmpty())
                setHeaderValue(field, text, tag);
        };
        fillEmpty(FDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
        fillEmpty(FPerson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
        fillEmpty(FBank, rs.trimmed(u"bank"), QString());
        fillEmpty(FBankAccount, rs.trimmed(u"bankaccount"), QString());
    } else if (index == FCurrency) {
        // The currency's booking rate and conversion flag; none without a currency.
        if (headerText(FCurrency).trimmed().isEmpty()) {
            setHeaderValue(FRate, QString(), QString());
            return;
        }
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
            {headerTag(FCurrency).trimmed()});
        // A currency code without a row leaves the rate and its flag as they stand.
        if (rs.recordCount() > 0)
            setHeaderValue(FRate, rs.dec(u"AccRate").toString(),
                           rs.toInt(u"ConvertFlag") != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

bool Xs_M_ReturnMoney::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    ReceiptDraft d = draft();
    const BillOutcome outcome = ReceiptStore(conn(), context()).save(d);
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // The save wrote a new row or changed the version of the old one. Without these values the
    // next save would still carry the earlier version and look like a conflict with another user.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVersion);
    setHeaderValue(FNumber, d.number, QString::number(d.id));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

DocumentWindow::DeleteResult Xs_M_ReturnMoney::deleteDocument(qint64 id)
{
    // The store's remove throws on a failure instead of returning it, so the exception is turned
    // into a message here and the delete reported as refused.
    try {
        return deleteOutcome(ReceiptStore(conn(), context()).remove(id), kReceiptGone);
    } catch (const std::exception &e) {
        ShowMsg(documentFailureMessage(e, QStringLiteral("单据删除过程中出现未知错误,程序自动恢复保存前状态!")), MsgOk,
                IconStop);
    }
    return DeleteResult::Refused;
}

bool Xs_M_ReturnMoney::runStateAction(StateAction action)
{
    // Built for this one action, because the store keeps a reference to the connection, which a
    // new login swaps.
    ReceiptStore store(conn(), context());
    BillOutcome outcome;
    switch (action) {
    case StateAction::Audit:
        outcome = store.audit(billId());
        break;
    case StateAction::Unaudit:
        outcome = store.unaudit(billId());
        break;
    case StateAction::Close:
    case StateAction::Reopen:
        return false;
    }
    return tellOutcome(outcome);
}

// Open modes other than View leave both buttons as they are, and a key without a button is
// skipped.
void Xs_M_ReturnMoney::afterOpenMode()
{
    // A receipt viewed from a report is read only: no audit either way.
    if (windowParams().Str_CallParam == OpenMode::View)
        for (const char *key : {"shsh", "shqs"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setEnabled(false);
}

void registerReceiptWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_M_ReturnMoneyKind, [] { return new Xs_M_ReturnMoney; });
}

} // namespace ly
