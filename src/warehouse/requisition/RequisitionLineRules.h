#pragma once
#include "core/BillOutcome.h"
#include "warehouse/requisition/Requisition.h"

namespace ly {

class Connection;

// The rules of one edited cell of a requisition line, without a window: the
// material (code or name of a material in use) fills code, name, model and
// unit; quantity and money never carry opposite signs; a cost object or
// project (code or name) fills its name and keeps its code. The amounts follow
// (recalc): the money stays when quantity or money is edited and the price
// follows it; the money follows the price only when the price is edited.
class RequisitionLineRules {
public:
    RequisitionLineRules(Connection &conn, RequisitionContext ctx);

    // Checks the cell `code` of `line` and fills what depends on it; a
    // refusal's message names what is wrong, the line is left as it was.
    BillOutcome checkCell(RequisitionLine &line, QStringView code);
    // Recomputes price or money after the cell `code` ("005", "006", "007") changed.
    void recalc(RequisitionLine &line, QStringView code) const;

private:
    Connection &conn_;
    RequisitionContext ctx_;
};

} // namespace ly
