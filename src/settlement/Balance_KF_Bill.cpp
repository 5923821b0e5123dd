/*
 * Shows one stored settlement bill, read from the view KF_V_Banlance, whose rows each carry the
 * header columns beside one bill line. billDescription tells the document window which table,
 * columns and fields it works with. readDocument queries first and returns a function that fills
 * the window later, so the reading itself changes nothing on screen.
 */
#include "settlement/Balance_KF_Bill.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementBillList.h"

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

DocumentDescription billDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.windowName = QStringLiteral("Balance_KF_Bill");
    d.billCode = QStringLiteral("1210");
    // Both rights have one name, so granting it covers editing and auditing together.
    d.rightEdit = QStringLiteral("Kf_BanlanceList");
    d.rightCheck = QStringLiteral("Kf_BanlanceList");
    d.headerTable = QStringLiteral("Kf_BalanceMain");
    d.idColumn = QStringLiteral("BalanceMainId");
    d.dateColumn = QStringLiteral("BillDate");
    d.view = QStringLiteral("KF_V_Banlance");
    d.numberField = SbFieldNumber;
    d.dateField = SbFieldDate;
    d.makerField = SbFieldMaker;
    d.checkerField = SbFieldChecker;
    d.enterTabLimit = 15;
    // Only settlement writes a bill: nothing here would store one.
    d.toolbar = simpleDocumentToolbar({QStringLiteral("xz"), QStringLiteral("xg"), QStringLiteral("zh"),
                                       QStringLiteral("sh"), QStringLiteral("bc"), QStringLiteral("fq")});
    return d;
}

} // namespace

Balance_KF_Bill::Balance_KF_Bill(QWidget *parent) : SettlementDocumentSteps(billDescription(), parent) {}

DocumentWindow::DocumentShowing Balance_KF_Bill::readDocument(qint64 id)
{
    RecordSet read = conn().query(QStringLiteral("SELECT * FROM KF_V_Banlance WHERE BalanceMainId = ? ORDER BY BalanceSubId"),
                                  {id});
    // An id with no rows gives an empty DocumentShowing instead of a function that would read
    // header values from a missing row.
    if (read.eof())
        return {};
    // The function owns the rows by move and is mutable because moving through them changes its
    // copy; it also holds this, so it must not outlive the window.
    return [this, read = std::move(read)]() mutable {
        RecordSet &rs = read;
        rs.moveFirst();
        setHeaderValue(SbFieldNumber, rs.trimmed(u"BillNum"));
        setHeaderValue(SbFieldDate, rs.date(u"BillDate").toString(u"yyyy-MM-dd"));
        setHeaderValue(SbFieldOperType, rs.trimmed(u"OperType"));
        setHeaderValue(SbFieldSupplier, rs.trimmed(u"SupplierName"), rs.trimmed(u"SupplierCode"));
        setHeaderValue(SbFieldDepartment, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
        setHeaderValue(SbFieldPerson, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
        setHeaderValue(SbFieldMaker, rs.trimmed(u"Maker"));
        setHeaderValue(SbFieldChecker, rs.trimmed(u"Checker"));
        // The header was taken from the first row, and that same row is also the first line, so
        // the loop starts without moving on.
        for (; !rs.eof(); rs.moveNext()) {
            const int row = entry->appendLine();
            entry->setCell(row, u"001", rs.trimmed(u"MNumber"));
            entry->setCell(row, u"002", rs.trimmed(u"MName"));
            entry->setCell(row, u"003", rs.trimmed(u"Model"));
            entry->setCell(row, u"004", rs.trimmed(u"PrimaryUnitName"));
            entry->setCell(row, u"005", blankZeroText(rs.dec(u"Quan")));
            entry->setCell(row, u"006", blankZeroText(rs.dec(u"Price")));
            entry->setCell(row, u"007", blankZeroText(rs.dec(u"EMoney")));
        }
    };
}

} // namespace ly
