#include "basedata/Customers.h"

#include "basedata/BaseRecords.h"
#include "basedata/Contacts.h"
#include "basedata/SimilarNames.h"
#include "core/Numbering.h"
#include "db/Connection.h"

#include <optional>

namespace ly {

namespace {

const QString kTable = QStringLiteral("Gy_Customer");
const PartnerTable kCustomers{kTable, QStringLiteral("CusCode"), QStringLiteral("CusName"), OwnerKind::Customer};

// A save refused because another customer has the name: nothing written.
CustomerStore::SaveOutcome duplicateName(CustomerStore::SaveOutcome out)
{
    out.kind = CustomerStore::SaveOutcome::DuplicateName;
    out.message = CustomerText::DuplicateName;
    return out;
}

// The number of a new customer, taken; nullopt when the numbering gives none
// (no settings, a number that does not fit) and the name is taken: that is
// told first, as when the name was tested before the take.
std::optional<BillNumber> takeNumber(Connection &conn, const QString &name, const QDate &clock)
{
    try {
        const BillNumber number = NextBillNumber(conn, kCustomerBillCode, NumberTake::Take, {}, clock);
        if (number.isEmpty() && CustomerStore::nameTaken(conn, name))
            return std::nullopt;
        return number;
    } catch (const NumberingError &) {
        if (CustomerStore::nameTaken(conn, name))
            return std::nullopt;
        throw;
    }
}

} // namespace

CustomerRecord CustomerRecord::fromRow(const RecordSet &r)
{
    const auto text = [&](const char16_t *name) { return r.hasField(name) ? r.trimmed(name) : QString(); };
    CustomerRecord c;
    c.CusCode = text(u"CusCode");
    c.CusName = text(u"CusName");
    c.shiming = r.hasField(u"shiming") ? r.text(u"shiming") : QString();
    c.VendorCode = text(u"VendorCode");
    c.relationdate = r.date(u"relationdate");
    c.AreaCode = text(u"AreaCode");
    c.TradeCode = text(u"TradeCode");
    c.PersonCode = text(u"PersonCode");
    c.DeptCode = text(u"DeptCode");
    c.CusSuper = text(u"CusSuper");
    c.fictperson = text(u"fictperson");
    c.Address = text(u"Address");
    c.DesAddress = text(u"DesAddress");
    c.postcode = text(u"postcode");
    c.worknet = text(u"worknet");
    c.email = text(u"email");
    c.contactperson = text(u"contactperson");
    c.contacttype = text(u"contacttype");
    c.Bank = text(u"Bank");
    c.BankAccount = text(u"BankAccount");
    c.TaxCode = text(u"TaxCode");
    c.creditgrade = text(u"creditgrade");
    c.creditmoney = r.dec(u"creditmoney");
    c.creditagemoney = r.dec(u"creditagemoney");
    c.creditdate = r.date(u"creditdate");
    c.stopflag = r.toBool(u"stopflag");
    c.POdingdan = r.toBool(u"POdingdan");
    c.ArAccCode = text(u"ArAccCode");
    c.PrAccCode = text(u"PrAccCode");
    c.JianDangRen = text(u"JianDangRen");
    c.JianDangRiQi = r.date(u"JianDangRiQi");
    c.XiuGaiRen = text(u"XiuGaiRen");
    c.XiuGaiRiQi = r.date(u"XiuGaiRiQi");
    c.AreaName = text(u"AreaName");
    c.TradeName = text(u"TradeName");
    c.DeptName = text(u"DeptName");
    c.PersonName = text(u"PersonName");
    return c;
}

CustomerStatus customerStatus(bool stopflag, bool POdingdan)
{
    if (stopflag)
        return CustomerStatus::Stopped;
    return POdingdan ? CustomerStatus::Trading : CustomerStatus::Active;
}

QString customerStatusText(CustomerStatus status)
{
    switch (status) {
    case CustomerStatus::Stopped: return QStringLiteral("停用");
    case CustomerStatus::Trading: return QStringLiteral("交易");
    case CustomerStatus::Active: break;
    }
    return QStringLiteral("活动");
}

CustomerStatus customerStatusOf(const QString &text)
{
    if (text == QStringLiteral("停用"))
        return CustomerStatus::Stopped;
    if (text == QStringLiteral("交易"))
        return CustomerStatus::Trading;
    return CustomerStatus::Active;
}

QString CustomerStore::previewCode(Connection &conn, const QDate &clock)
{
    return NextBillNumber(conn, kCustomerBillCode, NumberTake::Preview, {}, clock).number;
}

bool CustomerStore::nameTaken(Connection &conn, const QString &name, const QString &exceptCode)
{
    return !conn.query(QStringLiteral("SELECT CusCode FROM Gy_Customer WHERE CusName = ? AND CusCode <> ?"),
                       {name.trimmed(), exceptCode.trimmed()})
                .eof();
}

bool CustomerStore::codeExists(Connection &conn, const QString &code)
{
    return partnerCodeExists(conn, kCustomers, code);
}

QStringList CustomerStore::similarNames(Connection &conn, const QString &name, const QString &exceptCode)
{
    return similarPartnerNames(conn, kCustomers, name, exceptCode, kCustomerSimilarOption, kCustomerNamePiece);
}

QVariantMap CustomerStore::columnValues(const CustomerRecord &c, bool adding)
{
    QVariantMap v;
    if (adding)
        v.insert(QStringLiteral("CusCode"), c.CusCode.trimmed());
    v.insert(QStringLiteral("CusName"), c.CusName.trimmed());
    v.insert(QStringLiteral("shiming"), c.shiming);
    v.insert(QStringLiteral("VendorCode"), c.VendorCode.trimmed());
    v.insert(QStringLiteral("relationdate"), dateOrNull(c.relationdate));
    v.insert(QStringLiteral("AreaCode"), c.AreaCode.trimmed());
    v.insert(QStringLiteral("TradeCode"), c.TradeCode.trimmed());
    v.insert(QStringLiteral("PersonCode"), c.PersonCode.trimmed());
    v.insert(QStringLiteral("DeptCode"), c.DeptCode.trimmed());
    v.insert(QStringLiteral("CusSuper"), c.CusSuper.trimmed());
    v.insert(QStringLiteral("fictperson"), c.fictperson.trimmed());
    v.insert(QStringLiteral("Address"), c.Address.trimmed());
    v.insert(QStringLiteral("DesAddress"), c.DesAddress.trimmed());
    v.insert(QStringLiteral("postcode"), c.postcode.trimmed());
    v.insert(QStringLiteral("worknet"), c.worknet.trimmed());
    v.insert(QStringLiteral("email"), c.email.trimmed());
    v.insert(QStringLiteral("contactperson"), c.contactperson.trimmed());
    v.insert(QStringLiteral("contacttype"), c.contacttype.trimmed());
    v.insert(QStringLiteral("Bank"), c.Bank.trimmed());
    v.insert(QStringLiteral("BankAccount"), c.BankAccount.trimmed());
    v.insert(QStringLiteral("TaxCode"), c.TaxCode.trimmed());
    v.insert(QStringLiteral("creditgrade"), c.creditgrade.trimmed());
    v.insert(QStringLiteral("creditmoney"), c.creditmoney.toVariant());
    v.insert(QStringLiteral("creditagemoney"), c.creditagemoney.toVariant());
    // A credit date that is no date leaves a changed customer's date alone.
    if (c.creditdate.isValid() || adding)
        v.insert(QStringLiteral("creditdate"), dateOrNull(c.creditdate));
    v.insert(QStringLiteral("stopflag"), c.stopflag ? 1 : 0);
    v.insert(QStringLiteral("POdingdan"), c.POdingdan ? 1 : 0);
    return v;
}

CustomerStore::SaveOutcome CustomerStore::insert(Connection &conn, const CustomerRecord &rec,
                                                 const QString &operatorName, const QDate &today, const QDate &clock)
{
    SaveOutcome out;
    Transaction t(conn);
    // The number is taken and the row offered at once; the table's unique
    // keys on the code and the name refuse a taken one. Only a refusal asks
    // which, in the order the operator is told: the name first, whose refusal
    // rolls back and so gives the number back as if nothing had been taken.
    const std::optional<BillNumber> number = takeNumber(conn, rec.CusName, clock);
    if (!number)
        return duplicateName(out);
    if (number->isEmpty()) {
        out.kind = SaveOutcome::NoNumber;
        out.message = noBillSettingsMessage(kCustomerBillCode);
        return out;
    }
    out.code = number->number;

    CustomerRecord c = rec;
    c.CusCode = out.code;
    QVariantMap values = columnValues(c, true);
    values.insert(QStringLiteral("JianDangRen"), operatorName.trimmed());
    values.insert(QStringLiteral("JianDangRiQi"), today);
    if (insertPartnerUnlessTaken(conn, kCustomers, values)) {
        t.commit();
        out.message = CodeTableText::Saved;
        return out;
    }
    if (nameTaken(conn, rec.CusName))
        return duplicateName(out);
    // A code already on file keeps the number taken, as any failed save after
    // the take would: the next new customer gets the following number.
    if (codeExists(conn, out.code)) {
        t.commit();
        out.kind = SaveOutcome::DuplicateCode;
        out.message = CustomerText::DuplicateCode;
        return out;
    }
    // Refused by the name as the unique key compares it.
    return duplicateName(out);
}

CustomerStore::SaveOutcome CustomerStore::update(Connection &conn, const CustomerRecord &rec,
                                                 const QString &operatorName, const QDate &today)
{
    SaveOutcome out;
    out.code = rec.CusCode.trimmed();
    Transaction t(conn);
    if (nameTaken(conn, rec.CusName, out.code)) {
        return duplicateName(out);
    }
    QVariantMap values = columnValues(rec, false);
    values.insert(QStringLiteral("XiuGaiRen"), operatorName.trimmed());
    values.insert(QStringLiteral("XiuGaiRiQi"), today);
    try {
        Transaction sp(conn);
        conn.updateRow(kTable, {{QStringLiteral("CusCode"), out.code}}, values);
        sp.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::Conflict) {
            out.kind = SaveOutcome::Vanished;
            out.message = CodeTableText::RowGone;
            return out;
        }
        if (e.kind() != DbError::Duplicate)
            throw;
        return duplicateName(out);
    }
    t.commit();
    out.message = CodeTableText::Saved;
    return out;
}

CustomerStore::DeleteOutcome CustomerStore::remove(Connection &conn, const QString &code)
{
    return removePartner(conn, kCustomers, code);
}

QString CustomerStore::deleteMessage(DeleteOutcome outcome)
{
    return partnerDeleteMessage(outcome, CustomerText::InUse, CustomerText::DeleteFailed);
}

std::optional<CustomerRecord> FindCustomerByCode(Connection &conn, const QString &code)
{
    return firstRecordOf<CustomerRecord>(
        conn.query(QStringLiteral("SELECT * FROM Gy_V_Customer WHERE CusCode = ?"), {code.trimmed()}));
}

std::optional<CustomerRecord> FindCustomerByName(Connection &conn, const QString &name)
{
    return firstRecordOf<CustomerRecord>(
        conn.query(QStringLiteral("SELECT * FROM Gy_V_Customer WHERE CusName = ?"), {name.trimmed()}));
}

std::optional<CustomerRecord> FindCustomer(Connection &conn, const QString &codeOrName)
{
    if (auto byCode = FindCustomerByCode(conn, codeOrName))
        return byCode;
    return FindCustomerByName(conn, codeOrName);
}

} // namespace ly
