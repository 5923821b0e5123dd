#pragma once
#include "templates/QueryDialog.h"
#include "core/FieldChecks.h"

#include <QDate>
#include <QString>
#include <optional>

namespace ly {

// Where a sales report dialog keeps its date range and the codes every
// sales report's conditions carry; -1: the dialog has no such field.
struct DialogCodeFields {
    int dateFrom = -1, dateTo = -1;
    int department = -1, customer = -1, salesperson = -1, warehouse = -1, sellType = -1;
};

// A date text that is no date makes the report list nothing; a code field
// takes part when its text is filled, with the code kept beside it.
template <class Conditions> void readDatesAndCodes(QueryDialog &q, const DialogCodeFields &at, Conditions &c)
{
    for (const auto &[index, into] : {std::pair{at.dateFrom, &c.dateFrom}, std::pair{at.dateTo, &c.dateTo}}) {
        const QString t = index >= 0 ? q.text(index) : QString();
        if (t.isEmpty())
            continue;
        *into = readTypedDate(t).value_or(QDate());
        if (!into->isValid())
            c.unreadableDate = true;
    }
    const std::pair<int, std::optional<QString> *> codes[] = {{at.department, &c.department},
                                                              {at.customer, &c.customer},
                                                              {at.salesperson, &c.salesperson},
                                                              {at.warehouse, &c.warehouse},
                                                              {at.sellType, &c.sellType}};
    for (const auto &[index, into] : codes)
        if (index >= 0 && !q.text(index).isEmpty())
            *into = q.tag(index);
}

} // namespace ly
