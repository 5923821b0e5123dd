/*
 * Turns a failed outcome of a demo step into an exception naming the step.
 */
#include "sales/orders/SalesDemoSteps.h"

#include <stdexcept>

namespace ly {

void requireDemoOutcome(const char *demo, const BillOutcome &o)
{
    if (!o)
        throw std::runtime_error((QString::fromLatin1(demo) + QStringLiteral(": ") + o.message).toStdString());
}

} // namespace ly
