#pragma once
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

#include <QLabel>

namespace ly {

// A report window without a totals row that opens, adds and deletes
// nothing, its grid and page set up under its own name until told otherwise.
inline ReportWindowDesign plainReportDesign(const char *name, const char *caption, const char *queryKind,
                                            const QStringList &captions)
{
    ReportWindowDesign r;
    r.totalsRow = false;
    r.conditionCaptions = captions;
    ListWindowDesign &d = r.list;
    d.name = QString::fromLatin1(name);
    d.caption = QString::fromUtf8(caption);
    d.printTitle = d.caption;
    d.gridCode = d.reportCode = d.name;
    d.queryKind = QString::fromLatin1(queryKind);
    d.canOpen = d.canAdd = d.canDelete = false;
    return r;
}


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
// material, the department and the person their dialog was given, under
// these captions.
inline const QStringList kTotalCaptions{QStringLiteral("日期:"),     QStringLiteral("—"),     QStringLiteral("供应商:"),
                                        QStringLiteral("物料名称:"), QStringLiteral("部门:"), QStringLiteral("业务员:")};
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
