#include "settlement/Balance_KF_MateIn.h"

#include "basedata/WarehouseAccessField.h"
#include "core/OperatorRange.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RowVersion.h"
#include "settlement/CostingReceiptActions.h"
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "settlement/SettlementBillList.h"
#include "widgets/EntryField.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

const QString kCostingReceiptCode = QStringLiteral("1212");

WarehouseDocumentDescription receiptDescription()
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    d = simpleDocumentDescription();
    d.windowName = QStringLiteral("Balance_KF_MateIn");
    d.billCode = QStringLiteral("1214");
    d.numberingCode = kCostingReceiptCode;
    d.rightEdit = QStringLiteral("Kf_BalanceMateIn");
    d.rightCheck = QStringLiteral("Kf_BalanceMateIn");
    d.makerField = CrFieldMaker;
    d.checkerField = CrFieldChecker;
    return w;
}

} // namespace

Balance_KF_MateIn::Balance_KF_MateIn(QWidget *parent)
    : SettlementDocumentSteps(receiptDescription(),
                              {.date = CrFieldDate, .number = CrFieldNumber, .warehouse = CrFieldWarehouse,
                               .supplier = CrFieldSupplier, .inoutClass = CrFieldClass,
                               .department = CrFieldDepartment, .person = CrFieldPerson, .remark = CrFieldRemark},
                              parent)
{
}

CostingReceiptDraft Balance_KF_MateIn::draft() const { return shownDraft<CostingReceiptDraft>(); }

// --------------------------------------------------------------- loading and new

DocumentWindow::DocumentShowing Balance_KF_MateIn::readDocument(qint64 id)
{
    // The version first: a save between the reads then refuses this copy's
    // edit rather than let it keep the older lines.
    const long long version = readRowVersion(conn(), QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), id);
    RecordSet read = conn().query(QStringLiteral("SELECT * FROM KF_V_MateIn WHERE InOutMainId = ? ORDER BY InOutSubId"), {id});
    if (read.eof())
        return {};
    return [this, version, read = std::move(read)]() mutable {
        RecordSet &rs = read;
        rs.moveFirst();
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
        setLoadedRowVersion(version);
        // The plan cells are filled even while their columns are hidden: a
        // warehouse check that shows them later then shows the stored values
        // rather than blanks a save would write as zero. While hidden, a save
        // keeps the stored values whatever the cells hold.
        QVector<CostingReceiptLine> lines;
        const int priceDecimals = settlementSessionContext().digits.price;
        for (; !rs.eof(); rs.moveNext()) {
            CostingReceiptLine l;
            l.material = rs.trimmed(u"MNumber");
            l.name = rs.trimmed(u"MName");
            l.model = rs.trimmed(u"Model");
            l.unit = rs.trimmed(u"PrimaryUnitName");
            const Decimal quantity = rs.dec(u"FactReceiptQuan");
            l.quantity = quantity.toString();
            l.planPrice = rs.dec(u"PlanPrice").toString();
            l.planMoney = rs.dec(u"PlanMoney").toString();
            l.money = rs.dec(u"EMoney").toString();
            // Worked out, so rounded as the cell's own arithmetic rounds a
            // price: the save takes what the cell shows.
            if (!quantity.isZero() && !rs.isNull(u"EMoney"))
                l.price = (rs.dec(u"EMoney") / quantity).rounded(priceDecimals).toString();
            lines.append(l);
        }
        showLines(lines);
    };
}

bool Balance_KF_MateIn::mayStartNew() { return CheckLoginPeriod(); }

void Balance_KF_MateIn::warehouseNewDefaults()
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
    // Read within his range, as every navigation is (pagedIds).
    const RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillDate = ? AND BillCode = ? "
                                                     "ORDER BY InOutMainID"),
                                      {Session::current().ctx.Dat_BusinessDate, kCostingReceiptCode});
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

// --------------------------------------------------------------- header fields

void Balance_KF_MateIn::applyOperatorRules()
{
    // The layout's check knows every warehouse; a warehouse typed by hand is
    // taken only among the operator's, as the lookup offers them.
    if (EntryField *f = LrText(CrFieldWarehouse))
        limitToOperatorWarehouses(*f);
    // The money cells are amounts, as the store judges them.
    for (const QString &code : materialReceiptMoneyCells())
        if (const int col = entry->colOf(code); col >= 0)
            entry->layout.col(col).Specs.Text_Data_Type = TypeUnsignedAmount;
}

// --------------------------------------------------------------- save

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
    d.kept = keptRows();
    const BillOutcome o = CostingReceiptStore(conn(), settlementSessionContext()).save(d);
    if (!o) {
        showOutcome(o);
        return false;
    }
    setBillId(d.id);
    setLoadedRowVersion(d.rowVersion);
    setHeaderValue(CrFieldNumber, d.number);
    ShowMsg(o.message, MsgOk, IconInformation);
    return true;
}

} // namespace ly
