/*
 * Keeps one process-wide pointer to the installed printing service, which both static members
 * reach through slot().
 */
#include "print/DocumentPrinting.h"

namespace ly {

namespace {
DocumentPrinting *&slot()
{
    static DocumentPrinting *printing = nullptr;
    return printing;
}
} // namespace

DocumentPrinting *DocumentPrinting::installed() { return slot(); }

void DocumentPrinting::install(DocumentPrinting *printing) { slot() = printing; }

} // namespace ly
