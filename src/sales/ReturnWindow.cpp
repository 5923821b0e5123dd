/*
 * Shows one return for entry, viewing and audit and passes the work to the classes that read,
 * check and write it. The grid and header fields hold the document: draft() builds a ReturnDraft
 * from the screen when one is needed, and showLine puts a line back. What the screen does not show
 * is kept beside it: the source delivery in source_, a line's delivery key and remainder in the
 * grid's row data, and the loaded row version. Loading and saving have to set these together with
 * the visible fields, or the next save would use an old source or version.
 */
#include "sales/ReturnWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "sales/ReturnActions.h"
#include "sales/ReturnLineRules.h"
#include "sales/ReturnList.h"
#include "sales/ReturnSourceReader.h"
#include "sales/ReturnStore.h"
#include "sales/SalesOrderLayout.h"
#include "widgets/EntryField.h"
#include "widgets/Twips.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

// The first text is the key button() looks for. A key changed here and not at its uses, such as zh
// or shsh, makes those uses do nothing, as they pass over a button not found.
QVector<DocumentButton> returnToolbar()
{
    return {
        {QStringLiteral("dy"), QStringLiteral("打印"), QStringLiteral("打印当前单据或Ctrl+P")},
        {QStringLiteral("yl"), QStringLiteral("预览")},
        {QStringLiteral("fgh0")},
        {QStringLiteral("xz"), QStringLiteral("新增"), QStringLiteral("新增加一张单据或F5")},
        {QStringLiteral("xg"), QStringLiteral("修改"), QStringLiteral("修改当前单据或F3")},
        {QStringLiteral("sc"), QStringLiteral("删除"), QStringLiteral("删除当前单据")},
        {QStringLiteral("fgh1")},
        {QStringLiteral("zh"), QStringLiteral("增行"), QStringLiteral("插入一行或Insert")},
        {QStringLiteral("sh"), QStringLiteral("删行"), QStringLiteral("删除当前记录行或Delete")},
        {QStringLiteral("fgh2")},
        {QStringLiteral("bc"), QStringLiteral("保存"), QStringLiteral("保存单据或F6")},
        {QStringLiteral("fq"), QStringLiteral("放弃"), QStringLiteral("放弃此次操作")},
        {QStringLiteral("fgh3")},
        {QStringLiteral("shsh"), QStringLiteral("审核")},
        {QStringLiteral("shqs"), QStringLiteral("弃审")},
        {QStringLiteral("fgh4")},
        {QStringLiteral("first"), QStringLiteral("首张")},
        {QStringLiteral("prev"), QStringLiteral("上张")},
        {QStringLiteral("next"), QStringLiteral("下张")},
        {QStringLiteral("last"), QStringLiteral("末张")},
        {QStringLiteral("fgh5")},
        {QStringLiteral("bz"), QStringLiteral("帮助")},
        {QStringLiteral("fh"), QStringLiteral("退出")},
    };
}

DocumentDescription returnDescription()
{
    DocumentDescription d;
    d.windowName = QStringLiteral("Xs_Q_QuitWare");
    d.billCode = kReturnBillCode;
    d.rightEdit = kRightReturnEdit;
    d.rightCheck = kRightReturnCheck;
    d.headerTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.idColumn = QStringLiteral("ConsignBillMainID");
    d.dateColumn = QStringLiteral("ConsignDate");
    d.view = QStringLiteral("Xs_V_ConsignBill");
    d.closerColumn = QString();
    d.numberField = RetCode;
    d.dateField = RetDate;
    d.makerField = RetMaker;
    d.checkerField = RetChecker;
    d.closerField = -1;
    d.toolbar = returnToolbar();
    d.enterTabLimit = 14;
    return d;
}

// The row data of a line: its source delivery line and what was left of it.
QVariant rowDataOf(const ReturnLine &l)
{
    // A typed line has no row data, which readRowData takes as no source.
    if (!l.source.isSet())
        return {};
    // Order and count of three are what readRowData expects; an unknown remainder goes as an empty
    // text, so it does not come back as 0.
    return QVariantList{l.source.mainId, l.source.subId, l.remaining ? l.remaining->toString() : QString()};
}

void readRowData(const QVariant &v, ReturnLine &l)
{
    const QVariantList list = v.toList();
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

Xs_Q_QuitWare::Xs_Q_QuitWare(QWidget *parent) : DocumentWindow(returnDescription(), parent)
{
    XsFlag = new QGroupBox(this);
    XsFlag->setObjectName(QStringLiteral("XsFlag"));
    Option1 = new QRadioButton(QStringLiteral("现销"), XsFlag);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("赊销"), XsFlag);
    Option2->setObjectName(QStringLiteral("Option2"));
    auto *box = new QHBoxLayout(XsFlag);
    box->addWidget(Option1);
    box->addWidget(Option2);
    // draft() reads Option2 alone for credit; one of the two buttons is set from the start.
    Option1->setChecked(true);
    XsFlag->move(twipsToPixels(12100), twipsToPixels(700));
    XsFlag->adjustSize();
    XsFlag->setEnabled(false);
    entry->plainNumbersTakeAccountWidths = true;
    // Bound to its source delivery, a return takes no line the delivery has not.
    entry->doubleClickOpens = [this](int row) {
        return !Session::current().params.SalesOptions.Xs_IfConsign || entry->isMarked(row);
    };
}

// --------------------------------------------------------------- the return on screen

ReturnLine Xs_Q_QuitWare::lineOfRow(int row) const
{
    ReturnLine line;
    for (const QString &code : returnColumnCodes())
        line.setCell(code, entry->cell(row, code));
    // The cells alone would lose the delivery line; its key and remainder come from the row data.
    readRowData(WglrGrid->RowData(row), line);
    return line;
}

// Writes row data along with the cells. A typed line puts an empty value there, which clears the
// key of the line shown in that row before.
void Xs_Q_QuitWare::showLine(int row, const ReturnLine &line)
{
    for (const QString &code : returnColumnCodes())
        entry->setCell(row, code, line.cell(code));
    WglrGrid->setRowData(row, rowDataOf(line));
}

// Built anew from the screen at each call, so it holds what is typed at that moment; changing it
// does not reach the screen until it is shown again.
ReturnDraft Xs_Q_QuitWare::draft() const
{
    ReturnDraft d;
    d.id = billId();
    d.rowVersion = loadedRowVersion();
    for (int i = 0; i < ReturnFieldCount; ++i)
        d.header.setField(i, headerText(i), headerTag(i));
    d.header.credit = Option2->isChecked();
    d.source = source_;
    const int lines = entry->lineCount();
    for (int n = 1; n <= lines; ++n)
        d.lines.append(lineOfRow(entry->rowOfLine(n)));
    return d;
}

// --------------------------------------------------------------- loading and open modes

void Xs_Q_QuitWare::applyOperatorRules()
{
    // ctx_ supplies decimals, operator name and business date to the rules and the store, so it
    // has to be set before a check, load or save.
    ctx_ = DeliveryContext::fromSession();
    const bool bound = Session::current().params.SalesOptions.Xs_IfConsign;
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

// Gives the ids for moving between returns, in id order: for a new return those of the business
// date, otherwise those that meet the list's condition.
QVector<qint64> Xs_Q_QuitWare::navigationIds(OpenMode mode)
{
    RecordSet rs;
    if (mode == OpenMode::New) {
        rs = conn().query(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain "
                                         "WHERE ConsignDate = ? AND BillType = 1 ORDER BY ConsignBillMainID"),
                          {ctx_.businessDate});
    } else {
        // The list's condition, returns only.
        const QString where = Str_QueryCondi.isEmpty() ? QStringLiteral(" WHERE a.BillType = 1")
                                                       : Str_QueryCondi.sql + QStringLiteral(" AND a.BillType = 1");
        // The view has one row per line, so DISTINCT is needed to list a return once.
        // Str_QueryCondi.sql has to bring its own WHERE and use the alias a, since only an AND is
        // added.
        rs = conn().query(QStringLiteral("SELECT DISTINCT a.ConsignBillMainID FROM Xs_V_ConsignBill a") + where +
                              QStringLiteral(" ORDER BY a.ConsignBillMainID"),
                          Str_QueryCondi.args);
    }
    QVector<qint64> ids;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        ids.append(rs.toInt64(u"ConsignBillMainID"));
    return ids;
}

// A return not found leaves the screen untouched. Lines are appended without clearing the grid, so
// it has to be empty when this is called.
bool Xs_Q_QuitWare::loadDocument(qint64 id)
{
    const std::optional<ReturnDraft> d = ReturnStore(conn(), ctx_).load(id);
    if (!d)
        return false;
    setLoadedRowVersion(d->rowVersion);
    source_ = d->source;
    for (int i = 0; i < ReturnFieldCount; ++i)
        setHeaderValue(i, d->header.fieldText(i), d->header.fieldTag(i));
    (d->header.credit ? Option2 : Option1)->setChecked(true);
    for (const ReturnLine &line : d->lines)
        showLine(entry->appendLine(), line);
    return true;
}

void Xs_Q_QuitWare::blankDocument()
{
    Option1->setChecked(true);
    source_ = {};
}

void Xs_Q_QuitWare::enableDocumentControls(bool editing)
{
    // Locked first, then opened where allowed: cash or credit comes from the delivery once there
    // is one.
    XsFlag->setEnabled(false);
    if (!editing)
        return;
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
    // The new return starts in the standard currency with its stored rate; without such a row the
    // fields are left alone.
    RecordSet cur = conn().query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                                "FROM Gy_ForeignCurrency WHERE StandardFlag = 1"));
    if (cur.recordCount() > 0) {
        setHeaderValue(RetCurrency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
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

// Takes the screen as a draft, lays the fill over it and shows the result. A refused fill gives
// its message and calls NewBill; nothing of it is shown.
void Xs_Q_QuitWare::FillFromSource()
{
    const ReturnFill fill = ReturnSourceReader(conn(), ctx_).read(headerText(RetSource), billId());
    if (!fill.outcome) {
        ShowMsg(fill.outcome.message, MsgOk, IconInformation);
        NewBill();
        return;
    }
    ReturnDraft d = draft();
    applyReturnFill(d, fill);
    source_ = d.source;
    // Copies back a range of fields, so it depends on the order of the indexes: a field the fill
    // sets outside RetSource to RetWarehouse would not be shown.
    for (int i = RetSource; i <= RetWarehouse; ++i)
        setHeaderValue(i, d.header.fieldText(i), d.header.fieldTag(i));
    (d.header.credit ? Option2 : Option1)->setChecked(true);
    // The delivery's lines replace the grid's: nothing of an earlier fill stays.
    entry->clearRows();
    for (const ReturnLine &line : d.lines)
        showLine(entry->appendLine(), line);
    entry->PadGridRows();
    enableFields(*this, {RetSellType, RetCustomer}, false);
    XsFlag->setEnabled(false);
    entry->UpdateAllTotals();
}

// Follows up three fields: an emptied source frees the lines, a currency brings its rate, a
// customer brings department and person.
void Xs_Q_QuitWare::headerFieldChecked(int index)
{
    if (index == RetSource && headerText(RetSource).trimmed().isEmpty()) {
        // The delivery is forgotten; its lines stay as typed ones.
        ReturnDraft d = draft();
        clearReturnSource(d);
        source_ = {};
        const int lines = entry->lineCount();
        // Without the key a line is saved with no source. checkCell then goes by the received
        // quantity still shown in 005.
        for (int n = 1; n <= lines; ++n)
            WglrGrid->setRowData(entry->rowOfLine(n), QVariant());
        // An edit does not open these fields again, as its source is fixed.
        if (operStatus().trimmed() == u"2") {
            enableFields(*this, {RetSellType, RetCustomer}, true);
            XsFlag->setEnabled(true);
        }
        return;
    }
    if (index == RetCurrency) {
        RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                   "WHERE ForeignCurrCode = ?"),
                                    {headerTag(RetCurrency)});
        // No currency, or one not in the table, empties the rate and its flag, so the rate of the
        // currency before cannot stay.
        if (rs.recordCount() == 0 || headerText(RetCurrency).trimmed().isEmpty())
            setHeaderValue(RetRate, QString(), QString());
        else
            setHeaderValue(RetRate, rs.dec(u"AccRate").toString(),
                           rs.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    if (index != RetCustomer || headerTag(RetCustomer).trimmed().isEmpty())
        return;
    RecordSet rs = conn().query(QStringLiteral("SELECT c.PersonCode, c.DeptCode, p.PersonName, d.DeptName "
                                               "FROM Gy_Customer c "
                                               "LEFT OUTER JOIN Gy_Person p ON c.PersonCode = p.PersonCode "
                                               "LEFT OUTER JOIN Gy_Department d ON c.DeptCode = d.DeptCode "
                                               "WHERE c.CusCode = ?"),
                                {headerTag(RetCustomer).trimmed()});
    if (rs.recordCount() == 0)
        return;
    // A department or person already entered stays; only empty fields take the customer's.
    if (headerText(RetDept).trimmed().isEmpty())
        setHeaderValue(RetDept, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    if (headerText(RetPerson).trimmed().isEmpty())
        setHeaderValue(RetPerson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
}

// --------------------------------------------------------------- lines

CellCheck Xs_Q_QuitWare::checkGridCell(int row, int col)
{
    const QString code = entry->layout.col(col).Texts.ColIndex.trimmed();
    ReturnDraft d = draft();
    // Grid rows count the heading rows, line indexes do not: with one fixed row, row 3 is index 2.
    // A heading row passes unchecked.
    const int index = row - WglrGrid->FixedRows();
    if (index < 0)
        return CellCheck::passed();
    // The row being typed may lie beyond the lines draft() counts. With 2 lines and index 3, two
    // more are added so that the index exists.
    while (d.lines.size() <= index)
        d.lines.append(lineOfRow(entry->rowOfLine(int(d.lines.size()) + 1)));
    const BillOutcome outcome = ReturnLineRules(conn(), ctx_).checkCell(d.lines, index, code, d.header, billId());
    if (!outcome)
        return CellCheck::refused(outcome.message);
    // checkCell changes at most the line at the index, so this row alone is shown again. After a
    // refusal it is not written.
    showLine(row, d.lines.at(index));
    return CellCheck::passed();
}

// --------------------------------------------------------------- save, delete, states

bool Xs_Q_QuitWare::saveDocument()
{
    const bool isNew = operStatus().trimmed() == u"2";
    ReturnDraft d = draft();
    SalesOrderSaveRules rules = salesOrderSaveRules(headerFields()->layout(), entry->layout);
    // Bound to its source, a return cannot be saved without one.
    if (Session::current().params.SalesOptions.Xs_IfConsign)
        for (const FieldLayout &f : headerFields()->layout().fields())
            if (f.index == RetSource && f.required == Required::No)
                rules.header.append({f.index, f.caption, 1});
    const BillOutcome outcome = ReturnStore(conn(), ctx_).save(
        d, isNew ? ReturnSaveMode::New : ReturnSaveMode::Edit, rules, [this](ReturnDraft &current) {
            // The field checks may fill the return from a delivery.
            if (!CheckHeaderFieldsForSave())
                return false;
            // current is the d above, passed on by save, so the screen is read again into the
            // draft that will be written.
            current = draft();
            return true;
        });
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // Id and version come back from the save; without them the next save would be an edit of no
    // return or with an old version.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVersion);
    source_ = d.source;
    setHeaderValue(RetCode, d.header.fieldText(RetCode), d.header.fieldTag(RetCode));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

DocumentWindow::DeleteResult Xs_Q_QuitWare::deleteDocument(qint64 id)
{
    const BillOutcome outcome = ReturnStore(conn(), ctx_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    // Gone and refused are told apart by the message, so kReturnVanished must stay different from
    // the other refusals.
    return outcome.message == kReturnVanished ? DeleteResult::Gone : DeleteResult::Refused;
}

bool Xs_Q_QuitWare::documentEditable(qint64 id)
{
    const BillOutcome outcome = ReturnStore(conn(), ctx_).editable(id);
    if (!outcome)
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

// Handles audit and unaudit and answers false for other actions. The message is shown on success
// as well when there is one.
bool Xs_Q_QuitWare::runStateAction(StateAction action)
{
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    ReturnActions actions(conn(), ctx_);
    const BillOutcome outcome = action == StateAction::Audit ? actions.audit(billId()) : actions.unaudit(billId());
    if (!outcome.message.isEmpty())
        ShowMsg(outcome.message, MsgOk, outcome.icon);
    return outcome.ok;
}

// --------------------------------------------------------------- registration

void registerReturnWindows(WindowRegistry &registry)
{
    // Each call of the factory makes a new window without a parent.
    registry.registerKind(Xs_Q_QuitWareKind, [] { return new Xs_Q_QuitWare; });
    registerReturnListWindows(registry);
}

} // namespace ly
