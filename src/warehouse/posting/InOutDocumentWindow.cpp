/*
 * Builds the template description for documents kept in the Gy_InOutMain and Gy_InoutSub tables:
 * tables, key and grid columns are fixed here, while window name, bill code, rights, view and
 * header positions come from the caller.
 */
#include "warehouse/posting/InOutDocumentWindow.h"

namespace ly {

WarehouseDocumentDescription inOutDescription(const InOutDocumentNames &names, const InOutDocumentFields &fields)
{
    WarehouseDocumentDescription w;
    DocumentDescription &d = w.document;
    d.windowName = names.windowName;
    d.billCode = names.billCode;
    d.rightEdit = names.rightEdit;
    d.rightCheck = names.rightCheck;
    d.headerTable = QStringLiteral("Gy_InOutMain");
    d.lineTable = QStringLiteral("Gy_InoutSub");
    d.idColumn = QStringLiteral("InOutMainID");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = names.view;
    d.checkerColumn = QStringLiteral("KFChecker");
    // No closer is kept: the empty column here and the field index -1 below belong together.
    d.closerColumn = QString();
    d.numberField = fields.number;
    d.dateField = fields.date;
    d.makerField = fields.maker;
    d.checkerField = fields.checker;
    d.closerField = -1;
    d.toolbar = documentToolbarWithout({QStringLiteral("dk"), QStringLiteral("gb")});
    d.enterTabLimit = 11;
    // Opened read-only from a ledger or the journal, a document is only read.
    d.viewNeverAudits = true;
    w.warehouseField = fields.warehouse;
    w.sourceField = fields.source;
    w.areaColumns = {QStringLiteral("005")};
    // The area's name shows in "005" and its code is held under kLineAreaCode, so both have to
    // change together.
    w.keptCodes = {{QStringLiteral("005"), kLineAreaCode}};
    w.storageAreaColumn = QStringLiteral("005");
    w.planPriceColumn = QStringLiteral("012");
    w.planMoneyColumn = QStringLiteral("013");
    w.materialColumn = QStringLiteral("001");
    w.planQuantityColumn = QStringLiteral("011");
    return w;
}

} // namespace ly
