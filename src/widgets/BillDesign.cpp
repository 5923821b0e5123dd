/*
 * Reads the xt_BillDesign row of a document window and sets the window's size and caption from it.
 * Reading leaves the window untouched and applying needs no database, so the two steps can be run
 * apart or together through LoadBillDesign.
 */
#include "widgets/BillDesign.h"

#include "core/SetUpRows.h"

#include "widgets/Grid.h"
#include "widgets/Twips.h"
#include "db/Connection.h"

#include <QWidget>

namespace ly {

BillDesignInfo ReadBillDesign(Connection &conn, const QString &billCode)
{
    BillDesignInfo info;
    const RecordSet rs = conn.query(QStringLiteral("SELECT * FROM xt_BillDesign WHERE BillCode = ?"), {billCode.trimmed()});
    // Only a code listed among the installed keys has its rows checked here; for other codes a
    // missing row is a normal result, returned below with found = false.
    if (!installedSetUpKeys(QStringLiteral("xt_BillDesign"), {billCode}).isEmpty())
        requireWholeSetUp(QStringLiteral("xt_BillDesign"), billCode, rs);
    if (rs.recordCount() == 0)
        return info;
    info.found = true;
    info.formHeight = rs.toInt(u"FormHeight");
    info.formWidth = rs.toInt(u"FormWidth");
    info.billName = rs.trimmed(u"BillName");
    info.billTitle = rs.trimmed(u"BillTitle");
    info.textGroupCode = rs.trimmed(u"Text_Group_Code");
    info.gridCode = rs.trimmed(u"Grid_Code");
    info.printCode = rs.trimmed(u"Print_Code");
    return info;
}

BillDesignInfo LoadBillDesign(Connection &conn, const QString &billCode, QWidget &window)
{
    BillDesignInfo info = ReadBillDesign(conn, billCode);
    ApplyBillDesign(info, window);
    return info;
}

void ApplyBillDesign(const BillDesignInfo &info, QWidget &window)
{
    if (info.found) {
        window.resize(twipsToPixels(info.formWidth), twipsToPixels(info.formHeight));
        window.setWindowTitle(info.billName);
    }
}

} // namespace ly
