/*
 * Reads and writes the contacts of customers and suppliers, which share table Gy_linkman. A row
 * belongs to its owner by mokuai, the kind as a number, and linkmanCode, the owner's code. Entries
 * pass checkContactEntry before add or change writes them, and detailValues gives both the same
 * set of columns. Reads turn rows into Contact values through fromRow. Writes answer with an
 * Outcome or a row count, while database errors other than a duplicate name on adding reach the
 * caller as exceptions.
 */
#include "basedata/Contacts.h"

#include "basedata/DateTexts.h"
#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Connection.h"

#include <QStringList>

namespace ly {

namespace {

// Contacts take their ids from the id counter of the customer-code row, which
// no record of its own uses.
const QString kIdBillCode = QStringLiteral("3301");

// Only add uses this, to store the table name in mkcode; the queries here tell the kinds apart by
// mokuai.
QString ownerTable(OwnerKind kind)
{
    return kind == OwnerKind::Customer ? QStringLiteral("Gy_Customer") : QStringLiteral("Gy_Supplier");
}

// The number stored in mokuai. ownerKindOf is the way back, so the two must be changed together.
int kindValue(OwnerKind kind)
{
    return kind == OwnerKind::Customer ? 1 : 2;
}

// The columns the editor writes besides the owner and the names.
QVariantMap detailValues(const ContactFields &f)
{
    // Text that is no date is stored as null. After checkContactEntry that can only be a blank
    // field, since it refuses other unreadable text.
    const QDate birthday = typedDate(f.shengri);
    return {
        {QStringLiteral("xingbie"), f.xingbie},
        {QStringLiteral("zhize"), f.zhize},
        {QStringLiteral("zhiwu"), f.zhiwu},
        {QStringLiteral("shengri"), birthday.isValid() ? QVariant(birthday) : QVariant()},
        {QStringLiteral("Model"), f.Model},
        {QStringLiteral("E_mail"), f.E_mail},
        {QStringLiteral("tel"), f.tel},
        {QStringLiteral("fenji"), f.fenji},
        {QStringLiteral("zhuzai_tel"), f.zhuzai_tel},
        {QStringLiteral("dizhi"), f.dizhi},
        {QStringLiteral("MSN"), f.MSN},
        {QStringLiteral("AOL"), f.AOL},
        {QStringLiteral("QQ"), f.QQ},
        {QStringLiteral("YaHoo"), f.YaHoo},
        {QStringLiteral("beizhu"), f.beizhu},
        {QStringLiteral("qita"), f.qita},
        {QStringLiteral("zhongwen"), f.zhongwen},
    };
}

// Expects the name as joinedName builds it, because that is what add stores in linkmanName, and an
// owner code already trimmed.
bool nameTaken(Connection &conn, const QString &ownerCode, const QString &joined)
{
    return !conn.query(QStringLiteral("SELECT ID FROM Gy_linkman WHERE linkmanCode = ? AND linkmanName = ?"),
                       {ownerCode, joined})
                .eof();
}

} // namespace

// Only 1 means a customer; every other value, not just 2, is read as a supplier.
OwnerKind ownerKindOf(int moKuaiCode)
{
    return moKuaiCode == 1 ? OwnerKind::Customer : OwnerKind::Supplier;
}

// Reads the record set's current row, so the caller must have made sure there is one. The columns
// are found by name, and the queries feeding it select all of them.
Contact Contact::fromRow(const RecordSet &r)
{
    Contact c;
    c.ID = r.toInt64(u"ID");
    c.kind = ownerKindOf(r.toInt(u"mokuai"));
    c.linkmanCode = r.trimmed(u"linkmanCode");
    c.linkmanName = r.trimmed(u"linkmanName");
    ContactFields &f = c.fields;
    f.linkmanName1 = r.trimmed(u"linkmanName1");
    f.linkmanName2 = r.trimmed(u"linkmanName2");
    f.xingbie = r.trimmed(u"xingbie");
    f.zhize = r.trimmed(u"zhize");
    f.zhiwu = r.trimmed(u"zhiwu");
    // The editor holds the birthday as text; detailValues parses it again when the contact is
    // saved.
    f.shengri = dateText(r.date(u"shengri"));
    f.Model = r.trimmed(u"Model");
    f.E_mail = r.trimmed(u"E_mail");
    f.tel = r.trimmed(u"tel");
    f.fenji = r.trimmed(u"fenji");
    f.zhuzai_tel = r.trimmed(u"zhuzai_tel");
    f.dizhi = r.trimmed(u"dizhi");
    f.MSN = r.trimmed(u"MSN");
    f.AOL = r.trimmed(u"AOL");
    f.QQ = r.trimmed(u"QQ");
    f.YaHoo = r.trimmed(u"YaHoo");
    f.beizhu = r.trimmed(u"beizhu");
    f.qita = r.trimmed(u"qita");
    f.zhongwen = r.trimmed(u"zhongwen");
    return c;
}

// Reports the first problem only, in the order birthday, name, sex. An entry with an unreadable
// birthday and no name gives Birthday; NoName shows up once the date is put right.
ContactProblem checkContactEntry(const ContactFields &e)
{
    if (!e.shengri.trimmed().isEmpty() && !typedDate(e.shengri).isValid())
        return ContactProblem::Birthday;
    if (e.joinedName().isEmpty())
        return ContactProblem::NoName;
    // Compared exactly as entered, without trimming, so an empty field or one with a stray blank
    // is refused too.
    static const QStringList sexes{QStringLiteral("女"), QStringLiteral("男"), QStringLiteral("未知")};
    if (!sexes.contains(e.xingbie))
        return ContactProblem::Sex;
    return ContactProblem::None;
}

QString contactProblemMessage(ContactProblem problem)
{
    switch (problem) {
    case ContactProblem::Birthday: return QStringLiteral("生日必须是日期格式,YYYY-MM-DD");
    case ContactProblem::NoName: return QStringLiteral("联系人姓名不能为空!");
    case ContactProblem::Sex: return QStringLiteral("性别输入有误!");
    case ContactProblem::None: break;
    }
    // None has no text, so callers get an empty string when there is nothing to report.
    return {};
}

QString duplicateContactMessage(OwnerKind kind)
{
    return kind == OwnerKind::Customer ? QStringLiteral("在同一个客户里已有相同的名字!")
                                       : QStringLiteral("在同一个供应商里已有相同的名字!");
}

QString noContactsMessage(OwnerKind kind)
{
    return kind == OwnerKind::Customer ? QStringLiteral("此客户没有联系人的资料!")
                                       : QStringLiteral("此供应商没有联系人的资料!");
}

// Ordered by ID, so the list comes in the same order on every read. An owner without contacts
// gives an empty list.
QVector<Contact> ContactBook::contactsOf(Connection &conn, OwnerKind kind, const QString &ownerCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Gy_linkman WHERE mokuai = ? AND linkmanCode = ? "
                                                   "ORDER BY ID"),
                                    {kindValue(kind), ownerCode.trimmed()});
    QVector<Contact> list;
    list.reserve(rs.recordCount());
    // rs is const, so the loop steps through a copy of it.
    for (RecordSet r = rs; !r.eof(); r.moveNext())
        list.append(Contact::fromRow(r));
    return list;
}

// Asks for one row at most, as only its existence matters.
bool ContactBook::hasContacts(Connection &conn, OwnerKind kind, const QString &ownerCode)
{
    return !conn.query(QStringLiteral("SELECT ID FROM Gy_linkman WHERE mokuai = ? AND linkmanCode = ?") +
                           Dialect::limit(1),
                       {kindValue(kind), ownerCode.trimmed()})
                .eof();
}

// Looks up by the joined name, whereas change and remove need the two name parts. Gives nullopt
// when no row matches.
std::optional<Contact> ContactBook::findContact(Connection &conn, OwnerKind kind, const QString &ownerCode,
                                                const QString &linkmanName)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT * FROM Gy_linkman WHERE mokuai = ? AND linkmanCode = ? "
                                                   "AND linkmanName = ?"),
                                    {kindValue(kind), ownerCode.trimmed(), linkmanName.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return Contact::fromRow(rs);
}

// Both queries name their result column OwnerName, so one return statement serves customers and
// suppliers alike.
std::optional<ContactOwner> ContactBook::ownerOf(Connection &conn, OwnerKind kind, const QString &ownerCode)
{
    const RecordSet rs =
        kind == OwnerKind::Customer
            ? conn.query(QStringLiteral("SELECT CusName AS OwnerName, shiming FROM Gy_Customer WHERE CusCode = ?"),
                         {ownerCode.trimmed()})
            : conn.query(QStringLiteral("SELECT SupplierName AS OwnerName, shiming FROM Gy_Supplier "
                                        "WHERE SupplierCode = ?"),
                         {ownerCode.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return ContactOwner{rs.trimmed(u"OwnerName"), rs.trimmed(u"shiming")};
}

ContactBook::Outcome ContactBook::add(Connection &conn, OwnerKind kind, const QString &ownerCode,
                                      const ContactFields &entry)
{
    // Refused does not say what is wrong; a caller wanting the reason runs checkContactEntry
    // itself and passes the result to contactProblemMessage.
    if (checkContactEntry(entry) != ContactProblem::None)
        return Outcome::Refused;
    const QString owner = ownerCode.trimmed();
    const QString joined = entry.joinedName();
    Transaction t(conn);
    // Finds the usual duplicate early, before an id is drawn. The insert below can still meet one,
    // so both places answer DuplicateName.
    if (nameTaken(conn, owner, joined))
        return Outcome::DuplicateName;
    // detailValues leaves out owner and names, as change must not write them; a new row needs them
    // added here.
    QVariantMap values = detailValues(entry);
    values.insert(QStringLiteral("mokuai"), kindValue(kind));
    values.insert(QStringLiteral("mkcode"), ownerTable(kind));
    values.insert(QStringLiteral("linkmanCode"), owner);
    values.insert(QStringLiteral("linkmanName1"), entry.linkmanName1.trimmed());
    values.insert(QStringLiteral("linkmanName2"), entry.linkmanName2.trimmed());
    values.insert(QStringLiteral("linkmanName"), joined);
    // The id last, once the row is known to fit.
    requireRowFits(conn, QStringLiteral("Gy_linkman"), values);
    values.insert(QStringLiteral("ID"), NextBillId(conn, kIdBillCode));
    try {
        // A second transaction around the insert alone. It lies inside the try block, so sp is
        // already gone when the handler decides what to return.
        Transaction sp(conn);
        conn.insertRow(QStringLiteral("Gy_linkman"), values);
        sp.commit();
    } catch (const DbError &e) {
        // Another workstation added the name first.
        if (e.kind() == DbError::Duplicate)
            return Outcome::DuplicateName;
        // Any other database error is not an outcome of adding a contact and goes on to the
        // caller.
        throw;
    }
    t.commit();
    return Outcome::Saved;
}

// The contact is found by its two stored name parts, which stay as they are: the names in entry
// must pass the check but are not written. Renaming a contact therefore is not possible through
// here.
ContactBook::Outcome ContactBook::change(Connection &conn, OwnerKind kind, const QString &ownerCode,
                                         const QString &linkmanName1, const QString &linkmanName2,
                                         const ContactFields &entry)
{
    if (checkContactEntry(entry) != ContactProblem::None)
        return Outcome::Refused;
    const QVariantMap values = detailValues(entry);
    QStringList sets;
    QVariantList args;
    // Columns and values are collected in the same pass, so each placeholder meets its value. The
    // map is sorted by key, which makes the list start with "AOL = ?, E_mail = ?". The four values
    // for the WHERE clause must follow after the loop, in the order of its conditions.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets.append(it.key() + QStringLiteral(" = ?"));
        args.append(it.value());
    }
    args << kindValue(kind) << ownerCode.trimmed() << linkmanName1.trimmed() << linkmanName2.trimmed();
    Transaction t(conn);
    // Column names come from detailValues above, never from input.
    const long long n = conn.execute(QStringLiteral("UPDATE Gy_linkman SET ") + sets.join(QStringLiteral(", ")) +
                                         QStringLiteral(" WHERE mokuai = ? AND linkmanCode = ? AND linkmanName1 = ? "
                                                        "AND linkmanName2 = ?"),
                                     args);
    // No row carries these names for this owner any more, for instance because the contact was
    // deleted meanwhile. Nothing was written, so it returns without a commit.
    if (n == 0)
        return Outcome::Vanished;
    t.commit();
    return Outcome::Saved;
}

// Gives the number of rows deleted; 0 means that no contact had these names, which is not treated
// as an error.
int ContactBook::remove(Connection &conn, OwnerKind kind, const QString &ownerCode, const QString &linkmanName1,
                        const QString &linkmanName2)
{
    Transaction t(conn);
    const long long n = conn.execute(QStringLiteral("DELETE FROM Gy_linkman WHERE mokuai = ? AND linkmanCode = ? "
                                                    "AND linkmanName1 = ? AND linkmanName2 = ?"),
                                     {kindValue(kind), ownerCode.trimmed(), linkmanName1.trimmed(),
                                      linkmanName2.trimmed()});
    t.commit();
    return int(n);
}

// Opens no transaction of its own, unlike remove. A caller deleting the owner as well has to hold
// one around both steps if they are to succeed or fail together.
int ContactBook::removeAllOf(Connection &conn, OwnerKind kind, const QString &ownerCode)
{
    return int(conn.execute(QStringLiteral("DELETE FROM Gy_linkman WHERE mokuai = ? AND linkmanCode = ?"),
                            {kindValue(kind), ownerCode.trimmed()}));
}

// Pairs grid column codes "002" to "017" with the fields. The codes do not follow the order of
// detailValues, so a new field needs its own code here. The name cell shows linkmanName1 alone,
// not the joined name.
ContactGridCells contactGridCells(const ContactFields &f)
{
    return {{
        {u"002", f.linkmanName1}, {u"003", f.zhongwen}, {u"004", f.xingbie}, {u"005", f.zhize},
        {u"006", f.zhiwu},        {u"007", f.shengri},  {u"008", f.tel},     {u"009", f.fenji},
        {u"010", f.E_mail},       {u"011", f.Model},    {u"012", f.QQ},      {u"013", f.MSN},
        {u"014", f.AOL},          {u"015", f.YaHoo},    {u"016", f.qita},    {u"017", f.beizhu},
    }};
}

} // namespace ly
