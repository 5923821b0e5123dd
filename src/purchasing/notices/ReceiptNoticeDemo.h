#pragma once
#include "purchasing/notices/ReceiptNoticeStore.h"

#include <QDate>

#include <optional>

namespace ly {

class Connection;

// The purchasing manager (operator 004) who enters the demo notices, on
// `today`; none when the set lacks him or `today` lies in no period open for
// purchasing.
std::optional<ReceiptNoticeContext> demoNoticeContext(Connection &conn, const QDate &today);

// Receipt notices of the demo account set, dated `today`, filled from the
// demo's audited, open purchase order: one audited with part of the ordered
// quantity (the order's arrival totals and the quantity on order move) and
// one saved for the rest. Adds the purchase type 01 when missing. Runs after
// the purchase order demo; adds the notices only when the set has none and
// `today` lies in a period open for purchasing.
void addReceiptNoticeDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
