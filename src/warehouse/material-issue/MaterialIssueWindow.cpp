/*
 * Runs the entry window of a material issue between the grid and header on one side and
 * MaterialIssueStore on the other. Loading and filling from a requisition work in two steps:
 * everything is read first, then a returned function puts it on screen. draft() goes the other way
 * and gathers the screen into what the store takes. Header fields hold a shown text and a tag with
 * the code or id; charge names in the grid have their codes in companion cells. Edited cells go
 * through the line rules on a copy and come back only when accepted.
 */
#include "warehouse/material-issue/MaterialIssueWindow.h"

#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

using F = MaterialIssueFields;

// These keys are written out again in checkCharge, which puts the codes there; change both
// together.
const QString kCostObjectCode = QStringLiteral("903");
const QString kProjectCode = QStringLiteral("904");

WarehouseDocumentDescription mateOutDescription()
{
    WarehouseDocumentDescription d =
        inOutDescription({QStringLiteral("KF_FrmMateOut"), kMaterialIssueBillCode, kRightMaterialOutEdit,
                          kRightMaterialOutCheck, QStringLiteral("KF_V_MateOut")},
                         {.number = F::number,
                          .date = F::date,
                          .maker = F::maker,
                          .checker = F::checker,
                          .warehouse = F::warehouse,
                          .source = F::requisition});
    d.document.editorBecomesMaker = true;
    d.document.viewNeverAudits = true;
    d.document.enterTabLimit = 14;
    // The series runs per warehouse: no number before the warehouse is accepted.
    d.document.previewNumberAtNew = false;
    // A blue issue starts in its requisition; a red one, whose requisition
    // field is closed, in the warehouse (warehouseNewDefaults).
    d.document.newEntryFocusField = F::requisition;
    // Added to the pairs the shared description already brings: the left cell shows a name, the
    // right one keeps its code.
    d.keptCodes += {{QStringLiteral("014"), kCostObjectCode}, {QStringLiteral("015"), kProjectCode}};
    // The requisition decides where the materials come from and who takes them.
    d.sourceKeptFields = {F::warehouse, F::dept};
    return d;
}

// Zero shows as an empty cell, so a line without a price looks unpriced, not free.
QString numberText(const Decimal &v) { return v.isZero() ? QString() : v.toString(); }
QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace

KF_FrmMateOut::KF_FrmMateOut(QWidget *parent) : InOutDocumentWindow(mateOutDescription(), parent)
{
    // The function reads ctx_ and the row's cells at the moment of leaving, not as they are now.
    checkLinesBeforeLeaving(
        [this](bool areaShown, int row) { return checkMaterialIssueLine(ctx_, areaShown, lineCells(row)); });
    lookUpBatchesOfLineMaterial();
    // The same condition as in checkMaterial's query. If the two differ, a material could pass one
    // test and fail the other.
    entry->confirmKeptIn(QStringLiteral("001"), [] { return lineMaterialRule(QStringLiteral("isPurchase = 1")); });
    entry->confirmKeptIn(QStringLiteral("014"), costObjectRule);
    entry->confirmKeptIn(QStringLiteral("015"), projectRule);
}

// --------------------------------------------------------------- the issue on screen

MaterialIssueDraft KF_FrmMateOut::draft() const
{
    MaterialIssueDraft d;
    d.id = billId();
    // A document not yet stored has id 0 and no row version, marked by -1; a stored one carries
    // the version it was loaded with.
    d.rowVer = d.id == 0 ? -1 : loadedRowVersion();
    d.red = isRed();
    d.issueNum = headerText(F::requisition).trimmed();
    // An emptied requisition field names no requisition, whatever id it kept.
    d.issueId = d.issueNum.isEmpty() ? 0 : leadingDecimal(headerTag(F::requisition)).toInt64();
    // Codes come from the tags, since the texts of these fields are names. Number, date and remark
    // are taken from the text itself.
    d.warehouse = headerTag(F::warehouse).trimmed();
    d.number = headerText(F::number).trimmed();
    d.date = parseDocumentDate(headerText(F::date).trimmed());
    d.dept = headerTag(F::dept).trimmed();
    d.inOutClass = headerTag(F::inOutClass).trimmed();
    d.issueUse = headerTag(F::issueUse).trimmed();
    d.person = headerTag(F::person).trimmed();
    d.remark = headerText(F::remark).trimmed();
    d.priceMode = whPriceMode();
    // gridLines() delivers the common columns; the loop below adds what is particular to this
    // document.
    d.lines = gridLines();
    // The charges are the codes the cells' checks left, while a name shows.
    for (int n = 1; n <= d.lines.size(); ++n) {
        const int row = entry->rowOfLine(n);
        MaterialIssueLine &l = d.lines[n - 1];
        // Whatever gridLines() left in these two does not travel with a material issue.
        l.pinpai.clear();
        l.fengzhuang.clear();
        l.costObject = entry->cell(row, u"014").trimmed().isEmpty() ? QString() : entry->cell(row, kCostObjectCode).trimmed();
        l.project = entry->cell(row, u"015").trimmed().isEmpty() ? QString() : entry->cell(row, kProjectCode).trimmed();
    }
    d.loadedLines = loadedLines();
    d.quantityDecimals = Session::current().params.Int_QuantityDecimals;
    return d;
}

MaterialIssueCells KF_FrmMateOut::lineCells(int row) const
{
    MaterialIssueCells cells = warehouseLineCells(*entry, row);
    // checkGridCell writes every cell of this map back to the grid, so a removed key is left alone
    // there. The two charge codes are added so that the rules see and return them with the rest.
    cells.remove(QStringLiteral("016"));
    cells.insert(kCostObjectCode, entry->cell(row, kCostObjectCode));
    cells.insert(kProjectCode, entry->cell(row, kProjectCode));
    return cells;
}

// Reads the names at once and returns the function that shows the header. The draft is captured by
// value because readDocument moves its own away afterwards.
DocumentWindow::DocumentShowing KF_FrmMateOut::readHeader(const MaterialIssueDraft &d)
{
    RowNames name = namesOf(QStringLiteral("SELECT WhName, DeptName, InOutClassName, IssueUseName, PersonName "
                                           "FROM KF_V_MateOut WHERE InOutMainID = ?"),
                            d.id);
    return [this, d, name = std::move(name)] {
        // An issue without a requisition gets an empty tag, not "0"; draft() reads both an empty
        // number and this tag back as no requisition.
        setHeaderValue(F::requisition, d.issueNum, d.issueId == 0 ? QString() : QString::number(d.issueId));
        setHeaderValue(F::warehouse, name(u"WhName"), d.warehouse);
        setHeaderValue(F::number, d.number);
        setHeaderValue(F::dept, name(u"DeptName"), d.dept);
        setHeaderValue(F::date, d.date.toString(u"yyyy-MM-dd"));
        setHeaderValue(F::inOutClass, name(u"InOutClassName"), d.inOutClass);
        setHeaderValue(F::issueUse, name(u"IssueUseName"), d.issueUse);
        setHeaderValue(F::person, name(u"PersonName"), d.person);
        setHeaderValue(F::remark, d.remark);
        setHeaderValue(F::maker, d.maker);
        setHeaderValue(F::checker, d.checker);
        setHeaderValue(F::posted, d.posted);
    };
}

DocumentWindow::DocumentShowing KF_FrmMateOut::readDocument(qint64 id)
{
    // An id that is no longer stored ends in an empty showing, before anything on screen has been
    // touched.
    std::optional<MaterialIssueDraft> d = store().load(id);
    if (!d)
        return {};
    DocumentShowing header = readHeader(*d);
    // One row of names per line, in the lines' order: one read for the issue.
    RecordSet names = connection().query(QStringLiteral("SELECT MName, Model, PrimaryUnitName, Ispcgl, Isbzqgl, "
                                                        "MAreaName, CostObjectName, ProjectName FROM KF_V_MateOut "
                                                        "WHERE InOutMainID = ? ORDER BY InOutSubID"),
                                         {id});
    const WarehouseColumns warehouse = readWarehouseColumns(d->warehouse);
    // Works from captured data only. It is mutable because walking through the names moves the
    // cursor of the captured record set.
    return [this, d = std::move(*d), header = std::move(header), names = std::move(names), warehouse]() mutable {
        setLoadedRowVersion(d.rowVer);
        keepLoadedLines(d.loadedLines);
        header();
        showLoadedColour(d.red);
        // The names advance in step with the lines. Should they run out first, the remaining lines
        // are still shown, with empty names.
        names.moveFirst();
        for (const MaterialIssueLine &l : d.lines) {
            showIssueLine(entry->appendLine(), l, names);
            if (!names.eof())
                names.moveNext();
        }
        showWarehouseColumns(warehouse);
    };
}

void KF_FrmMateOut::showIssueLine(int row, const MaterialIssueLine &l, const RecordSet &names)
{
    // Past the end of the names a text is empty and a flag is "False", so the row can be filled
    // without a further test.
    const auto name = [&names](QStringView column) { return names.eof() ? QString() : names.trimmed(column); };
    const auto flagOf = [&names](QStringView column) { return flagText(!names.eof() && names.toInt(column) != 0); };
    entry->setCell(row, kLineAreaCode, l.area);
    entry->setCell(row, kLineBatchFlag, flagOf(u"Ispcgl"));
    entry->setCell(row, kLineShelfFlag, flagOf(u"Isbzqgl"));
    entry->setCell(row, kCostObjectCode, l.costObject);
    entry->setCell(row, kProjectCode, l.project);
    entry->setCell(row, u"001", l.material);
    entry->setCell(row, u"002", name(u"MName"));
    entry->setCell(row, u"003", name(u"Model"));
    entry->setCell(row, u"004", name(u"PrimaryUnitName"));
    // The area's code stays in kLineAreaCode and this cell shows the text for it; a line without
    // an area gets no text even if the view has one.
    entry->setCell(row, u"005", l.area.isEmpty() ? QString() : storedAreaText(l.area, name(u"MAreaName")));
    entry->setCell(row, u"006", l.batch);
    entry->setCell(row, u"007", numberText(l.quantityDue));
    entry->setCell(row, u"008", numberText(l.price));
    entry->setCell(row, u"009", numberText(l.money));
    entry->setCell(row, u"011", numberText(l.quantity));
    entry->setCell(row, u"012", numberText(l.planPrice));
    // A line without issued quantity shows no plan money either.
    entry->setCell(row, u"013", l.quantity.isZero() ? QString() : numberText(l.planMoney));
    entry->setCell(row, u"014", l.costObject.isEmpty() ? QString() : name(u"CostObjectName"));
    entry->setCell(row, u"015", l.project.isEmpty() ? QString() : name(u"ProjectName"));
    // The ids of the requisition line and of the stored line are kept apart from the cells set
    // above, tied to the row.
    keepRowLines(row, l.issueSubId, l.storedSubId);
}

// --------------------------------------------------------------- states and fields

void KF_FrmMateOut::enableDocumentControls(bool editing)
{
    // The base sets the fields first and the locks below come on top; in the other order it could
    // open them again.
    WarehouseDocumentWindow::enableDocumentControls(editing);
    if (!editing)
        return;
    // A stored issue keeps its requisition, warehouse and number: the save
    // takes back what the stored lines posted against them.
    if (operStatus().trimmed() == u"3")
        for (int i : {F::requisition, F::warehouse, F::number})
            if (EntryField *f = LrText(i))
                f->setEnabled(false);
}

void KF_FrmMateOut::warehouseNewDefaults()
{
    // A red issue gives material back without a requisition: its field is
    // closed and the warehouse is where the entry begins.
    EntryField *requisition = LrText(F::requisition);
    // Opens the field for a blue issue only if its layout allows it: a field closed by the layout
    // stays closed in either colour.
    if (requisition)
        requisition->setEnabled(!isRed() && requisition->fieldLayout().enabled);
    if (isRed())
        if (EntryField *wh = LrText(F::warehouse))
            wh->setFocus();
}

void KF_FrmMateOut::applyOperatorRules()
{
    // The base rules are in place before the reaction to a changed warehouse is added.
    InOutDocumentWindow::applyOperatorRules();
    clearAreasOnWarehouseChange();
}

DocumentWindow::DeleteResult KF_FrmMateOut::deleteDocument(qint64 id)
{
    return deleteOutcome(store().remove(id), kMaterialIssueVanished);
}

// --------------------------------------------------------------- the requisition

void KF_FrmMateOut::FillFromSource()
{
    // The outer function reads everything and changes nothing in the header or grid; the function
    // it returns does the showing. A requisition that cannot be filled in therefore leaves no
    // half-replaced issue.
    fillWhole([this]() -> DocumentShowing {
        // State "2" is a new issue. Only then is a number previewed; a stored issue keeps its own.
        const bool fresh = operStatus().trimmed() == u"2";
        const std::optional<long long> id = store().findRequisition(headerText(F::requisition), fresh);
        std::optional<MaterialIssueDraft> d =
            filledDraft(id, kMaterialIssueRequisitionNotOpen,
                        [](MaterialIssueStore &s, long long source, MaterialIssueDraft &draft) {
                            return s.fillFromRequisition(source, draft);
                        });
        // Below this point *id is used without a test, so a draft must never come back without an
        // id.
        if (!d)
            return {};
        RowNames name = namesOf(QStringLiteral("SELECT BillNum, WhName, DeptName, IssueUseName FROM KF_V_IssueApply "
                                               "WHERE IssueMainId = ?"),
                                *id);
        // The number series runs per warehouse: the requisition's decides it.
        std::optional<QString> number;
        // The number is only previewed, so filling and then abandoning the issue takes none from
        // the series. Without a warehouse in the requisition the number field keeps its content.
        if (fresh && !d->warehouse.isEmpty())
            number = NextBillNumber(connection(), kMaterialIssueBillCode, NumberTake::Preview, d->warehouse).number;
        // Every line of the grid gives way to the requisition's open lines.
        SourceLines lines = readSourceLines(d->lines, d->warehouse.isEmpty() ? warehouseCode() : d->warehouse);
        RecordSet names = connection().query(QStringLiteral("SELECT IssueSubId, CostObjectName, ProjectName "
                                                            "FROM KF_V_IssueApply WHERE IssueMainId = ?"),
                                             {*id});
        // Keyed by requisition line, since the query above has no order; position would not tell
        // which names belong to which line.
        QHash<long long, std::pair<QString, QString>> charges;
        for (names.moveFirst(); !names.eof(); names.moveNext())
            charges.insert(names.toInt64(u"IssueSubId"),
                           {names.trimmed(u"CostObjectName"), names.trimmed(u"ProjectName")});
        return [this, d = std::move(*d), id = *id, name = std::move(name), number, lines = std::move(lines),
                charges = std::move(charges)] {
            // If the view has no number for the requisition, the typed text stays beside the id
            // that was found.
            setHeaderValue(F::requisition,
                           name(u"BillNum").isEmpty() ? headerText(F::requisition).trimmed() : name(u"BillNum"),
                           QString::number(id));
            // A warehouse equal to the one on screen is not set again.
            if (!d.warehouse.isEmpty() && d.warehouse != warehouseCode())
                setHeaderValue(F::warehouse, name(u"WhName"), d.warehouse);
            setHeaderValue(F::dept, name(u"DeptName"), d.dept);
            setHeaderValue(F::issueUse, name(u"IssueUseName"), d.issueUse);
            if (number)
                setHeaderValue(F::number, *number);
            // Closed after each fill, whether or not a number was previewed.
            if (EntryField *f = LrText(F::number))
                f->setEnabled(false);
            // The rows must exist before the next call, which finds them by line number and writes
            // over some of their cells.
            replaceLines(lines);
            showChargesAndQuantities(d, charges);
        };
    });
}

void KF_FrmMateOut::showChargesAndQuantities(const MaterialIssueDraft &d,
                                             const QHash<long long, std::pair<QString, QString>> &charges)
{
    // A negative count in the draft means none was given, and the session's setting is used.
    const int decimals = d.quantityDecimals >= 0 ? d.quantityDecimals : Session::current().params.Int_QuantityDecimals;
    const int amountDecimals = Session::current().params.Int_AmountDecimals;
    // Bounded by both counts, so neither a missing row nor a surplus one is touched.
    for (int n = 1; n <= d.lines.size() && n <= entry->lineCount(); ++n) {
        const MaterialIssueLine &l = d.lines.at(n - 1);
        const int row = entry->rowOfLine(n);
        // Copied quantities show at the quantity decimals, as the store rounded them.
        entry->setCell(row, u"007", l.quantityDue.toString(decimals));
        entry->setCell(row, u"011", l.quantity.toString(decimals));
        // Zero plan money leaves whatever replaceLines put into the cell.
        if (!l.planMoney.isZero())
            entry->setCell(row, u"013", l.planMoney.toString(amountDecimals));
        entry->setCell(row, kCostObjectCode, l.costObject);
        entry->setCell(row, kProjectCode, l.project);
        // A line id that is not in the map yields two empty names; its codes are set all the same.
        const auto c = charges.value(l.issueSubId);
        entry->setCell(row, u"014", l.costObject.isEmpty() ? QString() : c.first);
        entry->setCell(row, u"015", l.project.isEmpty() ? QString() : c.second);
    }
    // Once, after all rows are written, so the totals include the quantities set here.
    entry->UpdateAllTotals();
}

// --------------------------------------------------------------- line checks

CellCheck KF_FrmMateOut::checkGridCell(int row, int col)
{
    // A copy of the row: the rules may change it freely, and a refusal returns before any of it
    // reaches the grid.
    MaterialIssueCells cells = lineCells(row);
    entry->takeKeptCode(cells, row, col);
    MaterialIssueLineContext where;
    where.warehouse = warehouseCode();
    // The column may be absent from the layout, which gives a negative index; that test has to
    // come before asking the grid whether it is hidden.
    const int area = entry->colOf(u"005");
    where.areaColumnShown = area >= 0 && !WglrGrid->ColHidden(area);
    where.red = isRed();
    where.documentId = billId();
    where.shown = shownStockLines(row);
    const AccountSetParams &p = Session::current().params;
    where.priceDecimals = p.Int_PriceDecimals;
    where.amountDecimals = p.Int_AmountDecimals;
    // The rules know columns by this key, not by position, so moving a column in the layout does
    // not change which rule applies.
    const QString key = entry->layout.col(col).Texts.ColIndex.trimmed();
    const BillOutcome o = checkMaterialIssueCell(connection(), ctx_, where, cells, key);
    // A refusal without a column passes -1, which names no cell to go to.
    if (!o)
        return CellCheck::refused(o.message, o.column.isEmpty() ? -1 : entry->colOf(o.column));
    // All cells go back, not just the edited one: a material brings its name, model and unit, a
    // quantity its money.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        entry->setCell(row, it.key(), it.value());
    // Uses the code from the checked cells, because the operator may have typed the material's
    // name.
    if (key == u"001")
        keepRequisitionLineOfMaterial(row, cells.value(QStringLiteral("001")));
    // A stock limit passed is told, never refused.
    if (!o.message.isEmpty())
        ShowMsg(o.message, MsgOk, o.icon);
    return CellCheck::passed();
}

void KF_FrmMateOut::keepRequisitionLineOfMaterial(int row, const QString &material)
{
    // The two parameters of the query are the requisition's id, taken from the field's tag, and
    // the id of its line, in that order.
    keepSourceLineOfMaterial(row, material, leadingDecimal(headerTag(F::requisition)).toInt64(),
                             QStringLiteral("SELECT MNumber FROM Kf_IssueSub WHERE IssueMainId = ? AND IssueSubId = ?"));
}

void registerMaterialIssueWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmMateOutKind, [] { return new KF_FrmMateOut; });
}

} // namespace ly
