#include "templates/DocumentWindow.h"

#include "templates/DocumentWindowParts.h"

#include "core/OperatorReads.h"

namespace ly {

using namespace documentwindow;

// --------------------------------------------------------------- navigation

QVector<qint64> DocumentWindow::navigationIds(OpenMode mode)
{
    QVector<qint64> ids;
    if (mode == OpenMode::New)
        return newEntryNavigationIds(desc_.dateColumn + QStringLiteral(" = ?"), {login().Dat_BusinessDate});
    if (mode != OpenMode::FromList)
        return ids;
    // The list's condition is empty or begins with " where ", written
    // against the view under the alias a; its values are bound. The paging
    // reads within his range as the list did (pagedIds).
    const RecordSet rs = conn().query(QStringLiteral("SELECT DISTINCT %1 FROM %2 a ").arg(desc_.idColumn, desc_.view) +
                                          Str_QueryCondi.sql + QStringLiteral(" ORDER BY ") + desc_.idColumn,
                                      Str_QueryCondi.args);
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

QVector<qint64> DocumentWindow::newEntryNavigationIds(const QString &where, QVariantList args)
{
    const RecordSet rs = conn().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(desc_.idColumn, desc_.headerTable, where), args);
    QVector<qint64> ids;
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.append(rs.toInt64(r, 0));
    return ids;
}

std::optional<QString> DocumentWindow::customerRangeOperator() const
{
    return login().Str_OperatorCode.trimmed();
}

ReadRange DocumentWindow::navigationRange() const
{
    ReadRange r = sessionRange();
    r.customersOf = customerRangeOperator();
    return r;
}

QVector<qint64> DocumentWindow::pagedIds(OpenMode mode)
{
    // Whatever copy reads the ids, it reads the documents of his range.
    const ReadsWithinRange ranged(conn(), navigationRange());
    return navigationIds(mode);
}

void DocumentWindow::findInNavigation()
{
    const qint64 id = billId();
    const qsizetype at = nav_.indexOf(id);
    navPos_ = at >= 0 && id != 0 ? int(at) : int(nav_.size());
}

void DocumentWindow::requeryNavigation()
{
    if (navMode_ != OpenMode::New && navMode_ != OpenMode::FromList)
        return;
    nav_ = pagedIds(navMode_);
    findInNavigation();
}

void DocumentWindow::showAtPosition(int position)
{
    const int before = navPos_;
    navPos_ = position;
    try {
        LoadBill(nav_.at(position));
    } catch (...) {
        navPos_ = before;
        throw;
    }
}

void DocumentWindow::MoveFirstBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    showAtPosition(0);
}

void DocumentWindow::MovePrevBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = true;
    // Before the first: back on it, the document shown read again.
    if (navPos_ <= 0) {
        navPos_ = 0;
        LoadBill();
    } else {
        showAtPosition(std::min(navPos_, int(nav_.size())) - 1);
    }
}

void DocumentWindow::MoveNextBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    // Past the last: back on it, the document shown read again.
    if (navPos_ + 1 >= nav_.size()) {
        navPos_ = int(nav_.size()) - 1;
        LoadBill();
    } else {
        showAtPosition(std::max(navPos_, -1) + 1);
    }
}

void DocumentWindow::MoveLastBill()
{
    if (nav_.isEmpty())
        return;
    navBackward_ = false;
    showAtPosition(int(nav_.size()) - 1);
}

} // namespace ly
