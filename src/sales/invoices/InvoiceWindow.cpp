/*
 * Turns an invoice on screen into an InvoiceDraft and back, for the ordinary, red ordinary,
 * special and red special kinds alike; what differs between them comes from the InvoiceKind the
 * window is built with. Rows reach the grid by typing, loading, picking delivery lines or
 * importing, and draft() gathers header and grid again for InvoiceStore, which does the saving and
 * deleting, while InvoicePosting audits, unaudits and voids. The delivery lines behind a row lie
 * outside the grid in sources_, and the row's data number points into that list, so rows and list
 * must be emptied and refilled together. A negative number in kind_.fields means that the kind has
 * no such header field. ctx_ supplies the decimals and the business date and has to be filled
 * before rows are shown.
 */
#include "sales/invoices/InvoiceWindow.h"
#include "sales/SalesDocumentWindow.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "sales/deliveries/ConsignBillWindow.h"
#include "sales/invoices/InvoicePickerDialog.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrderLineRules.h"
#include "sales/invoices/VatInvoiceImport.h"
#include "templates/ListWindow.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QHash>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <map>

namespace ly {

namespace {

// The material cell's words, for its check and for the save that confirms it.
const QString kInvoiceMaterialMissing = QStringLiteral("此货物不存在!");

// Asked of the session at each use, so the window holds no connection of its own.
Connection &conn() { return Session::current().DataConnect(); }

// Lenient reading for the live arithmetic and the picked quantity check, where a half-typed text
// must still give a figure. What is to be stored goes through typedNumber, which refuses such a
// text.
Decimal num(const QString &text) { return leadingDecimal(text); }

// The number a cell or field holds exactly, as the save stores it (blank: 0);
// the arithmetic writes "30." with no decimals, which is 30.
std::optional<Decimal> typedNumber(const QString &text)
{
    const QString t = text.trimmed();
    // "30." is three characters with a digit before the point, so "30" is read. A lone "." or "-."
    // has no digit there and goes on to storedNumber as it stands.
    if (t.size() > 1 && t.endsWith(u'.') && t.at(t.size() - 2).isDigit())
        return storedNumber(QStringView(t).chopped(1));
    return storedNumber(t);
}
// A text that is no number becomes 0 here without a word, which is why saveDocument runs
// unreadableNumber before it builds the draft.
Decimal stored(const QString &text) { return typedNumber(text).value_or(Decimal()); }

// The keys tie the buttons to the rest of the window: the constructor, afterOpenMode,
// setVoidButton and extraToolbarAction look them up by these texts, so a key changed here must
// change there too. 作废 has the rule Own because setVoidButton decides when it is enabled.
QVector<DocumentButton> invoiceToolbar()
{
    return documentToolbarWithOwn(
        {
            {QStringLiteral("shsh"), QStringLiteral("审核")},
            {QStringLiteral("shqs"), QStringLiteral("弃审")},
            {QStringLiteral("zf"), QStringLiteral("作废"), QString(), ButtonRule::Own},
            {QStringLiteral("fgh4")},
            {QStringLiteral("first"), QStringLiteral("首张")},
            {QStringLiteral("prev"), QStringLiteral("上张")},
            {QStringLiteral("next"), QStringLiteral("下张")},
            {QStringLiteral("last"), QStringLiteral("末张")},
        },
        {{QStringLiteral("hd"), QStringLiteral("货单"), QString(), ButtonRule::Editing}});
}

// All kinds share the same tables and view; form name, bill code, rights and field numbers come
// from the kind. Both brace lists are filled by position, so their order must follow the
// structures they initialise.
DocumentDescription invoiceDescription(const InvoiceKind &kind)
{
    DocumentDescription d = salesDocumentDescription(
        {kind.formName, kind.billCode, kind.rightEdit, kind.rightCheck, QString(), QStringLiteral("Xs_InvoiceBillMain"),
         QStringLiteral("Xs_InvoiceBillSub"), QStringLiteral("InvoiceBillMainID"), QStringLiteral("InvoiceDate"),
         QStringLiteral("Xs_V_InvoiceBill")},
        {kind.fields.number, kind.fields.date, kind.fields.maker, kind.fields.checker, -1});
    // Set after the shared sales description is built, so these values replace whatever it put
    // there.
    d.closerColumn = QString();
    d.toolbar = invoiceToolbar();
    d.enterTabLimit = kind.enterLimit;
    return d;
}

} // namespace

SalesInvoiceWindow::SalesInvoiceWindow(const InvoiceKind &kind, QWidget *parent)
    : DocumentWindow(invoiceDescription(kind), parent), kind_(kind)
{
    // Option2 is the credit choice: draft() reads header.credit from it, and Option1 is what a
    // blank or new invoice starts with.
    addCashCreditChoice(this, XsFlag, Option1, Option2);
    // The audit keys change with every load, audit and unaudit; 作废 with them.
    if (QAction *shqs = button(QStringLiteral("shqs")))
        connect(shqs, &QAction::changed, this, &SalesInvoiceWindow::setVoidButton);
    // 新增 goes on to the picker once the new invoice stands (F5 does not).
    if (QAction *xz = button(QStringLiteral("xz")))
        connect(xz, &QAction::triggered, this, [this] {
            // Status 2 is a new invoice being entered. If 新增 ended in any other state, there is no
            // new invoice to pick for and the picker stays closed.
            if (operStatus().trimmed() == u"2")
                extraToolbarAction(QStringLiteral("hd"));
        });
    // A material typed takes any on file, as its check does.
    entry->confirmKeptIn(kind_.columns.code(InvoiceColumn::Material), [] {
        // Confirming by number alone is enough even when a name was typed, because checkGridCell
        // writes the material's number back into the cell.
        return KeptCellRule{QStringLiteral("gy_material"), QStringLiteral("MNumber"), {}, {},
                            kInvoiceMaterialMissing, {}};
    });
}

// --------------------------------------------------------------- window values

QString SalesInvoiceWindow::cell(int row, InvoiceColumn c) const
{
    // Trimmed here, so callers can test for an empty cell or compare texts directly.
    return entry->cell(row, kind_.columns.code(c)).trimmed();
}

void SalesInvoiceWindow::setCell(int row, InvoiceColumn c, const QString &text)
{
    entry->setCell(row, kind_.columns.code(c), text);
}

// Reads the row back as an invoice line, figures through stored() and the picked delivery lines
// through the row's data number. Name, model and unit are left out: they are only shown and are
// read from the material again on loading.
InvoiceLine SalesInvoiceWindow::lineOfRow(int row) const
{
    using C = InvoiceColumn;
    InvoiceLine l;
    l.wareCode = cell(row, C::Material);
    l.quantity = stored(cell(row, C::Quantity));
    l.taxUnitPrice = stored(cell(row, C::TaxPrice));
    l.wholeMoney = stored(cell(row, C::Whole));
    l.taxMoney = stored(cell(row, C::Tax));
    l.remark = cell(row, C::Remark);
    l.invoiceMoney = stored(cell(row, C::Net));
    l.taxRate = stored(cell(row, C::TaxRate));
    l.unitPrice = stored(cell(row, C::Price));
    l.discountMoney = stored(cell(row, C::Discount));
    // The data number is the 1-based place in sources_, leaving 0 for a line that was not picked:
    // 2 takes sources_.at(1). A number past the end of the list gives a line without sources
    // instead of reading outside it.
    const int key = WglrGrid->RowData(row).toInt();
    if (key > 0 && key <= sources_.size())
        l.sources = sources_.at(key - 1);
    return l;
}

SalesInvoiceWindow::MaterialNames SalesInvoiceWindow::readMaterial(const QString &code)
{
    // A code that is not on file gives three empty texts, so the row shows the code with blank
    // name, model and unit.
    RecordSet m = conn().query(QStringLiteral("SELECT MName, Model, saleUnitName FROM Xs_V_material WHERE MNumber = ?"),
                               {code});
    if (m.recordCount() == 0)
        return {};
    return {m.trimmed(u"MName"), m.trimmed(u"Model"), m.trimmed(u"saleUnitName")};
}

// Looks up the materials of all lines together instead of one query per row. The answer has one
// entry per line in the same order, so callers may use one index for both lists.
QVector<SalesInvoiceWindow::MaterialNames> SalesInvoiceWindow::readMaterials(const QVector<InvoiceLine> &lines)
{
    const auto folded = [](const QString &code) { return code.trimmed().toCaseFolded(); };
    // Keyed by the case-folded code, so "a01" and "A01" are asked once, in the spelling met first.
    // The answers are filed under the folded code as well, since the database may hold yet another
    // spelling.
    std::map<QString, QString> codes;
    for (const InvoiceLine &l : lines)
        if (!l.wareCode.trimmed().isEmpty())
            codes.emplace(folded(l.wareCode), l.wareCode.trimmed());
    QVariantList asked;
    for (const auto &[key, code] : codes)
        asked << code;
    QHash<QString, MaterialNames> found;
    // With blank codes only, or no lines at all, there is nothing to ask and the query is left
    // out.
    if (!asked.isEmpty())
        queryByCodes(conn(),
                     QStringLiteral("SELECT m.MNumber, m.MName, m.Model, m.saleUnitName FROM %codes_from Xs_V_material m "
                                    "WHERE m.MNumber %codes_match"),
                     asked, {}, [&](RecordSet &m) {
                         for (m.moveFirst(); !m.eof(); m.moveNext())
                             found.insert(folded(m.trimmed(u"MNumber")),
                                          {m.trimmed(u"MName"), m.trimmed(u"Model"), m.trimmed(u"saleUnitName")});
                     });
    QVector<MaterialNames> names;
    names.reserve(lines.size());
    // A line whose code is blank or was not found gets empty names, which keeps the list as long
    // as the lines.
    for (const InvoiceLine &l : lines)
        names.append(found.value(folded(l.wareCode)));
    return names;
}

// Queries for this one row; paths that fill many rows read the names beforehand and use the
// overload that takes them.
void SalesInvoiceWindow::showMaterial(int row, const QString &code) { showMaterial(row, code, readMaterial(code)); }

void SalesInvoiceWindow::showMaterial(int row, const QString &code, const MaterialNames &names)
{
    using C = InvoiceColumn;
    setCell(row, C::Material, code);
    setCell(row, C::Name, names.name);
    setCell(row, C::Model, names.model);
    setCell(row, C::Unit, names.unit);
}

// Writes a stored or picked line into a grid row and hangs its sources on it; lineOfRow is the way
// back. The figures are shown with the decimals of ctx_, except the tax rate, which keeps its own.
void SalesInvoiceWindow::showLine(int row, const InvoiceLine &l, const MaterialNames &names)
{
    using C = InvoiceColumn;
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
    showMaterial(row, l.wareCode, names);
    setCell(row, C::Quantity, fixedText(l.quantity, ctx_.quantityDecimals));
    setCell(row, C::TaxPrice, fixedText(l.taxUnitPrice, pd));
    setCell(row, C::Whole, fixedText(l.wholeMoney, ad));
    setCell(row, C::Tax, fixedText(l.taxMoney, ad));
    setCell(row, C::Remark, l.remark);
    setCell(row, C::Net, fixedText(l.invoiceMoney, ad));
    setCell(row, C::TaxRate, l.taxRate.toString());
    setCell(row, C::Price, fixedText(l.unitPrice, pd));
    // No discount is shown as a blank cell, which lineOfRow reads back as 0.
    setCell(row, C::Discount, l.discountMoney.isZero() ? QString() : fixedText(l.discountMoney, ad));
    if (l.sources.isEmpty()) {
        // Written for an unpicked line too, so that a number left on the row cannot tie it to
        // another line's sources.
        WglrGrid->setRowData(row, 0);
    } else {
        // Append first, then take the size: with one list already held, this one becomes the
        // second, the row gets 2, and lineOfRow finds it at index 1. Taken before the append, the
        // size would point at the previous row's sources.
        sources_.append(l.sources);
        WglrGrid->setRowData(row, int(sources_.size()));
    }
}

// Collects the window as the store expects it, without checking it: a missing field gives an empty
// text, an unreadable date a null date, an unreadable figure 0. Codes come from the header fields'
// tags, shown words from their texts.
InvoiceDraft SalesInvoiceWindow::draft() const
{
    const InvoiceFieldMap &f = kind_.fields;
    const auto tag = [this](int i) { return i < 0 ? QString() : headerTag(i).trimmed(); };
    const auto text = [this](int i) { return i < 0 ? QString() : headerText(i).trimmed(); };
    InvoiceDraft d;
    d.id = billId();
    d.number = text(f.number);
    // The version read at loading or at the last save, by which the store can tell that another
    // user has changed the invoice since.
    d.rowVer = loadedRowVersion();
    InvoiceHeader &h = d.header;
    h.date = readTypedDate(text(f.date)).value_or(QDate());
    h.customerCode = tag(f.customer);
    h.sellTypeCode = tag(f.sellType);
    h.deptCode = tag(f.dept);
    h.personCode = tag(f.person);
    h.payCode = tag(f.pay);
    // Without a currency the rate and its flag are not read at all, so a rate left in the field
    // does not reach the draft.
    if (!text(f.currency).isEmpty()) {
        h.currencyCode = tag(f.currency);
        h.rate = stored(text(f.rate));
        // The rate field carries the conversion flag in its tag, "1" or "0"; whoever sets the rate
        // must set both in one call.
        h.convertFlag = tag(f.rate);
    }
    h.remark = text(f.remark);
    h.maker = text(f.maker);
    h.collectionCode = tag(f.collection);
    h.specialNumber = text(f.specialNumber);
    h.credit = Option2->isChecked();
    for (int n = 1; n <= entry->lineCount(); ++n)
        d.lines.append(lineOfRow(entry->rowOfLine(n)));
    d.kept = keptRows();
    return d;
}


// --------------------------------------------------------------- loading

void SalesInvoiceWindow::applyOperatorRules()
{
    // A copy of the session's settings: decimals and business date in this window follow it, not
    // later changes in the session, until this runs again.
    ctx_ = InvoiceContext::fromSession();
    if (kind_.plainTexts)
        if (EntryField *date = LrText(kind_.fields.date))
            date->setDateRefusal([this](const QDate &today) { return invoiceDateRefusal(kind_, today); });
}

void SalesInvoiceWindow::afterOpenMode()
{
    // The folder setting is looked up beside the program, once per window; vatFolderRead_ is set
    // whatever the answer was, so an empty one is not asked for again.
    if (kind_.importsIssued && !vatFolderRead_) {
        vatFolder_ = readVatInvoiceFolder(QCoreApplication::applicationDirPath());
        vatFolderRead_ = true;
    }
    // In this state none of the three actions is offered. Disabling 弃审 fires its changed signal
    // and so runs setVoidButton, which tests the same text and therefore does not switch 作废 on
    // again.
    if (Lab_Djclzt->text().trimmed() == u"3")
        for (const char *key : {"shsh", "shqs", "zf"})
            if (QAction *a = button(QString::fromLatin1(key)))
                a->setEnabled(false);
}

QVector<qint64> SalesInvoiceWindow::navigationIds(OpenMode mode)
{
    // Browsing and editing step through the base window's list; new entry steps only through
    // invoices of the business date with this kind's type and return flag.
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    // The values fill the question marks by position: date, type, return flag.
    return newEntryNavigationIds(QStringLiteral("InvoiceDate = ? AND InvoiceType = ? AND ReturnFlag = ?"),
                                 {ctx_.businessDate, kind_.invoiceType, kind_.returnFlag});
}

// Works in two halves: all reads happen now, and the returned function only fills the window. A
// read that throws therefore leaves the invoice on screen untouched.
DocumentWindow::DocumentShowing SalesInvoiceWindow::readDocument(qint64 id)
{
    // The store gives the lines, the version and the figures as the operator types them; the view
    // read next adds the names that belong to the header codes. An empty function tells the caller
    // that the invoice is gone.
    std::optional<InvoiceDraft> read = InvoiceStore(conn(), kind_, ctx_).load(id);
    if (!read)
        return {};
    RecordSet view = conn().query(QStringLiteral("SELECT * FROM Xs_V_InvoiceBill WHERE InvoiceBillMainID = ?"), {id});
    // Must come before the return below, which moves the draft out of read.
    QVector<MaterialNames> materials = readMaterials(read->lines);
    // The results are moved into the function, so it can run after this method has returned
    // without pointing at its locals. It still uses this, so the window must outlive it.
    return [this, id, d = std::move(read), rs = std::move(view), materials = std::move(materials)] {
        const InvoiceFieldMap &f = kind_.fields;
        const auto put = [this](int i, const QString &text, const QString &tag = QString()) {
            if (i >= 0)
                setHeaderValue(i, text, tag);
        };
        const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
        setLoadedRowVersion(d->rowVer);
        // Emptied before the lines are shown, so that showLine numbers this invoice's sources from
        // 1.
        sources_.clear();
        put(f.date, d->header.date.toString(Qt::ISODate));
        // The number field's tag holds the invoice id, as saveDocument sets it after a save.
        put(f.number, d->number, QString::number(id));
        put(f.customer, t(u"cusname"), t(u"CusCode"));
        put(f.address, t(u"DesAddress"));
        put(f.sellType, t(u"SellTypename"), t(u"SellTypeCode"));
        put(f.dept, t(u"deptname"), t(u"deptCode"));
        put(f.person, t(u"personname"), t(u"personCode"));
        put(f.bank, t(u"Bank"));
        put(f.bankAccount, t(u"BankAccount"));
        put(f.pay, t(u"payname"), t(u"payCode"));
        put(f.currency, t(u"foreigncurrname"), t(u"foreigncurrcode"));
        // An invoice without a currency leaves the rate field alone instead of showing a 0 there.
        if (!t(u"foreigncurrcode").isEmpty())
            put(f.rate, rs.dec(u"exchrate").toString(), QString::number(rs.toInt(u"ConVertFlag")));
        put(f.remark, t(u"remark"));
        put(f.maker, t(u"maker"));
        put(f.checker, t(u"checker"));
        put(f.collection, t(u"ShouKuanName"), t(u"ShouKuanCode"));
        put(f.specialNumber, t(u"InvoiceCodeZy"));
        put(f.taxCode, t(u"TaxCode"));
        (d->header.credit ? Option2 : Option1)->setChecked(true);
        for (qsizetype i = 0; i < d->lines.size(); ++i)
            showLine(entry->appendLine(), d->lines[i], materials[i]);
    };
}

void SalesInvoiceWindow::blankDocument()
{
    Option1->setChecked(true);
    // The data numbers of the previous invoice's rows mean nothing to the next one, so the list
    // starts empty.
    sources_.clear();
}

void SalesInvoiceWindow::enableDocumentControls(bool editing)
{
    XsFlag->setEnabled(editing);
    // Editing a saved invoice (修改 or F3 alike) keeps its number and its
    // second field (the customer, or the printed VAT number on the special
    // kinds, which is fixed once saved); a filled second field keeps the two
    // after it as well.
    if (editing && operStatus().trimmed() == u"3") {
        const bool filled = !headerText(2).trimmed().isEmpty();
        // These are field positions, the same for each kind, not numbers from kind_.fields, so a
        // changed header layout has to be followed here. With field 2 blank, fields 3 and 4 stay
        // as they are; with it filled, all four are locked.
        for (int i : {1, 2, 3, 4})
            if (EntryField *f = LrText(i); f && (i <= 2 || filled))
                f->setEnabled(false);
    }
    // Starting or ending an edit changes the status that 作废 depends on, so the button is worked
    // out again here.
    setVoidButton();
}

// 作废 is offered with 弃审: on an invoice shown in browse that its maker
// made and an auditor audited (a voided one keeps its auditor, and the void
// refuses it again).
void SalesInvoiceWindow::setVoidButton()
{
    QAction *zf = button(QStringLiteral("zf"));
    if (!zf)
        return;
    const InvoiceFieldMap &f = kind_.fields;
    const bool audited = !headerText(f.maker).trimmed().isEmpty() && !headerText(f.checker).trimmed().isEmpty();
    // Status 1 is browsing, and an id of 0 means that no stored invoice is shown, hence nothing to
    // void. The text "3" bars the button even though maker and checker are both filled.
    zf->setEnabled(operStatus().trimmed() == u"1" && billId() != 0 && Lab_Djclzt->text().trimmed() != u"3" && audited);
}

// A new invoice starts as the Option1 choice, without sources and in the standard currency at its
// booking rate. Kinds without a currency field skip the last part, and so does a database with no
// currency flagged as standard.
void SalesInvoiceWindow::newDocumentDefaults()
{
    sources_.clear();
    Option1->setChecked(true);
    RecordSet cur = conn().query(QStringLiteral("SELECT ForeignCurrCode, ForeignCurrName, AccRate, ConvertFlag "
                                                "FROM Gy_ForeignCurrency WHERE StandardFlag = 1"));
    if (cur.recordCount() > 0 && kind_.fields.currency >= 0) {
        setHeaderValue(kind_.fields.currency, cur.trimmed(u"ForeignCurrName"), cur.trimmed(u"ForeignCurrCode"));
        // The flag goes into the rate's tag as "1" or "0", from where draft() takes convertFlag.
        setHeaderValue(kind_.fields.rate, cur.dec(u"AccRate").toString(),
                       cur.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// --------------------------------------------------------------- lines

CellCheck SalesInvoiceWindow::checkGridCell(int row, int col)
{
    using C = InvoiceColumn;
    const InvoiceColumn column = kind_.columns.columnOf(entry->layout.col(col).Texts.ColIndex.trimmed());
    const QString text = WglrGrid->TextMatrix(row, col).trimmed();
    if (column == C::Material) {
        // The operator may type a number or a name, and the first row is taken. If "100" is the
        // number of one material and the name of another, the CASE puts the numbered one first;
        // among materials sharing a name, the lowest number wins.
        RecordSet m = conn().query(QStringLiteral("SELECT MNumber, cess FROM Xs_V_material "
                                                  "WHERE MNumber = ? OR MName = ? "
                                                  "ORDER BY CASE WHEN MNumber = ? THEN 0 ELSE 1 END, MNumber"),
                                   {text, text, text});
        if (m.recordCount() == 0)
            return CellCheck::refused(kInvoiceMaterialMissing);
        const QString code = m.trimmed(u"MNumber");
        // Taken before the row is rewritten, while its data number still leads to the picked
        // lines. Case is ignored in the comparison, so retyping the same code in small letters
        // keeps the link.
        const InvoiceLine before = lineOfRow(row);
        // Another material: no longer the picked line.
        if (!before.sources.isEmpty() && before.sources.first().wareCode.compare(code, Qt::CaseInsensitive) != 0)
            WglrGrid->setRowData(row, 0);
        // Puts the number into the cell even if a name was typed, and fills name, model and unit.
        showMaterial(row, code);
        // Only an empty rate is filled, so one already entered survives a change of material. The
        // material holds a percentage and the invoice a fraction: 13 becomes 0.13.
        if (cell(row, C::TaxRate).isEmpty())
            setCell(row, C::TaxRate, (m.dec(u"cess") / Decimal(100)).toString());
        return CellCheck::passed();
    }
    if (column == C::Quantity) {
        const InvoiceLine l = lineOfRow(row);
        // A row made from several delivery lines must keep their sum: sources of 10 and 5 accept
        // 15 and refuse anything else. An unpicked line has no such tie and passes.
        if (!l.sources.isEmpty()) {
            Decimal picked;
            for (const InvoiceSource &s : l.sources)
                picked += s.quantity;
            if (num(text) != picked)
                return CellCheck::refused(kInvoicePickedQuantityFixed);
        }
        return CellCheck::passed();
    }
    // Material and quantity have returned above, so this rule sees the remaining columns only.
    if (const std::optional<QString> refusal = invoiceCellRefusal(column, text, kind_.plainTexts, kind_.minusIsNegative))
        return CellCheck::refused(*refusal);
    return CellCheck::passed();
}

// Works out the dependent figures of a row after one of its cells was edited. A changed tax, tax
// rate or discount triggers nothing by itself; the tax rate counts the next time a price, an
// amount or a typed quantity is edited.
void SalesInvoiceWindow::recalcRow(int row, int col)
{
    using C = InvoiceColumn;
    const InvoiceColumn edited = kind_.columns.columnOf(entry->layout.col(col).Texts.ColIndex.trimmed());
    // A picked line's quantity is the pick's; a typed one prices the line again.
    const bool typedQuantity = edited == C::Quantity && lineOfRow(row).sources.isEmpty();
    if (edited != C::TaxPrice && edited != C::Whole && edited != C::Net && edited != C::Price && !typedQuantity)
        return;
    const auto v = [&](C c) { return num(cell(row, c)); };
    // A total or an amount without a quantity changes nothing else.
    if ((edited == C::Whole || edited == C::Net) && v(C::Quantity).isZero())
        return;
    // Filled by position, so the order must match InvoiceLineNumbers: two decimals swapped here
    // would compile and give wrong figures.
    InvoiceLineNumbers n{v(C::Quantity), v(C::TaxPrice), v(C::Whole), v(C::Tax), v(C::Net), v(C::TaxRate), v(C::Price)};
    // Changes n in place, starting from the edited column; the cells are written only afterwards.
    recalcInvoiceLine(n, edited, ctx_.priceDecimals, ctx_.amountDecimals);
    // The edited cell keeps its text; what the arithmetic wrote shows its decimals.
    const auto put = [&](C c, const Decimal &value, int decimals) {
        if (c != edited)
            setCell(row, c, fixedText(value, decimals));
    };
    const int pd = ctx_.priceDecimals, ad = ctx_.amountDecimals;
    // Quantity and tax rate are not written back, so their cells keep what they held.
    put(C::TaxPrice, n.taxUnitPrice, pd);
    put(C::Whole, n.wholeMoney, ad);
    put(C::Tax, n.taxMoney, ad);
    put(C::Net, n.invoiceMoney, ad);
    put(C::Price, n.unitPrice, pd);
}

// --------------------------------------------------------------- header fields

void SalesInvoiceWindow::headerFieldChecked(int index)
{
    const InvoiceFieldMap &f = kind_.fields;
    const auto show = [this](int i, const QString &text) {
        if (i >= 0)
            setHeaderText(i, text);
    };
    if (index == f.customer) {
        // The customer's address, bank and tax number as the invoice shows them.
        RecordSet c = conn().query(QStringLiteral("SELECT DesAddress, Bank, BankAccount, TaxCode FROM Gy_Customer "
                                                  "WHERE CusCode = ?"),
                                   {headerTag(index).trimmed()});
        // A code without a customer row blanks these fields, so the former customer's address,
        // bank and tax number cannot remain beside the new one.
        const bool found = c.recordCount() > 0;
        show(f.address, found ? c.trimmed(u"DesAddress") : QString());
        show(f.bank, found ? c.trimmed(u"Bank") : QString());
        show(f.bankAccount, found ? c.trimmed(u"BankAccount") : QString());
        show(f.taxCode, found ? c.trimmed(u"TaxCode") : QString());
    } else if (index == f.currency && f.rate >= 0) {
        // A currency brings its booking rate and the way it converts.
        RecordSet c = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                                  "WHERE ForeignCurrCode = ?"),
                                   {headerTag(index).trimmed()});
        // An unknown currency clears the rate together with its flag, so the previous currency's
        // rate does not stay behind.
        if (c.recordCount() > 0)
            setHeaderValue(f.rate, c.dec(u"AccRate").toString(),
                           c.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
        else
            setHeaderValue(f.rate, QString(), QString());
    }
}

// --------------------------------------------------------------- pick

void SalesInvoiceWindow::applyPick(const PickResult &pick)
{
    // Everything the pick shows is read before any of it is: a read that
    // fails leaves the invoice as it was.
    InvoiceDraft d = draft();
    // Works on the copy d, so when the pick is refused the message is shown and the window has not
    // changed.
    const BillOutcome o = fillInvoiceFromPick(conn(), pick, ctx_, d);
    if (!o) {
        showOutcome(o);
        return;
    }
    const InvoiceFieldMap &f = kind_.fields;
    // The names and the address come from the delivery of the first picked line. The pick must
    // hold at least one line, which extraToolbarAction tests before calling.
    RecordSet rs = conn().query(QStringLiteral("SELECT * FROM Xs_V_ConsignBill WHERE ConsignBillMainID = ?"),
                                {pick.lines.first().consignId});
    RecordSet customer = conn().query(
        QStringLiteral("SELECT Bank, BankAccount, TaxCode FROM Gy_Customer WHERE CusCode = ?"), {d.header.customerCode});
    // Read after the fill, because only then does d hold the lines that will be shown, and before
    // the first field is written.
    const QVector<MaterialNames> materials = readMaterials(d.lines);
    const auto t = [&rs](QStringView c) { return rs.trimmed(c); };
    const auto put = [this](int i, const QString &text, const QString &tag) {
        if (i >= 0)
            setHeaderValue(i, text, tag);
    };
    const auto show = [this](int i, const QString &text) {
        if (i >= 0)
            setHeaderText(i, text);
    };
    put(f.customer, t(u"cusname"), d.header.customerCode);
    // The picked lines are that customer's: the invoice keeps it.
    if (EntryField *customerField = LrText(f.customer))
        customerField->setEnabled(false);
    show(f.address, t(u"consignAddress"));
    put(f.sellType, t(u"SellTypename"), d.header.sellTypeCode);
    put(f.dept, t(u"deptname"), d.header.deptCode);
    put(f.person, t(u"personname"), d.header.personCode);
    show(f.bank, customer.recordCount() ? customer.trimmed(u"Bank") : QString());
    show(f.bankAccount, customer.recordCount() ? customer.trimmed(u"BankAccount") : QString());
    show(f.taxCode, customer.recordCount() ? customer.trimmed(u"TaxCode") : QString());
    put(f.pay, t(u"payname"), d.header.payCode);
    put(f.currency, t(u"foreigncurrname"), d.header.currencyCode);
    // Without a currency the rate is shown blank rather than as a number that belongs to nothing.
    put(f.rate, d.header.currencyCode.isEmpty() ? QString() : d.header.rate.toString(), d.header.convertFlag);
    show(f.remark, d.header.remark);
    (d.header.credit ? Option2 : Option1)->setChecked(true);
    // The grid is rebuilt from d. Rows and sources go together, since a data number left from the
    // old rows would point at the wrong entry of the new list.
    entry->clearRows();
    sources_.clear();
    for (qsizetype i = 0; i < d.lines.size(); ++i)
        showLine(entry->appendLine(), d.lines[i], materials[i]);
    // Padding and totals come once, after the last line is in.
    entry->PadGridRows();
    entry->UpdateAllTotals();
}

// --------------------------------------------------------------- save, delete, states

// The first number text of the invoice that is not exactly one number
// ("1e15", "abc", a 40-digit value), refused at its cell or field with its
// caption, so that nothing is ever stored as the number it starts with.
BillOutcome SalesInvoiceWindow::unreadableNumber() const
{
    using C = InvoiceColumn;
    const InvoiceFieldMap &f = kind_.fields;
    // The rate is tested only when a currency is filled, just as draft() reads it only then; a
    // leftover text in an unused rate field does not stop the save.
    if (f.currency >= 0 && !headerText(f.currency).trimmed().isEmpty() && f.rate >= 0 &&
        !typedNumber(headerText(f.rate))) {
        const EntryField *rate = LrText(f.rate);
        return BillOutcome::refused(notANumberMessage(rate ? rate->fieldLayout().caption.trimmed() : QString()))
            .atField(f.rate);
    }
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        for (C c : {C::Quantity, C::TaxPrice, C::Whole, C::Tax, C::Net, C::TaxRate, C::Price, C::Discount}) {
            const int col = entry->colOf(kind_.columns.code(c));
            // A column this kind does not show is passed over, and a blank cell counts as 0 and is
            // fine.
            if (col < 0 || typedNumber(cell(row, c)))
                continue;
            // Grid row 0 holds the captions, so the message names the column as the operator sees
            // it, with the line's number.
            return BillOutcome::refused(lineMessage(n, notANumberMessage(WglrGrid->TextMatrix(0, col).trimmed())))
                .atCell(n, kind_.columns.code(c));
        }
    }
    return BillOutcome::done();
}

// Checks run from header to number texts to required cells, and the first failure ends the save
// with nothing written. The draft is built only after them, when its figures can be relied on to
// be what was typed.
bool SalesInvoiceWindow::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    // Before the lines' required rules, which read such a text as 0.
    if (const BillOutcome unread = unreadableNumber(); !unread) {
        showOutcome(unread);
        return false;
    }
    for (int n = 1; n <= entry->lineCount(); ++n) {
        entry->Bl_RowChecked = false;
        if (!entry->CheckCellRequired(entry->rowOfLine(n)))
            return false;
    }
    InvoiceDraft d = draft();
    // The store runs its own checks inside its transaction, so a refusal can still come here, for
    // instance because another user changed the invoice. The window then keeps its contents and
    // its old version.
    const BillOutcome outcome = InvoiceStore(conn(), kind_, ctx_).save(d);
    if (!outcome) {
        showOutcome(outcome);
        return false;
    }
    // The window now stands for the stored invoice. Without the new id and version the next save
    // would pass for a new invoice or for one changed by somebody else.
    setBillId(d.id);
    setLoadedRowVersion(d.rowVer);
    setHeaderValue(kind_.fields.number, d.number, QString::number(d.id));
    ShowMsg(outcome.message, MsgOk, IconInformation);
    return true;
}

DocumentWindow::DeleteResult SalesInvoiceWindow::deleteDocument(qint64 id)
{
    const BillOutcome outcome = InvoiceStore(conn(), kind_, ctx_).remove(id);
    if (outcome)
        return DeleteResult::Deleted;
    ShowMsg(outcome.message, MsgOk, outcome.icon);
    // The store's wording is the only sign that the invoice no longer exists, so the comparison
    // depends on it using kInvoiceVanished itself. Any other failure counts as refused.
    return outcome.message == kInvoiceVanished ? DeleteResult::Gone : DeleteResult::Refused;
}

// The invoices word the audited state their own way; the store checks it
// again under its lock, with the operator's range.
bool SalesInvoiceWindow::documentEditable(qint64 id)
{
    return tellOutcome(InvoiceStore(conn(), kind_, ctx_).editable(id));
}

bool SalesInvoiceWindow::runStateAction(StateAction action)
{
    // Audit and unaudit are the only state changes handled here; voiding comes in through
    // extraToolbarAction.
    if (action != StateAction::Audit && action != StateAction::Unaudit)
        return false;
    InvoicePosting posting(conn(), kind_, ctx_);
    return tellOutcome(action == StateAction::Audit ? posting.audit(billId()) : posting.unaudit(billId()));
}

void SalesInvoiceWindow::extraToolbarAction(const QString &key)
{
    if (key == u"hd") {
        Xs_I_ChoiceConsign picker(kind_, this);
        execModal(picker);
        // Closing the picker without a choice leaves no result, and an empty one is ignored too,
        // because applyPick takes its first line unasked.
        if (picker.result() && !picker.result()->lines.isEmpty())
            applyPick(*picker.result());
    } else if (key == u"zf") {
        // The changed mark is set only when tellStateAction answers true, so otherwise it stays as
        // it was.
        if (tellStateAction(InvoicePosting(conn(), kind_, ctx_).voidInvoice(billId()), Committed::Voided))
            Bl_BillChanged = true;
    }
}

// --------------------------------------------------------------- import

void SalesInvoiceWindow::headerFieldAction(int index)
{
    // The action on any other field, or in a kind that does not import, does nothing.
    if (index == kind_.fields.specialNumber && kind_.importsIssued)
        importIssuedInvoice();
}

void SalesInvoiceWindow::importIssuedInvoice()
{
    const InvoiceFieldMap &f = kind_.fields;
    // The outcome may carry an invoice, a message or both, so the two are handled one after the
    // other.
    const VatImportOutcome o = VatInvoiceImport(conn(), vatFolder_).import(headerText(f.specialNumber), billId());
    if (o.invoice) {
        const IssuedInvoice &inv = *o.invoice;
        const auto show = [this](int i, const QString &text) {
            if (i >= 0)
                setHeaderText(i, text);
        };
        setHeaderValue(f.customer, inv.customerName, inv.customerCode);
        // Found by the name the tax program printed: nothing holds that row
        // until the save, which asks it again.
        askHeaderFieldsAgain({f.customer});
        show(f.address, inv.address);
        show(f.bank, inv.bank);
        show(f.bankAccount, inv.bankAccount);
        show(f.taxCode, inv.taxCode);
        show(f.remark, inv.remark);
        // A date the tax program left unreadable keeps the one the window holds.
        if (QDate::fromString(inv.date, Qt::ISODate).isValid())
            setHeaderValue(f.date, inv.date);
        // Header and rows now come from this number, so the field is locked against a change that
        // would part them.
        if (EntryField *number = LrText(f.specialNumber))
            number->setEnabled(false);
        using C = InvoiceColumn;
        // The import replaces the rows already entered, along with their picked sources.
        entry->clearRows();
        sources_.clear();
        const int ad = ctx_.amountDecimals;
        for (const IssuedInvoiceLine &l : inv.lines) {
            const int row = entry->appendLine();
            // Imported lines come from no delivery, so they are marked as unpicked and their
            // quantity stays free to type.
            WglrGrid->setRowData(row, 0);
            setCell(row, C::Material, l.wareCode);
            setCell(row, C::Name, l.name);
            setCell(row, C::Model, l.model);
            setCell(row, C::Unit, l.unit);
            setCell(row, C::Discount, l.discount.isZero() ? QString() : fixedText(l.discount, ad));
            setCell(row, C::Net, fixedText(l.amount, ad));
            setCell(row, C::Tax, fixedText(l.tax, ad));
            setCell(row, C::TaxRate, l.taxRate.toString());
            recalcRow(row, entry->colOf(kind_.columns.code(C::Net)));
        }
        entry->PadGridRows();
        entry->UpdateAllTotals();
    }
    // Nothing to tell means the import has finished quietly, with the window already filled if an
    // invoice was found.
    if (o.message.isEmpty())
        return;
    if (!o.title.isEmpty())
        ShowMsgTitled(o.title, o.message, MsgOk, o.icon);
    else
        ShowMsg(o.message, MsgOk, o.icon);
    // Only after the message, and only when nothing was imported, does the cursor go back to the
    // number so that it can be corrected.
    if (!o.invoice)
        focusHeaderField(f.specialNumber);
}

// These classes add no behaviour; each passes its kind to the shared window.
Xs_I_InvoiceBill::Xs_I_InvoiceBill(QWidget *parent) : SalesInvoiceWindow(ordinaryInvoice(), parent) {}
Xs_I_RedInvoice::Xs_I_RedInvoice(QWidget *parent) : SalesInvoiceWindow(redOrdinaryInvoice(), parent) {}
Xs_I_UseInvoice::Xs_I_UseInvoice(QWidget *parent) : SalesInvoiceWindow(specialInvoice(), parent) {}
Xs_I_UseRedInvoice::Xs_I_UseRedInvoice(QWidget *parent) : SalesInvoiceWindow(redSpecialInvoice(), parent) {}

// Kinds are told apart by address, not by content, so the caller must pass the object that the
// kind functions return. A copy of specialInvoice() would match none of the tests and open the
// ordinary window.
SalesInvoiceWindow *newInvoiceWindow(const InvoiceKind &kind, QWidget *parent)
{
    if (&kind == &redOrdinaryInvoice())
        return new Xs_I_RedInvoice(parent);
    if (&kind == &specialInvoice())
        return new Xs_I_UseInvoice(parent);
    if (&kind == &redSpecialInvoice())
        return new Xs_I_UseRedInvoice(parent);
    return new Xs_I_InvoiceBill(parent);
}

void registerInvoiceWindows(WindowRegistry &registry)
{
    // Registering builds no window; each function creates one, without a parent, when it is
    // called.
    registry.registerKind(Xs_I_InvoiceBillKind, [] { return new Xs_I_InvoiceBill; });
    registry.registerKind(Xs_I_RedInvoiceKind, [] { return new Xs_I_RedInvoice; });
    registry.registerKind(Xs_I_UseInvoiceKind, [] { return new Xs_I_UseInvoice; });
    registry.registerKind(Xs_I_UseRedInvoiceKind, [] { return new Xs_I_UseRedInvoice; });
}

} // namespace ly
