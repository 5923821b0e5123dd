#pragma once
#include "basedata/BaseRecords.h"
#include "core/KeptRows.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// One supplier of Gy_Supplier as the supplier file keeps it and as documents
// read it (with the names of its class, area and trade from Gy_V_Supplier).
// Codes are '' for none (NULL in the table for class, area and trade).
struct SupplierRecord {
    QString SupplierCode;
    QString SupplierName;
    QString supplierforshort;
    QString suppliersort;
    QString areacode;
    QString tradecode;
    QString address;
    QString postcode;
    QString taxpayer;
    QString bank;
    QString BankAccount;
    QDate relationdate; // invalid: none
    QString fictperson;
    QString email;
    QString creditgrade;
    QString worknet;
    QString contactperson;
    QString contacttype;
    QString rpacccode; // payment account
    QString ApAccCode; // payables account
    QString PpAccCode; // prepayment account
    Decimal payment;
    QDate lastpaymentdate;
    Decimal lastpaymentmoney;
    QString shiming;
    QString VendorID;
    bool isrz = false;
    bool evalflag = false;
    bool stopflag = false;
    // Names from Gy_V_Supplier, read only.
    QString suppliersortname;
    QString areaname;
    QString tradename;

    static SupplierRecord fromRow(const RecordSet &row);
};

namespace SupplierText {
inline const QString DuplicateCode = QStringLiteral("供应商编码重复!");
inline const QString InUse = QStringLiteral("此供应商已经被使用,不能删除!");
inline const QString DeleteFailed = QStringLiteral("出现未知情况,此供应商不能被删除!");
inline const QString NoContacts = QStringLiteral("此供应商没有联系人的资料!");
inline const QString BalanceRange = QStringLiteral("应付余额范围应由小到大!");
} // namespace SupplierText

// Gy_Supplier: its view Gy_V_Supplier, the option "gy_supplier" of similar
// names, the contacts of owner kind 2 that go with a deleted supplier, and
// "此供应商已经被使用,不能删除!", "出现未知情况,此供应商不能被删除!".
struct SupplierPartner {
    static const PartnerTable &table();
};

// Reading and writing suppliers, without a window; each write one transaction.
class SupplierStore : public PartnerStore<SupplierRecord, SupplierPartner> {
public:
    struct SaveOutcome {
        enum Kind {
            Saved,
            DuplicateCode, // "供应商编码重复!"
            Vanished,      // the changed supplier was deleted meanwhile: nothing written
            Unkept,        // a row a field keeps is gone: nothing written (at `field`)
        };
        Kind kind = Saved;
        QString message;
        int field = -1; // the field refused
        bool saved() const { return kind == Saved; }
    };
    // A new supplier: inserted unless the code is on file (told as
    // DuplicateCode), as the table's key decides inside the transaction.
    // Both writes confirm first the rows the card's fields keep (`kept`, as
    // their checks confirmed them), refusing one gone in its field's words.
    static SaveOutcome insert(Connection &conn, const SupplierRecord &rec, const KeptRows &kept = {});
    // A change of the supplier rec.SupplierCode (its code stays).
    static SaveOutcome update(Connection &conn, const SupplierRecord &rec, const KeptRows &kept = {});

    static QVariantMap columnValues(const SupplierRecord &rec, bool adding);
};

// --- readers for documents and other subsystems: the store's ------------
inline constexpr auto &FindSupplierByCode = SupplierStore::findByCode;
inline constexpr auto &FindSupplierByName = SupplierStore::findByName;
inline constexpr auto &FindSupplier = SupplierStore::find;

} // namespace ly
