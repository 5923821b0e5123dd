/*
 * Shows a quotation for entry, saving, state changes and printing, on top of the shared document
 * window, which calls the overrides here. The screen holds the working state: draft() reads
 * header, flags and lines off it for both save and print, and readDocument puts a loaded draft
 * back on it. Checks and writing are left to QuotationLineRules, QuotationStore and
 * QuotationActions, objects made for one call from the session's connection and ctx_, so
 * applyOperatorRules has to set ctx_ before any of them is used. A small dialog asks for the cause
 * when a quotation is closed.
 */
#include "sales/quotations/QuotationWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "print/XlsxOpen.h"
#include "sales/quotations/QuotationActions.h"
#include "sales/quotations/QuotationLineRules.h"
#include "sales/quotations/QuotationPrint.h"
#include "sales/quotations/QuotationStore.h"
#include "sales/orders/SalesOrderLayout.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/orders/SalesOrderPrints.h"
#include "sales/orders/SalesOrderStore.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/SalesDocumentWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ly {

namespace {

// Asked of the session at each use and not kept, so the window never holds a connection the
// session has since replaced.
Connection &conn() { return Session::current().DataConnect(); }

// A free function because its result goes to the base class constructor, at a time when no member
// of the window exists yet.
DocumentDescription quotationDescription()
{
    DocumentDescription d = salesDocumentDescription(
        {QStringLiteral("Xs_Q_Quotation"), kQuotationBillCode, kRightQuotationEdit, kRightQuotationCheck,
         kRightQuotationClose, QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"),
         QStringLiteral("QuotationMainId"), QStringLiteral("QuotationDate"), QStringLiteral("Xs_V_Quotation")},
        {QFieldCode, QFieldDate, QFieldMaker, QFieldChecker, QFieldCloser});
    // One past the last header field, the same bound the loops over the header use.
    d.enterTabLimit = QuotationFieldCount;
    d.printQuestion = QStringLiteral("请确认是否打印当前单据!"); // the quotation's own wording
    return d;
}

} // namespace

Xs_Q_Quotation::Xs_Q_Quotation(QWidget *parent) : DocumentWindow(quotationDescription(), parent)
{
    // Box i stands for flag i of the header in both directions, so the order of the boxes has to
    // match that of the flags; otherwise a tick would be stored under another name.
    Check1 = makeOrderFlagBoxes(this, 1300, 3250);
    entry->confirmKeptIn(QStringLiteral("001"), saleMaterialRule);
}

void Xs_Q_Quotation::setWindowParams(const DocumentOpen &params)
{
    Mnumber_Str.clear();
    DocumentWindow::setWindowParams(params);
}

void Xs_Q_Quotation::setWindowParams(const QuotationOpen &params)
{
    DocumentWindow::setWindowParams(params.open);
    // Set only after the base has taken its parameters, so afterOpenMode, which reads it, must run
    // later than this call.
    Mnumber_Str = params.Mnumber_Str;
}

// --------------------------------------------------------------- the quotation on screen

QuotationLine Xs_Q_Quotation::lineOfRow(int row) const
{
    QuotationLine line;
    // Reads by the same column codes showLine writes by. A column missing from that list would be
    // neither shown nor read back for a save.
    readLineCells(row, line, quotationColumnCodes());
    return line;
}

void Xs_Q_Quotation::showLine(int row, const QuotationLine &line)
{
    showLineCells(row, line, quotationColumnCodes());
}

QuotationHeader Xs_Q_Quotation::quotationHeader() const
{
    QuotationHeader h;
    readHeaderFields(h, QuotationFieldCount);
    for (std::size_t i = 0; i < Check1.size(); ++i)
        h.flags[i] = Check1[i]->isChecked();
    return h;
}

QuotationDraft Xs_Q_Quotation::draft() const
{
    // Read afresh from the screen at each call, so it includes changes not yet saved.
    return shownDraft<QuotationDraft>(*this, quotationHeader(), [this](int row) { return lineOfRow(row); });
}


// --------------------------------------------------------------- loading

void Xs_Q_Quotation::applyOperatorRules()
{
    // Every operator sees the same fields and columns; only the context is read.
    ctx_ = SalesOrderContext::fromSession(conn(), Int_OperatorDept);
}

// Status "2" is a new quotation, as in saveDocument. An existing one is left alone even if a
// material was passed, since its first line is already taken.
void Xs_Q_Quotation::afterOpenMode()
{
    // The sales platform's new quotation: line 1 shows the material, not yet a line.
    if (Mnumber_Str.trimmed().isEmpty() || operStatus() != u"2")
        return;
    QuotationLineRules rules(conn(), ctx_);
    // The header is passed as it stands on screen, so its defaults have to be filled in before
    // this. Without a result the grid stays as it was.
    if (const std::optional<QuotationLine> line = rules.prefilledLine(Mnumber_Str, quotationHeader()))
        showLine(WglrGrid->FixedRows(), *line);
}

// Works in two steps: the database is read here, and the returned function alone touches the
// screen. An empty result means the quotation no longer exists, and what is shown stays untouched.
DocumentWindow::DocumentShowing Xs_Q_Quotation::readDocument(qint64 id)
{
    QuotationStore store(conn(), ctx_);
    std::optional<QuotationDraft> loaded = store.load(id);
    if (!loaded)
        return {};
    // The draft is moved into the function, so it does not depend on the local store; it does use
    // the window, which must still exist when it runs.
    return [this, loaded = std::move(*loaded)] {
        // Kept for the next save, which would otherwise have nothing to compare with the stored
        // row.
        setLoadedRowVersion(loaded.rowVersion);
        const QuotationHeader &h = loaded.header;
        for (int i = 0; i < QuotationFieldCount; ++i)
            setHeaderValue(i, h.fieldText(i), h.fieldCode(i));
        for (std::size_t i = 0; i < Check1.size(); ++i)
            Check1[i]->setChecked(h.flags[i]);
        for (const QuotationLine &line : loaded.lines)
            showLine(entry->appendLine(), line);
    };
}

// --------------------------------------------------------------- new quotation

void Xs_Q_Quotation::newDocumentDefaults()
{
    const LoginContext &login = Session::current().ctx;
    Connection &c = conn();
    // The operator counts as the salesperson until a customer with a salesperson of its own is
    // chosen; see FillCustomerDefaults.
    setHeaderValue(QFieldSalesperson, login.Str_OperatorName, login.Str_OperatorCode);
    // The lowest code becomes the default. With no sell type at all the field keeps what it has,
    // and the same goes for the department and currency below.
    RecordSet sell = c.query(QStringLiteral("SELECT SellTypeCode, SellTypeName FROM Xs_SellType ORDER BY SellTypeCode"));
    if (sell.recordCount() > 0)
        setHeaderValue(QFieldSellType, sell.trimmed(u"SellTypeName"), sell.trimmed(u"SellTypeCode"));
    RecordSet dept = c.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1 "
                                            "ORDER BY DeptCode"));
    if (dept.recordCount() > 0)
        setHeaderValue(QFieldDepartment, dept.trimmed(u"DeptName"), dept.trimmed(u"DeptCode"));
    RecordSet cur = c.query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                           "FROM Gy_ForeignCurrency WHERE i_id = 2"));
    if (cur.recordCount() > 0) {
        setHeaderValue(QFieldCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        // The field's text is the rate and its code the conversion flag as "1" or "0", the form
        // write() later reads.
        setHeaderValue(QFieldExchangeRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The rate cannot be typed in a new quotation: it follows the currency, through
    // headerFieldChecked.
    if (EntryField *rate = LrText(QFieldExchangeRate))
        rate->setEnabled(false);
}

// --------------------------------------------------------------- header fields

bool Xs_Q_Quotation::headerLookupText(int index, QString &initialText)
{
    // Contacts are looked up within a customer, so without one the lookup is stopped. Otherwise it
    // starts from the customer's code, not from the name shown.
    if (index == QFieldContact) {
        if (headerText(QFieldCustomer).trimmed().isEmpty()) {
            ShowMsgTitled(QStringLiteral("错误提示"), QStringLiteral("请先输入客户！"), MsgOk, IconStop);
            return false;
        }
        initialText = headerTag(QFieldCustomer).trimmed();
    }
    return true;
}

void Xs_Q_Quotation::headerFieldChecked(int index)
{
    if (index == QFieldCurrency && !headerText(QFieldCurrency).trimmed().isEmpty()) {
        RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                   "WHERE ForeignCurrCode = ?"),
                                    {headerTag(QFieldCurrency).trimmed()});
        if (rs.recordCount() > 0) {
            if (EntryField *rate = LrText(QFieldExchangeRate)) {
                rate->setValue(rs.dec(u"AccRate").toString(),
                               rs.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
                // The rate was put in by code and not by the operator, so it must not count as
                // already checked.
                rate->markUnchecked();
            }
            // A currency without a usable rate is told at once; the save refuses it too.
            if (rs.dec(u"AccRate") <= Decimal())
                ShowMsg(kQuotationRateMessage, MsgOk, IconStop);
        }
    }
    // Called for every field, not only the customer, because the first step in there watches the
    // currency.
    FillCustomerDefaults(index);
}

void Xs_Q_Quotation::FillCustomerDefaults(int index)
{
    // Clearing the currency also clears the rate and its flag; otherwise the old currency's rate
    // would stay behind and be saved with no currency.
    if (headerText(QFieldCurrency).trimmed().isEmpty())
        setHeaderValue(QFieldExchangeRate, QString(), QString());
    // The defaults are taken only for a customer whose entry has been checked, so a half-typed
    // code does not overwrite other fields.
    if (index != QFieldCustomer || !entry->Bl_CellChecked)
        return;
    RecordSet rs = readCustomerDefaults(conn(), headerTag(QFieldCustomer).trimmed());
    if (rs.recordCount() == 0)
        return;
    // Needs both a code and a name: a customer whose salesperson code has no name to it leaves the
    // present salesperson in place. The department below works the same way.
    if (!rs.isNull(u"PersonCode") && !rs.trimmed(u"PersonName").isEmpty())
        setHeaderValue(QFieldSalesperson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    if (!rs.isNull(u"DeptCode") && !rs.trimmed(u"DeptName").isEmpty())
        setHeaderValue(QFieldDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    // Only NULL is skipped here. An address that is stored but empty is taken over and clears the
    // field.
    if (!rs.isNull(u"DesAddress"))
        setHeaderValue(QFieldConsignAddress, rs.trimmed(u"DesAddress"));
}

// --------------------------------------------------------------- lines

CellCheck Xs_Q_Quotation::checkGridCell(int row, int col)
{
    // The header is read at the moment of the check, so a line is judged with the currency, rate
    // and customer now on screen.
    return checkLineCell(*this, row, col, [this](QuotationLine &line, const QString &code, const QStringList &others) {
        QuotationLineRules rules(conn(), ctx_);
        return rules.checkCell(line, code, quotationHeader(), others);
    });
}

// --------------------------------------------------------------- save and states

bool Xs_Q_Quotation::saveDocument()
{
    const SaveMode mode = operStatus().trimmed() == u"2" ? SaveMode::New : SaveMode::Edit;
    QuotationDraft d = draft();
    QuotationStore store(conn(), ctx_);
    const SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // The field checks work on `d` itself, so after this call it may hold other values than those
    // first read.
    const BillOutcome outcome = store.save(d, mode, rules, fieldChecksRedrafting<QuotationDraft>(this));
    // Stops before the screen is touched, so a refused save leaves the operator's entries as
    // typed.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    setHeaderValue(QFieldCode, d.header.fieldText(QFieldCode));
    // Shows the flag as it was stored, with the text of the rate unchanged.
    setHeaderValue(QFieldExchangeRate, headerText(QFieldExchangeRate), d.header.fieldCode(QFieldExchangeRate));
    tellSaved(outcome);
    return true;
}

// The early check before 修改 and 删除 asks the operator's range with the
// audit mark, in the one read the template's check makes.
bool Xs_Q_Quotation::documentEditable(qint64 id)
{
    return tellOutcome(QuotationStore(conn(), ctx_).editable(id));
}

DocumentWindow::DeleteResult Xs_Q_Quotation::deleteDocument(qint64 id)
{
    // The message for a vanished quotation goes along so that this case can be told from other
    // refusals.
    return deleteOutcome(QuotationStore(conn(), ctx_).remove(id), kQuotationVanishedMessage);
}

bool Xs_Q_Quotation::runStateAction(StateAction action)
{
    QuotationActions actions(conn(), ctx_);
    // A quotation is closed with the cause the operator gives.
    const std::function<QString()> askCause = [] {
        // Cancelling the dialog leaves the cause empty, since the dialog fills it only on 确定.
        return execWindow(Xs_Q_QuotationStatusKind, NoParams{}).Str_CloseCause;
    };
    return tellOutcome(runActions(actions, action, billId(), askCause));
}

// --------------------------------------------------------------- print

void Xs_Q_Quotation::printDocument(const QString &)
{
    // Prints what is on screen, saved or not.
    const QuotationDraft quotation = draft();
    const QuotationPrint print(printTemplateFolder, printOutputFolder);
    // Found by the customer's code together with the contact's name. There may be none, and the
    // print is filled all the same.
    const std::optional<PrintContact> contact = findPrintContact(conn(), headerTag(QFieldCustomer).trimmed(),
                                                                 headerText(QFieldContact).trimmed());
    const PrintResult result =
        print.fill(quotation, contact, QuotationPrint::vendorCode(conn(), headerTag(QFieldCustomer)), ctx_.amountDecimals);
    if (!result.ok) {
        ShowMsg(result.message, MsgOk, IconStop);
        return;
    }
    openWorkbookOrShowPath(result.file);
}

// --------------------------------------------------------------- the close-cause dialog

Xs_Q_QuotationStatus::Xs_Q_QuotationStatus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Xs_Q_QuotationStatus"));
    setWindowTitle(QStringLiteral("报价单关闭状态"));
    auto *frame = new QGroupBox(QStringLiteral("关闭状态"), this);
    frame->setObjectName(QStringLiteral("Frame3"));
    auto *options = new QHBoxLayout(frame);
    for (int i = 0; i < 3; ++i) {
        // The caption is also the answer handed back, so changing a text in kQuotationCloseCauses
        // changes the cause that is passed on. The list needs at least three entries.
        auto *o = new QRadioButton(kQuotationCloseCauses.at(i), frame);
        o->setObjectName(QStringLiteral("Opt_Check_%1").arg(i));
        options->addWidget(o);
        Opt_Check[std::size_t(i)] = o;
    }
    QdCommand = new QPushButton(QStringLiteral("确定(&O)"), this);
    QdCommand->setObjectName(QStringLiteral("QdCommand"));
    QxCommand = new QPushButton(QStringLiteral("取消(&C)"), this);
    QxCommand->setObjectName(QStringLiteral("QxCommand"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(QdCommand);
    buttons->addWidget(QxCommand);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Radio buttons in one group box exclude each other, so at most one text is taken. The answer
    // has to be set before accept() ends the dialog.
    connect(QdCommand, &QPushButton::clicked, this, [this] {
        for (std::size_t i = 0; i < Opt_Check.size(); ++i)
            if (Opt_Check[i]->isChecked())
                result_.Str_CloseCause = Opt_Check[i]->text().trimmed();
        accept();
    });
    connect(QxCommand, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the buttons are made, because it ticks the first of them.
    setWindowParams({});
}

void Xs_Q_QuotationStatus::setWindowParams(const NoParams &)
{
    // Every close starts from 转订单 and no answer.
    result_ = {};
    // Ticking the first button also clears whichever was chosen last time.
    Opt_Check[0]->setChecked(true);
}

// --------------------------------------------------------------- registration

void registerQuotationWindows(WindowRegistry &registry)
{
    // Registers a way to make each window rather than a window, so nothing is built until its kind
    // is asked for.
    registry.registerKind(Xs_Q_QuotationKind, [] { return new Xs_Q_Quotation; });
    registry.registerKind(Xs_Q_QuotationStatusKind, [] { return new Xs_Q_QuotationStatus; });
}

} // namespace ly
