#include "settlement/Balance_KF_MateIn.h"

#include "basedata/WarehouseAccessField.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/Numbering.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/SettlementBillList.h"
#include "widgets/EntryField.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

const QString kCostingReceiptCode = QStringLiteral("1212");

DocumentDescription receiptDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = QStringLiteral("Balance_KF_MateIn");
    d.billCode = QStringLiteral("1214");
    d.numberingCode = kCostingReceiptCode;
    d.rightEdit = QStringLiteral("Kf_BalanceMateIn");
    d.rightCheck = QStringLiteral("Kf_BalanceMateIn");
    d.headerTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.idColumn = QStringLiteral("InOutMainId");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("KF_V_MateIn");
    d.checkerColumn = QStringLiteral("KFChecker");
    d.numberField = CrFieldNumber;
    d.dateField = CrFieldDate;
    d.makerField = CrFieldMaker;
    d.checkerField = CrFieldChecker;
    d.enterTabLimit = 7;
    return d;
}

} // namespace

Balance_KF_MateIn::Balance_KF_MateIn(QWidget *parent) : DocumentWindow(receiptDescription(), parent) {}

bool Balance_KF_MateIn::planColumnsShown() const
{
    const int col = entry->colOf(u"006");
    return col >= 0 && !WglrGrid->ColHidden(col);
}

CostingReceiptDraft Balance_KF_MateIn::draft() const
{
    CostingReceiptDraft d;
    d.id = operStatus().trimmed() == u"2" ? 0 : billId();
    d.number = headerText(CrFieldNumber).trimmed();
    d.date = QDate::fromString(headerText(CrFieldDate).trimmed(), Qt::ISODate);
    d.warehouse = headerTag(CrFieldWarehouse).trimmed();
    // A code field whose text was emptied names nothing, whatever its tag kept.
    const auto code = [this](int index) {
        return headerText(index).trimmed().isEmpty() ? QString() : headerTag(index).trimmed();
    };
    d.supplier = code(CrFieldSupplier);
    d.inoutClass = code(CrFieldClass);
    d.department = code(CrFieldDepartment);
    d.person = code(CrFieldPerson);
    d.remark = headerText(CrFieldRemark).trimmed();
    d.planColumnsShown = planColumnsShown();
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        CostingReceiptLine l;
        l.material = entry->cell(row, u"001").trimmed();
        l.quantity = entry->cell(row, u"005").trimmed();
        l.price = entry->cell(row, u"007").trimmed();
        l.money = entry->cell(row, u"009").trimmed();
        l.planPrice = entry->cell(row, u"006").trimmed();
        l.planMoney = entry->cell(row, u"008").trimmed();
        d.lines.append(l);
    }
    return d;
}

// --------------------------------------------------------------- loading and new

bool Balance_KF_MateIn::loadDocument(qint64 id)
{
    RecordSet rs = conn().query(QStringLiteral("SELECT * FROM KF_V_MateIn WHERE InOutMainId = ? ORDER BY InOutSubId"), {id});
    if (rs.eof())
        return false;
    setHeaderValue(CrFieldWarehouse, rs.trimmed(u"WhName"), rs.trimmed(u"WhCode"));
    if (const QDate date = rs.date(u"BillDate"); date.isValid())
        setHeaderValue(CrFieldDate, date.toString(u"yyyy-MM-dd"));
    setHeaderValue(CrFieldNumber, rs.trimmed(u"BillNum"));
    setHeaderValue(CrFieldSupplier, rs.trimmed(u"SupplierName"), rs.trimmed(u"SupplierCode"));
    setHeaderValue(CrFieldDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    setHeaderValue(CrFieldClass, rs.trimmed(u"InoutClassName"), rs.trimmed(u"InoutClassCode"));
    setHeaderValue(CrFieldRemark, rs.trimmed(u"remark"));
    setHeaderValue(CrFieldPerson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    setHeaderValue(CrFieldPoster, rs.trimmed(u"ChalkitupMan"));
    setHeaderValue(CrFieldChecker, rs.trimmed(u"KFChecker"));
    setHeaderValue(CrFieldMaker, rs.trimmed(u"maker"));
    // The plan cells are filled even while their columns are hidden: a
    // warehouse check that shows them later then shows the stored values
    // rather than blanks a save would write as zero. While hidden, a save
    // keeps the stored values whatever the cells hold.
    for (; !rs.eof(); rs.moveNext()) {
        const int row = entry->appendLine();
        entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
        entry->setCell(row, u"002", rs.trimmed(u"MName"));
        entry->setCell(row, u"003", rs.trimmed(u"Model"));
        entry->setCell(row, u"004", rs.trimmed(u"PrimaryUnitName"));
        const Decimal quantity = rs.dec(u"FactReceiptQuan");
        entry->setCell(row, u"005", blankZeroText(rs.dec(u"FactReceiptQuan")));
        entry->setCell(row, u"006", blankZeroText(rs.dec(u"PlanPrice")));
        entry->setCell(row, u"008", blankZeroText(rs.dec(u"PlanMoney")));
        entry->setCell(row, u"009", blankZeroText(rs.dec(u"EMoney")));
        if (!quantity.isZero() && !rs.isNull(u"EMoney"))
            entry->setCell(row, u"007", (rs.dec(u"EMoney") / quantity).toString());
    }
    return true;
}

bool Balance_KF_MateIn::mayStartNew() { return CheckLoginPeriod(); }

void Balance_KF_MateIn::newDocumentDefaults()
{
    // Materials are typed on a new receipt.
    const int col = entry->colOf(u"001");
    if (col >= 0)
        entry->layout.col(col).Flags.Edit_Flag = true;
}

QVector<qint64> Balance_KF_MateIn::navigationIds(OpenMode mode)
{
    if (mode != OpenMode::New)
        return DocumentWindow::navigationIds(mode);
    const RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillDate = ? AND BillCode = ? "
                                                     "ORDER BY InOutMainID"),
                                      {Session::current().ctx.Dat_BusinessDate, kCostingReceiptCode});
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

// --------------------------------------------------------------- header fields

void Balance_KF_MateIn::headerFieldChecked(int index) { ApplyWarehouseSettings(index); }

StoredQuery Balance_KF_MateIn::headerLookupQuery(int index)
{
    EntryField *f = index == CrFieldWarehouse ? LrText(index) : nullptr;
    if (!f)
        return {};
    return GetHelpFilter(conn(), f->fieldLayout().helpCode, QStringLiteral("czybm"),
                         Session::current().ctx.Str_OperatorCode);
}

void Balance_KF_MateIn::applyOperatorRules()
{
    // The layout's check knows every warehouse; a warehouse typed by hand is
    // taken only among the operator's, as the lookup offers them.
    if (EntryField *f = LrText(CrFieldWarehouse))
        limitToOperatorWarehouses(*f);
}

void Balance_KF_MateIn::ApplyWarehouseSettings(int index)
{
    if (index != CrFieldWarehouse)
        return;
    const QString text = headerText(CrFieldWarehouse).trimmed();
    const RecordSet rs = conn().query(QStringLiteral("SELECT pricemode FROM gy_warehouse WHERE WhCode = ? OR WhName = ?"),
                                      {text, text});
    if (!rs.eof()) {
        const bool plan = rs.trimmed(u"pricemode") == QStringLiteral("计划价法");
        for (const QStringView code : {QStringView(u"006"), QStringView(u"008")})
            if (const int col = entry->colOf(code); col >= 0)
                WglrGrid->setColHidden(col, !plan);
    }
    // A stored receipt keeps its number.
    if (operStatus().trimmed() == u"2") {
        QDate date = QDate::fromString(headerText(CrFieldDate).trimmed(), Qt::ISODate);
        if (!date.isValid())
            date = Session::current().ctx.Dat_BusinessDate;
        setHeaderValue(CrFieldNumber, NextBillNumber(conn(), kCostingReceiptCode, NumberTake::Preview, {}, date).number);
    }
    entry->LayoutTotalsGrid();
}

// --------------------------------------------------------------- lines

CellCheck Balance_KF_MateIn::checkGridCell(int row, int col)
{
    if (entry->layout.col(col).Texts.ColIndex != u"001")
        return CellCheck::passed();
    const QString text = entry->cell(row, u"001").trimmed();
    if (text.isEmpty()) {
        for (const QStringView code : {QStringView(u"002"), QStringView(u"003"), QStringView(u"004")})
            entry->setCell(row, code, QString());
        return CellCheck::passed();
    }
    const RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, MName, model, primaryunitname, planprice FROM gy_material "
                                                     "WHERE COALESCE(stopflag, 0) = 0 AND (MNumber = ? OR MName = ?) ORDER BY MNumber"),
                                      {text, text});
    if (rs.eof())
        return CellCheck::refused(QStringLiteral("此物料编码不存在!"));
    entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
    entry->setCell(row, u"002", rs.trimmed(u"MName"));
    entry->setCell(row, u"003", rs.trimmed(u"model"));
    entry->setCell(row, u"004", rs.trimmed(u"primaryunitname"));
    entry->setCell(row, u"006", rs.dec(u"planprice").toString());
    recalc(row, u"005");
    recalc(row, u"007");
    return CellCheck::passed();
}

void Balance_KF_MateIn::recalcRow(int row, int col) { recalc(row, entry->layout.col(col).Texts.ColIndex); }

void Balance_KF_MateIn::recalc(int row, QStringView changedColumn)
{
    CostingLineCells line{entry->cell(row, u"005"), entry->cell(row, u"006"), entry->cell(row, u"007"),
                          entry->cell(row, u"008"), entry->cell(row, u"009")};
    recalcCostingLine(line, changedColumn, settlementSessionContext().digits);
    entry->setCell(row, u"007", line.price);
    entry->setCell(row, u"008", line.planMoney);
    entry->setCell(row, u"009", line.money);
}

// --------------------------------------------------------------- save

bool Balance_KF_MateIn::checkLinesForSave()
{
    for (int n = 1; n <= entry->lineCount(); ++n) {
        const int row = entry->rowOfLine(n);
        for (int c = entry->beginCol(); c <= entry->lastCol(); ++c) {
            const GridColumn &col = entry->layout.col(c);
            const QString text = WglrGrid->TextMatrix(row, c).trimmed();
            const int rule = col.Specs.NotAllowEmpty_Type;
            if ((rule == 1 && text.isEmpty()) || (rule == 2 && leadingDecimal(text).isZero())) {
                ShowMsg(QStringLiteral("(第 ") + QString::number(n) + QStringLiteral(" 条单据分录)-") +
                            col.Texts.EmptyMessage,
                        MsgOk, IconStop);
                focusLineCell(n, col.Texts.ColIndex);
                return false;
            }
        }
    }
    return true;
}

bool Balance_KF_MateIn::saveDocument()
{
    if (!CheckHeaderForSave())
        return false;
    // A loaded receipt's warehouse passed no typed check: the save asks for
    // the operator's right on it too.
    if (EntryField *f = LrText(CrFieldWarehouse); f && !keepsOperatorWarehouse(*f, headerTag(CrFieldWarehouse)))
        return false;
    if (!checkLinesForSave())
        return false;
    CostingReceiptDraft d = draft();
    const BillOutcome o = CostingReceiptStore(conn(), settlementSessionContext()).save(d);
    if (!o) {
        showOutcome(o);
        return false;
    }
    setBillId(d.id);
    setHeaderValue(CrFieldNumber, d.number);
    ShowMsg(o.message, MsgOk, IconInformation);
    return true;
}

// --------------------------------------------------------------- delete and states

bool Balance_KF_MateIn::documentEditable(qint64 id)
{
    const BillOutcome o = CostingReceiptActions(conn(), settlementSessionContext()).checkEditable(id);
    showOutcome(o);
    return o.ok;
}

DocumentWindow::DeleteResult Balance_KF_MateIn::deleteDocument(qint64 id)
{
    return deleteOutcome(CostingReceiptActions(conn(), settlementSessionContext()).remove(id), kCostedGone);
}

bool Balance_KF_MateIn::runStateAction(StateAction action)
{
    CostingReceiptActions actions(conn(), settlementSessionContext());
    return tellOutcome(runActions(actions, action, billId()));
}

} // namespace ly
