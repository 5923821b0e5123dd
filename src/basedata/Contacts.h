#pragma once
#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <utility>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// Whose contacts: Gy_linkman.mokuai.
enum class OwnerKind { Customer = 1, Supplier = 2 };
// The owner kind of an opener's MoKuaiCode: 1 a customer, any other value a supplier.
OwnerKind ownerKindOf(int moKuaiCode);

// One contact person as the contact editor shows and takes it: every value a
// text (the birthday as typed, or yyyy-mm-dd when read).
struct ContactFields {
    QString linkmanName1; // 姓名
    QString linkmanName2; // 名 (not shown)
    QString xingbie;      // "男", "女" or "未知"
    QString zhize;
    QString zhiwu;
    QString shengri;      // birthday text; empty: none
    QString Model;        // fax
    QString E_mail;
    QString tel;
    QString fenji;
    QString zhuzai_tel;
    QString dizhi;
    QString MSN;
    QString AOL;          // mobile phone
    QString QQ;
    QString YaHoo;
    QString beizhu;
    QString qita;
    QString zhongwen;

    // The two name parts trimmed and joined: the name no owner carries twice.
    QString joinedName() const { return linkmanName1.trimmed() + linkmanName2.trimmed(); }
};

// The texts a contacts grid shows of a contact, by column key: "002" the
// name, "003" 中文, "004" the sex, ... "017" the remark.
using ContactGridCells = std::array<std::pair<const char16_t *, QString>, 16>;
ContactGridCells contactGridCells(const ContactFields &f);

// A stored contact.
struct Contact {
    long long ID = 0;
    OwnerKind kind = OwnerKind::Customer;
    QString linkmanCode; // the owner's code
    QString linkmanName; // the parts joined
    ContactFields fields;
    static Contact fromRow(const RecordSet &row);
};

// The first rule a contact's entry breaks, in the editor's order.
enum class ContactProblem {
    None,
    Birthday, // "生日必须是日期格式,YYYY-MM-DD": not empty and no date
    NoName,   // "联系人姓名不能为空!": both name parts empty (blanks count as empty)
    Sex,      // "性别输入有误!": not exactly "女", "男" or "未知"
};
ContactProblem checkContactEntry(const ContactFields &entry);
QString contactProblemMessage(ContactProblem problem);

// The owner a contact belongs to, as the editor shows it.
struct ContactOwner {
    QString name;    // CusName / SupplierName
    QString shiming; // the owner's alias (registered name)
};

namespace ContactText {
inline const QString Saved = QStringLiteral("保存成功!");
inline const QString Deleted = QStringLiteral("联系人删除成功!");
inline const QString ConfirmDelete = QStringLiteral("确定删除当前联系人吗?");
inline const QString First = QStringLiteral("已经是第一条记录了!");
inline const QString Last = QStringLiteral("已经是最后一条记录了!");
} // namespace ContactText
QString duplicateContactMessage(OwnerKind kind); // "在同一个客户里已有相同的名字!" / "…供应商…"
QString noContactsMessage(OwnerKind kind);       // "此客户没有联系人的资料!" / "此供应商没有联系人的资料!"

// Reading and writing contacts, without a window. Names and owner codes are
// stored trimmed; the other texts as typed. Each write is one transaction.
class ContactBook {
public:
    // The contacts of an owner in the order they were added.
    static QVector<Contact> contactsOf(Connection &conn, OwnerKind kind, const QString &ownerCode);
    static bool hasContacts(Connection &conn, OwnerKind kind, const QString &ownerCode);
    // The contact of an owner whose joined name is `linkmanName` (what a
    // document stores as its contact).
    static std::optional<Contact> findContact(Connection &conn, OwnerKind kind, const QString &ownerCode,
                                              const QString &linkmanName);
    // The owner's name and alias; nothing when the owner is not on file.
    static std::optional<ContactOwner> ownerOf(Connection &conn, OwnerKind kind, const QString &ownerCode);

    enum class Outcome {
        Saved,
        Refused,       // the entry breaks a rule (checkContactEntry): nothing written
        DuplicateName, // the owner code already has a contact of this joined name (any owner kind)
        Vanished,      // the changed contact was deleted meanwhile: nothing written
    };
    // Adds a contact to an owner; the name test is repeated inside the
    // transaction, behind the unique key of owner code and joined name.
    static Outcome add(Connection &conn, OwnerKind kind, const QString &ownerCode, const ContactFields &entry);
    // Changes the contact of the owner named by its two parts (trimmed); its
    // names and owner stay.
    static Outcome change(Connection &conn, OwnerKind kind, const QString &ownerCode, const QString &linkmanName1,
                          const QString &linkmanName2, const ContactFields &entry);
    // Deletes the contact of the owner named by its two parts; the rows deleted.
    static int remove(Connection &conn, OwnerKind kind, const QString &ownerCode, const QString &linkmanName1,
                      const QString &linkmanName2);
    // Deletes every contact of an owner (inside the caller's transaction
    // when it has one); the rows deleted.
    static int removeAllOf(Connection &conn, OwnerKind kind, const QString &ownerCode);
};

} // namespace ly
