#pragma once
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

#include <QLabel>

namespace ly {

// One printed line of the condition labels from `first` on, each piece
// padded to its width.
inline ReportLine labelLine(const ReportWindow &w, int first, const QVector<int> &widths)
{
    QVector<HeadingPiece> pieces;
    for (int i = 0; i < widths.size(); ++i)
        pieces.append({w.Lbl_Tslabel.at(first + i)->text(), w.Lbl_Xslabel.at(first + i)->text(), widths.at(i)});
    return {reportHeadingLine(pieces), 0};
}

// The totals by supplier and material show the dates, the supplier, the
// material, the department and the person their dialog was given.
template <class Q>
QStringList totalLabelValues(QueryDialog *dialog)
{
    auto *q = qobject_cast<Q *>(dialog);
    if (!q)
        return {};
    QStringList values;
    for (int field : {Q::DateFrom, Q::DateTo, Q::Supplier, Q::Material, Q::Department, Q::Person})
        values << q->text(field);
    return values;
}

} // namespace ly
