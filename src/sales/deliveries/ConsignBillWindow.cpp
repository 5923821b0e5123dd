/*
 * Builds the cash or credit choice and fills header defaults for windows on documents kept in
 * Xs_ConsignBillMain. The constructor hands its public pointers to addCashCreditChoice, and the
 * header's templates later read and set the buttons through them. The two lookups start from the
 * code in a header field's tag, query over the session's connection and write the result back into
 * other header fields.
 */
#include "sales/deliveries/ConsignBillWindow.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderStore.h"
#include "widgets/Twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace ly {

namespace {

Connection &conn() { return Session::current().DataConnect(); }

} // namespace

void addCashCreditChoice(QWidget *window, QGroupBox *&box, QRadioButton *&cash, QRadioButton *&credit)
{
    box = new QGroupBox(window);
    box->setObjectName(QStringLiteral("XsFlag"));
    cash = new QRadioButton(QStringLiteral("现销"), box);
    cash->setObjectName(QStringLiteral("Option1"));
    credit = new QRadioButton(QStringLiteral("赊销"), box);
    credit->setObjectName(QStringLiteral("Option2"));
    auto *row = new QHBoxLayout(box);
    row->addWidget(cash);
    row->addWidget(credit);
    cash->setChecked(true);
    // The box is placed and sized by hand, which has to wait until both buttons are in its layout,
    // since adjustSize works from them.
    box->move(twipsToPixels(12100), twipsToPixels(700));
    box->adjustSize();
    box->setEnabled(false);
}

ConsignBillWindow::ConsignBillWindow(const DocumentDescription &description, QWidget *parent)
    : DocumentWindow(description, parent)
{
    addCashCreditChoice(this, XsFlag, Option1, Option2);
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

// Radio buttons under one parent exclude each other, so checking one clears the other;
// readShownHeader relies on this and looks at Option2 alone.
void ConsignBillWindow::showCredit(bool credit) { (credit ? Option2 : Option1)->setChecked(true); }

void ConsignBillWindow::rateFromCurrency(int currencyField, int rateField)
{
    RecordSet rs = conn().query(QStringLiteral("SELECT AccRate, ConvertFlag FROM Gy_ForeignCurrency "
                                               "WHERE ForeignCurrCode = ?"),
                                {headerTag(currencyField)});
    // The text counts as well as the tag: a field with blank text gets a blank rate even if its
    // tag still matches a currency row.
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
    RecordSet rs = readCustomerDefaults(conn(), customer);
    if (rs.recordCount() == 0)
        return;
    // Only where the operator has left the field blank.
    if (headerText(deptField).trimmed().isEmpty())
        setHeaderValue(deptField, rs.trimmed(u"DeptName"), rs.trimmed(u"DeptCode"));
    // Tested apart from the department, so an entered department stays while a blank person is
    // still filled.
    if (headerText(personField).trimmed().isEmpty())
        setHeaderValue(personField, rs.trimmed(u"PersonName"), rs.trimmed(u"PersonCode"));
    if (addressField >= 0 && headerText(addressField).trimmed().isEmpty())
        setHeaderValue(addressField, rs.trimmed(u"DesAddress"));
}

} // namespace ly
