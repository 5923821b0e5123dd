/*
 * Hands out the contract grid's column codes from the shared bill helper.
 */
#include "sales/contracts/Contract.h"

namespace ly {

const QStringList &contractColumnCodes() { return billColumnCodes<13>(); }

} // namespace ly
