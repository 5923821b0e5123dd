/*
 * Gives the return's thirteen column codes, one for each ReturnLine cell.
 */
#include "sales/returns/SalesReturn.h"

namespace ly {

const QStringList &returnColumnCodes() { return billColumnCodes<13>(); }

} // namespace ly
