/*
 * Runs the sales return window: shows a stored return, fills a new one from its delivery, checks
 * typed cells and passes saves, deletes and audits on. The screen is the working copy: fields and
 * cells hold texts, each row's data holds the source line key and remainder, and source_ holds the
 * delivery and its order. draft() gathers the return for a save, a check or a fill, whose results
 * are then written back. Store, reader, rule and action objects are built for one call from the
 * session's connection and ctx_, so applyOperatorRules, which sets ctx_, has to run before them.
 */
#include "sales/returns/ReturnWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/returns/ReturnActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnList.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"
#include "sales/orders/SalesOrderLayout.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// A member not set here keeps the value consignBillDescription() gives it.
DocumentDescription returnDescription()
{
    DocumentDescription d = consignBillDescription();
    d.windowName = QStringLiteral("Xs_Q_QuitWare");
    d.billCode = kReturnBillCode;
    d.rightEdit = kRightReturnEdit;
    d.rightCheck = kRightReturnCheck;
    d.numberField = RetCode;
    d.dateField = RetDate;
    d.makerField = RetMaker;
    d.checkerField = RetChecker;
    d.enterTabLimit = 14;
    return d;
}

// The row data of a line: its source delivery line and what was left of it.
QVariant rowDataOf(const ReturnLine &l)
{
    // A typed line gets an invalid QVariant, whose toList() is empty, so readRowData gives it no
    // source back.
    if (!l.source.isSet())
        return {};
    return QVariantList{l.source.mainId, l.source.subId, l.remaining ? l.remaining->toString() : QString()};
}

void readRowData(const QVariant &v, ReturnLine &l)
{
    const QVariantList list = v.toList();
    // Row data of another shape leaves the line untouched, so a fresh line stays at 0/0 with no
    // remainder.
    if (list.size() != 3)
        return;
    l.source = {list.at(0).toLongLong(), list.at(1).toLongLong()};
    if (!list.at(2).toString().isEmpty())
        l.remaining = Decimal::fromString(list.at(2).toString());
}

void enableFields(DocumentWindow &w, std::initializer_list<int> fields, bool enabled)
{
    for (int i : fields)
        if (EntryField *f = w.LrText(i))
            f->setEnabled(enabled);
}

} // namespace

Xs_Q_QuitWare::Xs_Q_QuitWare(QWidget *parent) : ConsignBillWindow(returnDescription(), parent)
{
    // Bound to its source delivery, a return takes no line the delivery has not.
    entry->doubleClickOpens = [this](int row) {
        // The option is read at the click: off, every row opens; on, only a marked one does.
        return !Session::current().params.SalesOptions.Xs_IfConsign || entry->isMarked(row);
    };
    // With a source delivery named, the material cell takes only the
    // delivery's own materials: its lookup lists those, for this opening only.
    entry->lookupQuery = [this](int col) {
        const QString delivery = headerText(RetSource).trimmed();
        // The column is known by its code and not its position, so the test holds wherever the
        // layout places the material.
        if (delivery.isEmpty() || entry->layout.col(col).Texts.ColIndex.trimmed() != u"001")
            return StoredQuery{};
        return returnSourceMaterials(delivery);
    };
    // A line typed by hand takes a material for sale; one the delivery fills
    // takes the delivery's line, which the save reads under its own lock.
    entry->confirmKeptIn(QStringLiteral("001"), [this] {
        return headerText(RetSource).trimmed().isEmpty() ? deliveryMaterialRule() : KeptCellRule{};
    });
}

// --------------------------------------------------------------- the return on screen

ReturnLine Xs_Q_QuitWare::lineOfRow(int row) const
{
    ReturnLine line;
    readLineCells(row, line, returnColumnCodes());
    // The source key and remainder stand in no cell; without this step a line read from the grid
    // would lose its tie to the delivery line.
    readRowData(WglrGrid->RowData(row), line);
    return line;
}

void Xs_Q_QuitWare::showLine(int row, const ReturnLine &line)
{
    showLineCells(row, line, returnColumnCodes());
    // Written for typed lines too, which clears the key an earlier line may have left on this row.
    WglrGrid->setRowData(row, rowDataOf(line));
}

ReturnDraft Xs_Q_QuitWare::draft() const
{
    ReturnDraft d;
    // The header fields carry the delivery's number and id but not its order, so the source comes
    // from the member.
    d.source = source_;
    readShown(*this, d, ReturnFieldCount);
    return d;
}

// --------------------------------------------------------------- loading and open modes

void Xs_Q_QuitWare::applyOperatorRules()
{
    ctx_ = DeliveryContext::fromSession();
    const bool bound = Session::current().params.SalesOptions.Xs_IfConsign;
    // The button follows the option both ways, while Edit_Flag below is only ever cleared: with
    // the option off the layout's own setting stands.
    if (QAction *zh = button(QStringLiteral("zh")))
        zh->setVisible(!bound);
    // Bound to its source, a return takes its materials from the delivery.
    if (const int col = entry->layout.ColOf(u"001"); bound && col >= 0)
        entry->layout.col(col).Flags.Edit_Flag = false;
}

void Xs_Q_QuitWare::afterOpenMode()
{
    // A return opened for viewing is not audited or unaudited from here.
    if (Lab_Djclzt->text().trimmed() == u"3")
        for (const char *key : {"shsh", "shqs"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setEnabled(false);
}

QVector<qint64> Xs_Q_QuitWare::navigationIds(OpenMode mode)
{
    if (mode == OpenMode::New)
        return newEntryNavigationIds(QStringLiteral("ConsignDate = ? AND BillType = 1"), {ctx_.businessDate});
    // The list's condition, returns only, read within his range (pagedIds).
    const QString where = Str_QueryCondi.isEmpty() ? QStringLiteral(" WHERE a.BillType = 1")
                                                   : Str_QueryCondi.sql + QStringLiteral(" AND a.BillType = 1");
    // The stored condition brings its own WHERE, so only the empty case writes one. DISTINCT gives
    // each return once even where the view has several rows for it.
    RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT a.ConsignBillMainID FROM Xs_V_ConsignBill a") + where +
                                    QStringLiteral(" ORDER BY a.ConsignBillMainID"),
                                Str_QueryCondi.args);
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"ConsignBillMainID"));
    return ids;
}

DocumentWindow::DocumentShowing Xs_Q_QuitWare::readDocument(qint64 id)
{
    std::optional<ReturnDraft> d = ReturnStore(conn(), ctx_).load(id);
    if (!d)
        return {};
    // Reading is done by now; the screen changes only when the caller runs this closure. It owns
    // the draft but only points to the window, which must still exist then.
    return [this, d = std::move(*d)] {
        source_ = d.source;
        showLoaded(*this, d, ReturnFieldCount);
    };
}

void Xs_Q_QuitWare::blankDocument()
{
    Option1->setChecked(true);
    source_ = {};
}

void Xs_Q_QuitWare::enableDocumentControls(bool editing)
{
    // Locked first, so the cases below need only say when the choice is open.
    XsFlag->setEnabled(false);
    if (!editing)
        return;
    // Status "2" is a new return, as in saveDocument.
    if (operStatus().trimmed() == u"2") {
        XsFlag->setEnabled(headerText(RetSource).trimmed().isEmpty());
        return;
    }
    // An edit, by 修改 or F3 alike: the source is fixed once saved.
    enableFields(*this, {RetCode, RetSource}, false);
    const bool sourced = !headerText(RetSource).trimmed().isEmpty();
    XsFlag->setEnabled(!sourced);
    if (sourced)
        enableFields(*this, {RetSellType, RetCustomer}, false);
}

// --------------------------------------------------------------- new return

void Xs_Q_QuitWare::newDocumentDefaults()
{
    // Nothing of an earlier return's source reaches this one.
    source_ = {};
    Option1->setChecked(true);
    XsFlag->setEnabled(true);
    RecordSet cur = conn().query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                                "FROM Gy_ForeignCurrency WHERE StandardFlag = 1"));
    // Without a standard currency both fields are left as they are.
    if (cur.recordCount() > 0) {
        setHeaderValue(RetCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        // The flag travels as the rate's hidden value: at rate 7 an amount of 700 becomes 100
        // under "1" and 4900 under "0".
        setHeaderValue(RetRate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// --------------------------------------------------------------- header fields

void Xs_Q_QuitWare::headerFieldAction(int index)
{
    if (index == RetSource)
        FillFromSource();
}

void Xs_Q_QuitWare::FillFromSource()
{
    const ReturnFill fill = ReturnSourceReader(conn(), ctx_).read(headerText(RetSource), billId());
    // A refused delivery costs the whole entry: after the message a new return is started.
    if (!fill.outcome) {
        ShowMsg(fill.outcome.message, MsgOk, IconInformation);
        NewBill();
        return;
    }
    // The fill is applied to what is on screen now, so it must be read before the fields are
    // written below.
    ReturnDraft d = draft();
    applyReturnFill(d, fill);
    source_ = d.source;
    // Fields 2 to 10 are written back; date, number, remark, maker and checker stay as shown.
    for (int i = RetSource; i <= RetWarehouse; ++i)
        setHeaderValue(i, d.header.fieldText(i), d.header.fieldTag(i));
    showCredit(d.header.credit);
    showFilledLines(*this, d.lines);
    // The locks are set here as well, because enableDocumentControls may have run while the source
    // was still empty.
    enableFields(*this, {RetSellType, RetCustomer}, false);
    XsFlag->setEnabled(false);
    entry->UpdateAllTotals();
}

void Xs_Q_QuitWare::headerFieldChecked(int index)
{
    // A source still named matches no test here; headerFieldAction does its filling.
    if (index == RetSource && headerText(RetSource).trimmed().isEmpty()) {
        // The delivery is forgotten; its lines stay as typed ones.
        ReturnDraft d = draft();
        clearReturnSource(d);
        source_ = {};
        const int lines = entry->lineCount();
        // Lines count from 1 and rowOfLine finds the grid row. With invalid row data lineOfRow
        // returns no source and no remainder.
        for (int n = 1; n <= lines; ++n)
            WglrGrid->setRowData(entry->rowOfLine(n), QVariant());
        if (operStatus().trimmed() == u"2") {
            enableFields(*this, {RetSellType, RetCustomer}, true);
            XsFlag->setEnabled(true);
        }
        return;
    }
    if (index == RetCurrency)
        rateFromCurrency(RetCurrency, RetRate);
    else if (index == RetCustomer)
        customerDefaults(RetCustomer, RetDept, RetPerson);
}

// --------------------------------------------------------------- lines

CellCheck Xs_Q_QuitWare::checkGridCell(int row, int col)
{
    return checkLineCell(*this, row, col, ReturnFieldCount, [this](ReturnDraft &d, int index, const QString &code) {
        // The rule gets all lines and the header, so it can weigh the cell against them.
        return ReturnLineRules(conn(), ctx_).checkCell(d.lines, index, code, d.header, billId());
    });
}

// --------------------------------------------------------------- save, delete, states

bool Xs_Q_QuitWare::saveDocument()
{
    const bool isNew = operStatus().trimmed() == u"2";
    ReturnDraft d = draft();
    // A local copy: the requirement added below stays out of the layout, and a source the layout
    // already requires gets no second rule.
    SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // Bound to its source, a return cannot be saved without one.
    if (Session::current().params.SalesOptions.Xs_IfConsign)
        for (const FieldLayout &f : headerFields()->layout().fields())
            if (f.index == RetSource && f.required == Required::No)
                rules.header.append({f.index, f.caption, 1});
    // The field checks may fill the return from a delivery.
    const BillOutcome outcome = ReturnStore(conn(), ctx_).save(d, isNew ? ReturnSaveMode::New : ReturnSaveMode::Edit,
                                                               rules, fieldChecksRedrafting<ReturnDraft>(this));
    // On refusal source_ and the number field keep what they had.
    if (!takeSaveOutcome(outcome, d.id, d.rowVersion))
        return false;
    // The field checks may have named a delivery during the save, so the draft's source replaces
    // the window's.
    source_ = d.source;
    // A new return gets its number and id only in the save; they are shown before the operator is
    // told.
    setHeaderValue(RetCode, d.header.fieldText(RetCode), d.header.fieldTag(RetCode));
    tellSaved(outcome);
    return true;
}

DocumentWindow::DeleteResult Xs_Q_QuitWare::deleteDocument(qint64 id)
{
    return deleteOutcome(ReturnStore(conn(), ctx_).remove(id), kReturnVanished);
}

bool Xs_Q_QuitWare::documentEditable(qint64 id)
{
    // Only an early answer: another user can audit the return afterwards, so the store reads the
    // header again under lock when it writes.
    return tellOutcome(ReturnStore(conn(), ctx_).editable(id));
}

bool Xs_Q_QuitWare::runStateAction(StateAction action)
{
    // False stands both for an action not handled here and for a refused audit.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    ReturnActions actions(conn(), ctx_);
    return tellOutcome(action == StateAction::Audit ? actions.audit(billId()) : actions.unaudit(billId()));
}

// --------------------------------------------------------------- registration

void registerReturnWindows(WindowRegistry &registry)
{
    // The window is made without a parent, so its owner is settled by whoever calls the factory.
    registry.registerKind(Xs_Q_QuitWareKind, [] { return new Xs_Q_QuitWare; });
    registerReturnListWindows(registry);
}

} // namespace ly
