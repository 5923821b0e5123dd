/*
 * Refuses when the current PrinterAccess lists no names; SystemPrinterAccess lists at least its
 * PDF entry, so it passes.
 */
#include "print/PrinterCheck.h"

#include "core/MessageSeam.h"
#include "print/GridReport.h"
#include "print/PrinterAccess.h"

namespace ly {

bool checkPrinterInstalled()
{
    if (!PrinterAccess::current().printerNames().isEmpty())
        return true;
    ShowMsg(noPrinterMessage(), MsgOk, IconStop);
    return false;
}

} // namespace ly
