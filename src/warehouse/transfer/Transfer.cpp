/*
 * Reads a stored transfer into a draft for the window and previews the next bill number. Loading
 * fills the header from the first row found, then turns each row into a line, and last copies the
 * lines and warehouses as the baseline a later save compares with. It opens no transaction and
 * takes no lock of its own, so the row version travels with the draft to show a change made since.
 */
#include "warehouse/transfer/Transfer.h"

#include "basedata/BaseRecords.h"
#include "core/Numbering.h"
#include "db/Connection.h"
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/WarehouseDocumentSave.h"

namespace ly {

// The connection is held by reference and must outlive the store.
TransferStore::TransferStore(Connection &conn, WarehouseContext ctx) : conn_(conn), ctx_(std::move(ctx)) {}

// ---------------------------------------------------------------- load

std::optional<TransferDraft> TransferStore::load(long long id)
{
    RecordSet rs = conn_.query(QStringLiteral("SELECT * FROM KF_V_DBD WHERE MoveMainID = ? ORDER BY MoveSubID"), {id});
    TransferDraft d;
    if (rs.eof()) {
        // A transfer whose lines are all gone still shows its header.
        rs = conn_.query(QStringLiteral("SELECT m.*, '' AS WhName1, '' AS WhName2 FROM KF_MoveMain m "
                                        "WHERE m.MoveMainID = ?"),
                         {id});
        if (rs.eof())
            return std::nullopt;
    }
    rs.moveFirst();
    d.id = id;
    d.rowVer = rs.toInt64(u"RowVer");
    d.number = rs.trimmed(u"BillNum");
    d.date = rs.date(u"BillDate");
    d.dept1 = rs.trimmed(u"DeptCode1");
    d.dept2 = rs.trimmed(u"DeptCode2");
    d.warehouse1 = rs.trimmed(u"WhCode1");
    d.warehouse2 = rs.trimmed(u"WhCode2");
    d.outClass = rs.trimmed(u"OutClass");
    d.inClass = rs.trimmed(u"InClass");
    d.person = rs.trimmed(u"PersonCode");
    d.remark = rs.trimmed(u"Remark");
    d.maker = rs.trimmed(u"Maker");
    d.checker = rs.trimmed(u"Checker");
    d.posted = rs.trimmed(u"ChalkitupMan");
    d.inMainId = rs.toInt64(u"InMainId");
    d.outMainId = rs.toInt64(u"OutMainId");
    // MoveSubID comes with the view's rows; after the header-only fallback the names, area flags
    // and lines keep their defaults.
    if (rs.hasField(u"MoveSubID")) {
        d.priceMode2 = rs.trimmed(u"PriceMode2");
        d.areas1 = rs.toInt(u"ishqgl1") != 0;
        d.areas2 = rs.toInt(u"ishqgl2") != 0;
        d.deptName1 = rs.trimmed(u"DeptName1");
        d.deptName2 = rs.trimmed(u"DeptName2");
        d.whName1 = rs.trimmed(u"WhName1");
        d.whName2 = rs.trimmed(u"WhName2");
        d.outClassName = rs.trimmed(u"OutClassName");
        d.inClassName = rs.trimmed(u"InClassName");
        d.personName = rs.trimmed(u"PersonName");
        // The cursor still stands on the row that gave the header, which is also the first line,
        // so the loop must not advance before reading.
        for (; !rs.eof(); rs.moveNext()) {
            TransferLine l;
            readLineMaterial(rs, l);
            readMaterialFlags(rs, l);
            l.area1 = rs.trimmed(u"MArea1");
            l.area2 = rs.trimmed(u"MArea2");
            l.areaName1 = l.area1.isEmpty() ? QString() : storedAreaText(l.area1, rs.trimmed(u"MAreaName1"));
            l.areaName2 = l.area2.isEmpty() ? QString() : storedAreaText(l.area2, rs.trimmed(u"MAreaName2"));
            l.batch = rs.trimmed(u"BatchNum");
            l.quantity = rs.dec(u"Quan");
            l.planPrice = rs.dec(u"PlanPrice");
            l.price = rs.dec(u"Price");
            l.planMoney = rs.dec(u"PlanMoney");
            l.money = rs.dec(u"EMoney");
            l.invalidDate = rs.date(u"InvalidDate");
            l.storedSubId = rs.toInt64(u"MoveSubID");
            d.lines.append(l);
        }
    }
    // Copied only once the lines are complete; later edits to the draft's lines leave this copy as
    // it was.
    d.loadedLines = d.lines;
    d.loadedWarehouse1 = d.warehouse1;
    d.loadedWarehouse2 = d.warehouse2;
    return d;
}

QString TransferStore::previewNumber()
{
    // Since nothing is reserved, two windows can show the same number.
    return NextBillNumber(conn_, kTransferBillCode, NumberTake::Preview).number;
}

} // namespace ly
