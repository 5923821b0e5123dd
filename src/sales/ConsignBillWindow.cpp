/*
 * Gives a document window over the consignment tables a cash or credit choice and fills header
 * fields that depend on others. A currency's hidden code brings its rate; a customer's brings
 * department, person and address where those are blank. The field positions are passed in, so
 * windows with different header layouts can share the lookups. Both read the session's connection
 * and write through setHeaderValue.
 */
#include "sales/ConsignBillWindow.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/Twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

} // namespace

// The pair starts on 现销 and disabled. showCredit can still change the choice then, as setChecked
// does not need an enabled button.
ConsignBillWindow::ConsignBillWindow(const DocumentDescription &description, QWidget *parent)
    : DocumentWindow(description, parent)
{
    XsFlag = new QGroupBox(this);
    XsFlag->setObjectName(QStringLiteral("XsFlag"));
    Option1 = new QRadioButton(QStringLiteral("现销"), XsFlag);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("赊销"), XsFlag);
    Option2->setObjectName(QStringLiteral("Option2"));
    auto *box = new QHBoxLayout(XsFlag);
    box->addWidget(Option1);
    box->addWidget(Option2);
    Option1->setChecked(true);
    XsFlag->move(twipsToPixels(12100), twipsToPixels(700));
    XsFlag->adjustSize();
    XsFlag->setEnabled(false);
}

DocumentDescription consignBillDescription()
{
    DocumentDescription d = simpleDocumentDescription();
    d.headerTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.idColumn = QStringLiteral("ConsignBillMainID");
    d.dateColumn = QStringLiteral("ConsignDate");
    d.view = QStringLiteral("Xs_V_ConsignBill");
    return d;
}

void ConsignBillWindow::showCredit(bool credit) { (credit ? Option2 : Option1)->setChecked(true); }

void ConsignBillWindow::rateFromCurrency(int currencyField, int rateField)
{
    // The rate field keeps the rate as its text and the currency's ConvertFlag, "1" or "0", as its
    // hidden value.
    RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                               "WHERE ForeignCurrCode = ?"),
                                {headerTag(currencyField)});
    // The shown text is tested too, so a code still hidden behind a blanked currency field clears
    // the rate.
    if (rs.recordCount() == 0 || headerText(currencyField).trimmed().isEmpty())
        setHeaderValue(rateField, QString(), QString());
    else
        setHeaderValue(rateField, rs.dec(u"AccRate").toString(),
                       rs.toBool(u"ConvertFlag") ? QStringLiteral("1") : QStringLiteral("0"));
}

void ConsignBillWindow::customerDefaults(int customerField, int deptField, int personField, int addressField)
{
    const QString customer = headerTag(customerField).trimmed();
    if (customer.isEmpty())
        return;
    // The outer joins keep the customer's row when it has no person or department, so the address
    // still arrives.
    RecordSet rs = conn().query(QStringLiteral("SELECT c.PersonCode, c.DeptCode, c.DesAddress, p.PersonName, d.DeptName "
                                               "FROM Gy_Customer c "
                                               "LEFT OUTER JOIN Gy_Person p ON c.PersonCode = p.PersonCode "
                                               "LEFT OUTER JOIN Gy_Department d ON c.DeptCode = d.DeptCode "
                                               "WHERE c.CusCode = ?"),
                                {customer});
    if (rs.recordCount() == 0)
        return;
    // Only where the operator has left the field blank.
    if (headerText(deptField).trimmed().isEmpty())
        setHeaderValue(deptField, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    if (headerText(personField).trimmed().isEmpty())
        setHeaderValue(personField, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    // A negative addressField stands for a window without an address field.
    if (addressField >= 0 && headerText(addressField).trimmed().isEmpty())
        setHeaderValue(addressField, rs.trimmed(u"DesAddress"));
}

} // namespace ly
