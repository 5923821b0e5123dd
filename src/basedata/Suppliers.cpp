#include "basedata/Suppliers.h"

#include "basedata/BaseRecords.h"
#include "basedata/Contacts.h"
#include "basedata/SimilarNames.h"
#include "db/Connection.h"

namespace ly {

namespace {

const QString kTable = QStringLiteral("Gy_Supplier");
const PartnerTable kSuppliers{kTable, QStringLiteral("SupplierCode"), QStringLiteral("SupplierName"),
                              OwnerKind::Supplier};

} // namespace

SupplierRecord SupplierRecord::fromRow(const RecordSet &r)
{
    const auto text = [&](const char16_t *name) { return r.hasField(name) ? r.trimmed(name) : QString(); };
    SupplierRecord s;
    s.SupplierCode = text(u"SupplierCode");
    s.SupplierName = text(u"SupplierName");
    s.supplierforshort = text(u"supplierforshort");
    s.suppliersort = text(u"suppliersort");
    s.areacode = text(u"areacode");
    s.tradecode = text(u"tradecode");
    s.address = text(u"address");
    s.postcode = text(u"postcode");
    s.taxpayer = text(u"taxpayer");
    s.bank = text(u"bank");
    s.BankAccount = text(u"BankAccount");
    s.relationdate = r.date(u"relationdate");
    s.fictperson = text(u"fictperson");
    s.email = text(u"email");
    s.creditgrade = text(u"creditgrade");
    s.worknet = text(u"worknet");
    s.contactperson = text(u"contactperson");
    s.contacttype = text(u"contacttype");
    s.rpacccode = text(u"rpacccode");
    s.ApAccCode = text(u"ApAccCode");
    s.PpAccCode = text(u"PpAccCode");
    s.payment = r.dec(u"payment");
    s.lastpaymentdate = r.date(u"lastpaymentdate");
    s.lastpaymentmoney = r.dec(u"lastpaymentmoney");
    s.shiming = text(u"shiming");
    s.VendorID = text(u"VendorID");
    s.isrz = r.toBool(u"isrz");
    s.evalflag = r.toBool(u"evalflag");
    s.stopflag = r.toBool(u"stopflag");
    s.suppliersortname = text(u"suppliersortname");
    s.areaname = text(u"areaname");
    s.tradename = text(u"tradename");
    return s;
}

bool SupplierStore::codeExists(Connection &conn, const QString &code)
{
    return partnerCodeExists(conn, kSuppliers, code);
}

QStringList SupplierStore::similarNames(Connection &conn, const QString &name, const QString &exceptCode)
{
    return similarPartnerNames(conn, kSuppliers, name, exceptCode, kSupplierSimilarOption, kSupplierNamePiece);
}

QVariantMap SupplierStore::columnValues(const SupplierRecord &s, bool adding)
{
    QVariantMap v;
    if (adding)
        v.insert(QStringLiteral("SupplierCode"), s.SupplierCode.trimmed());
    v.insert(QStringLiteral("SupplierName"), s.SupplierName.trimmed());
    v.insert(QStringLiteral("supplierforshort"), s.supplierforshort.trimmed());
    v.insert(QStringLiteral("suppliersort"), s.suppliersort.trimmed());
    v.insert(QStringLiteral("areacode"), s.areacode.trimmed());
    v.insert(QStringLiteral("tradecode"), s.tradecode.trimmed());
    v.insert(QStringLiteral("address"), s.address.trimmed());
    v.insert(QStringLiteral("postcode"), s.postcode.trimmed());
    v.insert(QStringLiteral("taxpayer"), s.taxpayer.trimmed());
    v.insert(QStringLiteral("bank"), s.bank.trimmed());
    v.insert(QStringLiteral("BankAccount"), s.BankAccount.trimmed());
    v.insert(QStringLiteral("relationdate"), dateOrNull(s.relationdate));
    v.insert(QStringLiteral("fictperson"), s.fictperson.trimmed());
    v.insert(QStringLiteral("email"), s.email.trimmed());
    v.insert(QStringLiteral("creditgrade"), s.creditgrade.trimmed());
    v.insert(QStringLiteral("worknet"), s.worknet.trimmed());
    v.insert(QStringLiteral("contactperson"), s.contactperson.trimmed());
    v.insert(QStringLiteral("contacttype"), s.contacttype.trimmed());
    v.insert(QStringLiteral("rpacccode"), s.rpacccode.trimmed());
    v.insert(QStringLiteral("ApAccCode"), s.ApAccCode.trimmed());
    v.insert(QStringLiteral("PpAccCode"), s.PpAccCode.trimmed());
    v.insert(QStringLiteral("payment"), s.payment.toVariant());
    v.insert(QStringLiteral("lastpaymentdate"), dateOrNull(s.lastpaymentdate));
    v.insert(QStringLiteral("lastpaymentmoney"), s.lastpaymentmoney.toVariant());
    v.insert(QStringLiteral("shiming"), s.shiming.trimmed());
    v.insert(QStringLiteral("VendorID"), s.VendorID.trimmed());
    v.insert(QStringLiteral("isrz"), s.isrz ? 1 : 0);
    v.insert(QStringLiteral("evalflag"), s.evalflag ? 1 : 0);
    v.insert(QStringLiteral("stopflag"), s.stopflag ? 1 : 0);
    return v;
}

SupplierStore::SaveOutcome SupplierStore::insert(Connection &conn, const SupplierRecord &rec)
{
    SaveOutcome out;
    Transaction t(conn);
    // The code's key refuses a code on file, also one another workstation
    // has just saved.
    if (!insertPartnerUnlessTaken(conn, kSuppliers, columnValues(rec, true))) {
        out.kind = SaveOutcome::DuplicateCode;
        out.message = SupplierText::DuplicateCode;
        return out;
    }
    t.commit();
    out.message = CodeTableText::Saved;
    return out;
}

SupplierStore::SaveOutcome SupplierStore::update(Connection &conn, const SupplierRecord &rec)
{
    SaveOutcome out;
    Transaction t(conn);
    try {
        conn.updateRow(kTable, {{QStringLiteral("SupplierCode"), rec.SupplierCode.trimmed()}},
                       columnValues(rec, false));
    } catch (const DbError &e) {
        if (e.kind() != DbError::Conflict)
            throw;
        out.kind = SaveOutcome::Vanished;
        out.message = CodeTableText::RowGone;
        return out;
    }
    t.commit();
    return out;
}

SupplierStore::DeleteOutcome SupplierStore::remove(Connection &conn, const QString &code)
{
    return removePartner(conn, kSuppliers, code);
}

QString SupplierStore::deleteMessage(DeleteOutcome outcome)
{
    return partnerDeleteMessage(outcome, SupplierText::InUse, SupplierText::DeleteFailed);
}

std::optional<SupplierRecord> FindSupplierByCode(Connection &conn, const QString &code)
{
    return firstRecordOf<SupplierRecord>(
        conn.query(QStringLiteral("SELECT * FROM Gy_V_Supplier WHERE SupplierCode = ?"), {code.trimmed()}));
}

std::optional<SupplierRecord> FindSupplierByName(Connection &conn, const QString &name)
{
    return firstRecordOf<SupplierRecord>(conn.query(
        QStringLiteral("SELECT * FROM Gy_V_Supplier WHERE SupplierName = ? ORDER BY SupplierCode") + Dialect::limit(1),
        {name.trimmed()}));
}

std::optional<SupplierRecord> FindSupplier(Connection &conn, const QString &codeOrName)
{
    if (auto byCode = FindSupplierByCode(conn, codeOrName))
        return byCode;
    return FindSupplierByName(conn, codeOrName);
}

} // namespace ly
