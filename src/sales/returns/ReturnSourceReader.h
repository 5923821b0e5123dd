#pragma once
#include "core/ReadRange.h"
#include "db/StoredQuery.h"
#include "sales/returns/SalesReturn.h"

#include <optional>

namespace ly {

class Connection;

struct ReturnFillLine {
    ReturnLine line;
};

// What a return takes from its source delivery: header fields 2 to 10
// (source delivery, sell type, customer, department, salesperson, currency
// and rate, fetch person, warehouse), the cash/credit choice, the delivery
// and its order, and one line per delivery line in line order, each keyed to
// its delivery line and offering what is left of it to return.
struct ReturnFill {
    BillOutcome outcome; // a refusal: nothing else is set
    ReturnHeader header; // fields 2 .. 10 only
    bool credit = false;
    ReturnSource source;
    QVector<ReturnLine> lines;
};

// Reads audited deliveries for returns; every value is bound. A line's
// remainder is its received quantity less what the saved returns other than
// `returnId` take back of it; the offered quantity is that remainder, priced
// at the line's price with tax.
class ReturnSourceReader {
public:
    ReturnSourceReader(Connection &conn, const ReturnContext &ctx);

    // The delivery numbered `deliveryCode` (a delivery, never a return), or
    // its refusal: "此发货单不存在!", "此发货单未被审核!", "此发货单赊销亏吨未回执!".
    ReturnFill read(const QString &deliveryCode, long long returnId = 0);

    // The first line of that delivery whose material code or name is `text`.
    std::optional<ReturnFillLine> findLine(const QString &deliveryCode, const QString &text, long long returnId = 0);

private:
    // Whose deliveries the return reads: the operator's customers'.
    ReadRange sourceRange() const;

    Connection &conn_;
    ReturnContext ctx_;
};

// The lookup of the material cell while the return names the delivery
// numbered `deliveryCode`: the materials of that delivery's lines (those
// findLine takes), each once, in the columns of the sales materials' lookup.
StoredQuery returnSourceMaterials(const QString &deliveryCode);

// Puts a fill into the draft: the grid is emptied first, then the fill's
// header fields, cash/credit choice, source and lines replace the draft's.
// The date, number, remark, maker and auditor stay.
void applyReturnFill(ReturnDraft &draft, const ReturnFill &fill);

// Forgets the source delivery and its order (its field was emptied); the
// lines stay, typed lines from then on.
void clearReturnSource(ReturnDraft &draft);

} // namespace ly
