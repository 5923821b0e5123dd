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

// The accounts are kept by the accounts windows, the stamps by the save.
using C = CustomerRecord;
const PartnerColumn<C> kColumns[] = {
    {u"CusCode", &C::CusCode},
    {u"CusName", &C::CusName},
    {u"shiming", &C::shiming, true, true},
    {u"VendorCode", &C::VendorCode},
    {u"relationdate", &C::relationdate},
    {u"AreaCode", &C::AreaCode},
    {u"TradeCode", &C::TradeCode},
    {u"PersonCode", &C::PersonCode},
    {u"DeptCode", &C::DeptCode},
    {u"CusSuper", &C::CusSuper},
    {u"fictperson", &C::fictperson},
    {u"Address", &C::Address},
    {u"DesAddress", &C::DesAddress},
    {u"postcode", &C::postcode},
    {u"worknet", &C::worknet},
    {u"email", &C::email},
    {u"contactperson", &C::contactperson},
    {u"contacttype", &C::contacttype},
    {u"Bank", &C::Bank},
    {u"BankAccount", &C::BankAccount},
    {u"TaxCode", &C::TaxCode},
    {u"creditgrade", &C::creditgrade},
    {u"creditmoney", &C::creditmoney},
    {u"creditagemoney", &C::creditagemoney},
    {u"creditdate", &C::creditdate},
    {u"stopflag", &C::stopflag},
    {u"POdingdan", &C::POdingdan},
    {u"ArAccCode", &C::ArAccCode, false},
    {u"PrAccCode", &C::PrAccCode, false},
    {u"JianDangRen", &C::JianDangRen, false},
    {u"JianDangRiQi", &C::JianDangRiQi, false},
    {u"XiuGaiRen", &C::XiuGaiRen, false},
    {u"XiuGaiRiQi", &C::XiuGaiRiQi, false},
    {u"AreaName", &C::AreaName, false},
    {u"TradeName", &C::TradeName, false},
    {u"DeptName", &C::DeptName, false},
    {u"PersonName", &C::PersonName, false},
};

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

const PartnerTable &CustomerPartner::table()
{
    static const PartnerTable t{kTable, QStringLiteral("CusCode"), QStringLiteral("CusName"), OwnerKind::Customer,
                                QStringLiteral("Gy_V_Customer"), kCustomerSimilarOption, kCustomerNamePiece,
                                CustomerText::InUse, CustomerText::DeleteFailed};
    return t;
}

CustomerRecord CustomerRecord::fromRow(const RecordSet &r)
{
    return partnerRecordOf<CustomerRecord>(r, kColumns);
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

QVariantMap CustomerStore::columnValues(const CustomerRecord &c, bool adding)
{
    QVariantMap v = partnerColumnValues<CustomerRecord>(c, kColumns);
    if (!adding) {
        v.remove(QStringLiteral("CusCode"));
        // A credit date that is no date leaves a changed customer's date alone.
        if (!c.creditdate.isValid())
            v.remove(QStringLiteral("creditdate"));
    }
    return v;
}

namespace {

// A row a field keeps that its confirmation refused, as the save tells it.
bool unkept(Connection &conn, const KeptRows &kept, CustomerStore::SaveOutcome &out)
{
    const BillOutcome o = confirmKeptRows(conn, kept);
    if (o)
        return false;
    out.kind = CustomerStore::SaveOutcome::Unkept;
    out.message = o.message;
    out.field = o.focus == BillOutcome::HeaderField ? o.field : -1;
    return true;
}

} // namespace

CustomerStore::SaveOutcome CustomerStore::insert(Connection &conn, const CustomerRecord &rec,
                                                 const QString &operatorName, const QDate &today, const QDate &clock,
                                                 const KeptRows &kept)
{
    SaveOutcome out;
    Transaction t(conn);
    if (unkept(conn, kept, out))
        return out;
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
    if (insertPartnerUnlessTaken(conn, CustomerPartner::table(), values)) {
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
                                                 const QString &operatorName, const QDate &today, const KeptRows &kept)
{
    SaveOutcome out;
    out.code = rec.CusCode.trimmed();
    Transaction t(conn);
    if (unkept(conn, kept, out))
        return out;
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

} // namespace ly
