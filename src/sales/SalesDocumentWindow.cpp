/*
 * Copies a sales document's fixed names and header field positions into the description its window
 * is built on. Nothing is checked, so a position of -1 passes through, and members not set here
 * stay as constructed.
 */
#include "sales/SalesDocumentWindow.h"

namespace ly {

DocumentDescription salesDocumentDescription(const SalesWindowNames &names, const SalesWindowFields &fields)
{
    DocumentDescription d;
    d.windowName = names.windowName;
    d.billCode = names.billCode;
    d.rightEdit = names.rightEdit;
    d.rightCheck = names.rightCheck;
    d.rightClose = names.rightClose;
    d.headerTable = names.headerTable;
    d.lineTable = names.lineTable;
    d.idColumn = names.idColumn;
    d.dateColumn = names.dateColumn;
    d.view = names.view;
    d.numberField = fields.number;
    d.dateField = fields.date;
    d.makerField = fields.maker;
    d.checkerField = fields.checker;
    d.closerField = fields.closer;
    return d;
}

} // namespace ly
