/*
 * Gives an open mode's number as text: FromList becomes "2".
 */
#include "core/DocumentOpen.h"

namespace ly {

QString openModeText(OpenMode mode) { return QString::number(int(mode)); }

} // namespace ly
