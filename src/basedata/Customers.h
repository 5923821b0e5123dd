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

// One customer of Gy_Customer as the customer file keeps it and as documents
// read it (with the names of its coded references from Gy_V_Customer).
// Codes are '' for none (NULL in the table).
struct CustomerRecord {
    QString CusCode;
    QString CusName;
    QString shiming;    // alias, kept as typed
    QString VendorCode; // English name
    QDate relationdate; // invalid: none
    QString AreaCode;
    QString TradeCode;
    QString PersonCode; // salesperson
    QString DeptCode;
    QString CusSuper;
    QString fictperson;
    QString Address;
    QString DesAddress;
    QString postcode;
    QString worknet;
    QString email;
    QString contactperson;
    QString contacttype;
    QString Bank;
    QString BankAccount;
    QString TaxCode;
    QString creditgrade;
    Decimal creditmoney;
    Decimal creditagemoney;
    QDate creditdate; // invalid: a new customer stores NULL, a change keeps what is stored
    bool stopflag = false;
    bool POdingdan = false;
    QString ArAccCode;
    QString PrAccCode;
    // Written by the save, read only.
    QString JianDangRen;
    QDate JianDangRiQi;
    QString XiuGaiRen;
    QDate XiuGaiRiQi;
    // Names of the coded references (Gy_V_Customer), read only.
    QString AreaName;
    QString TradeName;
    QString DeptName;
    QString PersonName;

    // A record from a row of Gy_V_Customer (or Gy_Customer: the names stay empty).
    static CustomerRecord fromRow(const RecordSet &row);
};

// The status the customer card shows for the two flags.
enum class CustomerStatus { Active, Trading, Stopped };
CustomerStatus customerStatus(bool stopflag, bool POdingdan); // stopped wins over trading
QString customerStatusText(CustomerStatus status);            // "活动", "交易", "停用"
// The status of a text; anything but "交易" and "停用" is active.
CustomerStatus customerStatusOf(const QString &text);

// Messages of the customer file.
namespace CustomerText {
inline const QString DuplicateName = QStringLiteral("客户名称重复!");
inline const QString DuplicateCode = QStringLiteral("客户编码重复!");
inline const QString InUse = QStringLiteral("此客户已经被使用,不能删除!");
inline const QString DeleteFailed = QStringLiteral("出现未知情况,此客户不能被删除!");
inline const QString NoContacts = QStringLiteral("此客户没有联系人的资料!");
} // namespace CustomerText

// The bill code customer codes are numbered under.
inline const QString kCustomerBillCode = QStringLiteral("3301");

// Gy_Customer: its view Gy_V_Customer, the option "gy_customer" of similar
// names, the contacts of owner kind 1 that go with a deleted customer, and
// "此客户已经被使用,不能删除!", "出现未知情况,此客户不能被删除!".
struct CustomerPartner {
    static const PartnerTable &table();
};

// Reading and writing customers, without a window. Every write is one
// transaction on the given connection; its checks are repeated there, behind
// the table's unique keys, so that two workstations saving at once get the
// same messages as one that checked first.
class CustomerStore : public PartnerStore<CustomerRecord, CustomerPartner> {
public:
    // The code a new customer would get now; nothing is taken.
    static QString previewCode(Connection &conn, const QDate &clock = QDate::currentDate());

    // Whether another customer (any code but exceptCode) has this name (trimmed, exact).
    static bool nameTaken(Connection &conn, const QString &name, const QString &exceptCode = {});

    struct SaveOutcome {
        enum Kind {
            Saved,
            DuplicateName, // "客户名称重复!": nothing written
            DuplicateCode, // "客户编码重复!": the number stays taken, nothing else written
            Vanished,      // the changed customer was deleted meanwhile: nothing written
            NoNumber,      // "3301" makes no number: nothing written
            Unkept,        // a row a field keeps is gone: nothing written (at `field`)
        };
        Kind kind = Saved;
        QString code;    // the customer's code (on a new one: the number taken)
        QString message; // what the operator is told ("保存完毕!" when saved)
        int field = -1;  // the field refused
        bool saved() const { return kind == Saved; }
    };

    // A new customer: in one transaction the number of "3301" is taken and
    // the row inserted unless the table's unique keys hold its name or code,
    // stamped with the operator's name and `today`. A name on file is told
    // first and gives the number back; a code on file keeps it taken. The
    // record's CusCode is ignored. Database failures are thrown (rolled back).
    // Both writes confirm first the rows the card's fields keep (`kept`, as
    // their checks confirmed them), refusing one gone in its field's words.
    static SaveOutcome insert(Connection &conn, const CustomerRecord &rec, const QString &operatorName,
                              const QDate &today = QDate::currentDate(), const QDate &clock = QDate::currentDate(),
                              const KeptRows &kept = {});
    // A change of the customer rec.CusCode: the name test and the update
    // (code and creation stamp kept; creditdate kept when invalid), stamped as
    // changed by the operator on `today`.
    static SaveOutcome update(Connection &conn, const CustomerRecord &rec, const QString &operatorName,
                              const QDate &today = QDate::currentDate(), const KeptRows &kept = {});

    // The columns a save writes, as insertRow/updateRow take them.
    static QVariantMap columnValues(const CustomerRecord &rec, bool adding);
};

// --- readers for documents and other subsystems: the store's ------------
inline constexpr auto &FindCustomerByCode = CustomerStore::findByCode;
inline constexpr auto &FindCustomerByName = CustomerStore::findByName;
inline constexpr auto &FindCustomer = CustomerStore::find;

} // namespace ly
