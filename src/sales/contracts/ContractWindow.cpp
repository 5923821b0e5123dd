#include "sales/contracts/ContractWindow.h"
#include "core/FieldChecks.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractLineRules.h"
#include "sales/contracts/ContractStore.h"
#include "sales/orders/SalesOrderLayout.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/SalesDocumentWindow.h"

#include <QDate>
#include <QScopedValueRollback>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

DocumentDescription contractDescription()
{
    DocumentDescription d = salesDocumentDescription(
        {QStringLiteral("Xs_C_Contract"), kContractBillCode, kRightContractEdit, kRightContractCheck,
         kRightContractClose, QStringLiteral("XS_ContractMain"), QStringLiteral("XS_ContractSub"),
         QStringLiteral("ContractMainId"), QStringLiteral("ContractDate"), QStringLiteral("Xs_V_Contract")},
        {CFieldCode, CFieldDate, CFieldMaker, CFieldChecker, CFieldCloser});
    d.closeDateColumn = QStringLiteral("CloseDate");
    // Enter moves on from the fields up to tab position 20.
    d.enterTabLimit = 21;
    d.printQuestion = QStringLiteral("请确认是否打印当前单据!");
    return d;
}

QDate isoDate(const QString &text) { return readTypedDate(text).value_or(QDate()); }

} // namespace

Xs_C_Contract::Xs_C_Contract(QWidget *parent) : DocumentWindow(contractDescription(), parent)
{
    entry->confirmKeptIn(QStringLiteral("001"), saleMaterialRule);
}

// --------------------------------------------------------------- the contract on screen

ContractLine Xs_C_Contract::lineOfRow(int row) const
{
    ContractLine line;
    readLineCells(row, line, contractColumnCodes());
    return line;
}

void Xs_C_Contract::showLine(int row, const ContractLine &line) { showLineCells(row, line, contractColumnCodes()); }

ContractHeader Xs_C_Contract::contractHeader() const
{
    ContractHeader h;
    readHeaderFields(h, ContractFieldCount);
    return h;
}

ContractDraft Xs_C_Contract::draft() const
{
    return shownDraft<ContractDraft>(*this, contractHeader(), [this](int row) { return lineOfRow(row); });
}

// --------------------------------------------------------------- loading

void Xs_C_Contract::applyOperatorRules()
{
    // Every operator sees the same fields and columns; only the context is read.
    ctx_ = SalesOrderContext::fromSession(conn(), Int_OperatorDept);
}

DocumentWindow::DocumentShowing Xs_C_Contract::readDocument(qint64 id)
{
    std::optional<ContractDraft> loaded = ContractStore(conn(), ctx_).load(id);
    if (!loaded)
        return {};
    return [this, loaded = std::move(*loaded)] {
        setLoadedRowVersion(loaded.rowVersion);
        for (int i = 0; i < ContractFieldCount; ++i)
            setHeaderValue(i, loaded.header.fieldText(i), loaded.header.fieldTag(i));
        for (const ContractLine &line : loaded.lines)
            showLine(entry->appendLine(), line);
    };
}

// --------------------------------------------------------------- new contract

void Xs_C_Contract::newDocumentDefaults()
{
    // The standard currency, its rate and conversion flag; the rate follows
    // the currency and is not typed in a new contract.
    RecordSet cur = conn().query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                                "FROM Gy_ForeignCurrency WHERE StandardFlag = 1 ORDER BY ForeignCurrCode"));
    if (cur.recordCount() > 0) {
        cur.moveFirst();
        setHeaderValue(CFieldCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        setHeaderValue(CFieldExchangeRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (EntryField *rate = LrText(CFieldExchangeRate))
        rate->setEnabled(false);
}

// --------------------------------------------------------------- header fields

void Xs_C_Contract::headerFieldAction(int index)
{
    if (index == CFieldQuotation)
        ImportQuotation();
}

void Xs_C_Contract::ImportQuotation()
{
    ContractDraft d = draft();
    const BillOutcome outcome = fillContractFromQuotation(conn(), headerText(CFieldQuotation), d, ctx_.operatorCode);
    if (!outcome) {
        ShowMsg(outcome.message, MsgOk, IconInformation);
        // A contract being edited keeps what it holds and only loses the
        // number; a new one starts afresh.
        if (operStatus() == u"3")
            setHeaderValue(CFieldQuotation, QString(), QString());
        else
            NewBill();
        return;
    }
    // Written as loading writes: what the quotation holds counts as checked,
    // a field handed back the row it kept keeps its marks. Number and date
    // stay as they are.
    for (int i = CFieldQuotation; i < ContractFieldCount; ++i)
        setHeaderValue(i, d.header.fieldText(i), d.header.fieldTag(i));
    askHeaderFieldsAgain(kContractFieldsAskedAgainFromQuotation);
    // The quotation's lines replace the grid's: nothing of an earlier fill
    // or of the lines typed before stays.
    entry->clearRows();
    for (const ContractLine &line : d.lines)
        showLine(entry->appendLine(), line);
    entry->PadGridRows();
    if (EntryField *customer = LrText(CFieldCustomer))
        customer->setEnabled(false);
    entry->UpdateAllTotals();
}

bool Xs_C_Contract::dueBeforeContractDate() const
{
    const QDate due = isoDate(headerText(CFieldFinishDate));
    const QDate signedOn = isoDate(headerText(CFieldDate));
    return due.isValid() && signedOn.isValid() && due < signedOn;
}

void Xs_C_Contract::headerFieldChecked(int index)
{
    if (index == CFieldCurrency && !headerText(CFieldCurrency).trimmed().isEmpty()) {
        RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                   "WHERE ForeignCurrCode = ?"),
                                    {headerTag(CFieldCurrency).trimmed()});
        if (rs.recordCount() > 0) {
            rs.moveFirst();
            if (EntryField *rate = LrText(CFieldExchangeRate)) {
                rate->setValue(rs.dec(u"AccRate").toString(),
                               rs.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
                // Written as typing writes it: checked again when left or saved.
                rate->markUnchecked();
            }
            // A currency without a usable rate is told at once and stays to be
            // mended; the save refuses it too.
            if (rs.dec(u"AccRate") <= Decimal() && !savingFields_)
                refuseHeaderField(CFieldCurrency, kContractRateMessage, IconStop, false);
        }
    }
    // A rate typed in an edited contract: a number above zero, told at the field.
    if (index == CFieldExchangeRate && !savingFields_ && !headerText(CFieldCurrency).trimmed().isEmpty()) {
        Decimal rate;
        if (const BillOutcome o = contractRate(contractHeader(), rate); !o)
            refuseHeaderField(CFieldExchangeRate, o.message, IconStop, false);
    }
    // The due date, compared as a date. While the save checks the fields the
    // store tells this and the rate itself, once.
    if (index == CFieldFinishDate && !savingFields_ && dueBeforeContractDate())
        refuseHeaderField(CFieldFinishDate, kFinishBeforeContract, IconInformation);
    FillCustomerDefaults(index);
}

void Xs_C_Contract::refuseHeaderField(int index, const QString &message, int icon, bool takeFocus)
{
    ShowMsg(message, MsgOk, icon);
    if (EntryField *field = LrText(index)) {
        // Checked again when left or saved.
        field->markUnchecked();
        if (takeFocus && field->isEnabled())
            field->setFocus(Qt::OtherFocusReason);
    }
}

void Xs_C_Contract::FillCustomerDefaults(int index)
{
    if (headerText(CFieldCurrency).trimmed().isEmpty())
        setHeaderValue(CFieldExchangeRate, QString(), QString());
    // Only the customer a quotation brought, and not while a grid cell waits for its check.
    if (index != CFieldQuotation || !entry->Bl_CellChecked)
        return;
    RecordSet rs = readCustomerDefaults(conn(), headerTag(CFieldCustomer).trimmed());
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    if (!rs.isNull(u"PersonCode") && !rs.trimmed(u"PersonName").isEmpty())
        setHeaderValue(CFieldSalesperson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    if (!rs.isNull(u"DeptCode") && !rs.trimmed(u"DeptName").isEmpty())
        setHeaderValue(CFieldDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    if (!rs.isNull(u"DesAddress"))
        setHeaderValue(CFieldConsignAddress, rs.trimmed(u"DesAddress"));
    // Written as typing writes them: a salesperson or department the
    // customer names but the files no longer hold is told when left or saved.
    for (int f : {CFieldSalesperson, CFieldDepartment, CFieldConsignAddress})
        if (EntryField *field = LrText(f))
            field->markUnchecked();
}

// --------------------------------------------------------------- lines

CellCheck Xs_C_Contract::checkGridCell(int row, int col)
{
    return checkLineCell(*this, row, col, [this](ContractLine &line, const QString &code, const QStringList &others) {
        return ContractLineRules(conn(), ctx_).checkCell(line, code, contractHeader(), others);
    });
}

// --------------------------------------------------------------- save and states

bool Xs_C_Contract::saveDocument()
{
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    ContractDraft d = draft();
    const ContractSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // The window's field checks, which may fill the contract from a quotation.
    const auto fieldChecks = [this](ContractDraft &current) {
        const QScopedValueRollback<bool> saving(savingFields_, true);
        if (!CheckHeaderFieldsForSave())
            return false;
        current = draft();
        return true;
    };
    BillOutcome outcome = ContractStore(conn(), ctx_).save(d, mode, rules, fieldChecks);
    // The rate follows the currency and is closed in a new contract: a refused
    // rate is mended at the currency there.
    if (const EntryField *rate = LrText(CFieldExchangeRate);
        !outcome && outcome.field == CFieldExchangeRate && rate && !rate->isEnabled())
        outcome.field = CFieldCurrency;
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    setHeaderValue(CFieldCode, d.header.fieldText(CFieldCode));
    setHeaderValue(CFieldExchangeRate, headerText(CFieldExchangeRate), d.header.fieldTag(CFieldExchangeRate));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Xs_C_Contract::deleteDocument(qint64 id)
{
    // The frame has asked the edit right already.
    const DeleteResult result =
        deleteOutcome(ContractStore(conn(), ctx_).remove(id, QString()), kContractVanishedMessage);
    // Removed here or by another user, the list that opened this window
    // shows a contract no longer there.
    if (result == DeleteResult::Gone)
        Bl_BillChanged = true;
    return result;
}

bool Xs_C_Contract::documentEditable(qint64 id) { return tellOutcome(ContractStore(conn(), ctx_).checkEditable(id)); }

bool Xs_C_Contract::runStateAction(StateAction action)
{
    ContractActions actions(conn(), ctx_);
    return tellOutcome(runActions(actions, action, billId()));
}

void registerContractWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_C_ContractKind, [] { return new Xs_C_Contract; });
}

} // namespace ly
