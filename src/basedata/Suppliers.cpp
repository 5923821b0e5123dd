/*
 * Maps supplier records to and from database rows and writes them, one transaction for each insert
 * or update. A single column list drives both directions: fromRow fills a record through it, and
 * columnValues turns a record into the values to write. Both writes first confirm the rows the
 * card's fields keep, then touch the table, and commit only at the end. Expected refusals come
 * back as a SaveOutcome, while other database errors pass on as exceptions.
 */
#include "basedata/Suppliers.h"

#include "basedata/BaseRecords.h"
#include "basedata/Contacts.h"
#include "basedata/SimilarNames.h"
#include "db/Connection.h"

namespace ly {

namespace {

const QString kTable = QStringLiteral("Gy_Supplier");

using S = SupplierRecord;
// Pairs each column name with its record member. The last three are names from the view, marked
// false because the table written to has no use for them; a new stored column needs an entry here
// to be both read and saved.
const PartnerColumn<S> kColumns[] = {
    {u"SupplierCode", &S::SupplierCode},
    {u"SupplierName", &S::SupplierName},
    {u"supplierforshort", &S::supplierforshort},
    {u"suppliersort", &S::suppliersort},
    {u"areacode", &S::areacode},
    {u"tradecode", &S::tradecode},
    {u"address", &S::address},
    {u"postcode", &S::postcode},
    {u"taxpayer", &S::taxpayer},
    {u"bank", &S::bank},
    {u"BankAccount", &S::BankAccount},
    {u"relationdate", &S::relationdate},
    {u"fictperson", &S::fictperson},
    {u"email", &S::email},
    {u"creditgrade", &S::creditgrade},
    {u"worknet", &S::worknet},
    {u"contactperson", &S::contactperson},
    {u"contacttype", &S::contacttype},
    {u"rpacccode", &S::rpacccode},
    {u"ApAccCode", &S::ApAccCode},
    {u"PpAccCode", &S::PpAccCode},
    {u"payment", &S::payment},
    {u"lastpaymentdate", &S::lastpaymentdate},
    {u"lastpaymentmoney", &S::lastpaymentmoney},
    {u"shiming", &S::shiming},
    {u"VendorID", &S::VendorID},
    {u"isrz", &S::isrz},
    {u"evalflag", &S::evalflag},
    {u"stopflag", &S::stopflag},
    {u"suppliersortname", &S::suppliersortname, false},
    {u"areaname", &S::areaname, false},
    {u"tradename", &S::tradename, false},
};

} // namespace

const PartnerTable &SupplierPartner::table()
{
    // Built on the first call and then shared, so the reference stays valid for the rest of the
    // program.
    static const PartnerTable t{kTable, QStringLiteral("SupplierCode"), QStringLiteral("SupplierName"), OwnerKind::Supplier,
                                QStringLiteral("Gy_V_Supplier"), kSupplierSimilarOption, kSupplierNamePiece,
                                SupplierText::InUse, SupplierText::DeleteFailed};
    return t;
}

SupplierRecord SupplierRecord::fromRow(const RecordSet &r)
{
    return partnerRecordOf<SupplierRecord>(r, kColumns);
}

QVariantMap SupplierStore::columnValues(const SupplierRecord &s, bool adding)
{
    QVariantMap v = partnerColumnValues<SupplierRecord>(s, kColumns);
    // A change finds its row by the code, so the code is left out of the values set and cannot be
    // altered here.
    if (!adding)
        v.remove(QStringLiteral("SupplierCode"));
    return v;
}

namespace {

// A row a field keeps that its confirmation refused, as the save tells it.
bool unkept(Connection &conn, const KeptRows &kept, SupplierStore::SaveOutcome &out)
{
    const BillOutcome o = confirmKeptRows(conn, kept);
    if (o)
        return false;
    out.kind = SupplierStore::SaveOutcome::Unkept;
    out.message = o.message;
    // Only a refusal at a header field carries a field number; any other leaves -1, meaning no
    // field to go to.
    out.field = o.focus == BillOutcome::HeaderField ? o.field : -1;
    return true;
}

} // namespace

SupplierStore::SaveOutcome SupplierStore::insert(Connection &conn, const SupplierRecord &rec, const KeptRows &kept)
{
    SaveOutcome out;
    Transaction t(conn);
    if (unkept(conn, kept, out))
        return out;
    // The code's key refuses a code on file, also one another workstation
    // has just saved.
    if (!insertPartnerUnlessTaken(conn, SupplierPartner::table(), columnValues(rec, true))) {
        out.kind = SaveOutcome::DuplicateCode;
        out.message = SupplierText::DuplicateCode;
        return out;
    }
    t.commit();
    out.message = CodeTableText::Saved;
    return out;
}

SupplierStore::SaveOutcome SupplierStore::update(Connection &conn, const SupplierRecord &rec, const KeptRows &kept)
{
    SaveOutcome out;
    Transaction t(conn);
    if (unkept(conn, kept, out))
        return out;
    try {
        conn.updateRow(kTable, {{QStringLiteral("SupplierCode"), rec.SupplierCode.trimmed()}},
                       columnValues(rec, false));
    } catch (const DbError &e) {
        // Only a conflict is read as a row that is gone; any other database error goes on to the
        // caller.
        if (e.kind() != DbError::Conflict)
            throw;
        out.kind = SaveOutcome::Vanished;
        out.message = CodeTableText::RowGone;
        return out;
    }
    t.commit();
    return out;
}

} // namespace ly
