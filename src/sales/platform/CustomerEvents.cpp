/*
 * Reads, adds and changes customer events, and turns a broken rule or an exception during a write
 * into an outcome with a message for the user. Both writes take the same path: open a transaction,
 * run refusal, build the values in one fixed column order, execute and commit. Leaving before the
 * commit writes nothing. Reading goes through a view that adds the names of type and customer,
 * whereas the writes go to the table itself.
 */
#include "sales/platform/CustomerEvents.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "db/BulkRows.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"

namespace ly {

namespace {

// The id family of the events in Gy_BillNumber.
const QString kIdFamily = QStringLiteral("2801");

// This order is shared with valuesOf and with the UPDATE in change; a column added or moved in one
// place must follow in the others. add also splits this text at comma and blank, so the separator
// must stay exactly that.
const QString kColumns = QStringLiteral(
    "SJ_Date, ShiJianCode, KaiShiTime, JieShuTime, CusCode, LianXiRen, ShiJianNeiRong, JianDangRen, Tel, E_Mail");

// Gives the ten values in the order of kColumns, with the date already parsed by the caller.
QVariantList valuesOf(const CustomerEventEntry &e, const QDate &date)
{
    return {date,
            e.typeCode.trimmed(),
            e.startTime.trimmed(),
            e.endTime.trimmed(),
            e.customerCode.trimmed(),
            e.contact.trimmed(),
            e.content.trimmed(),
            e.recorder.trimmed(),
            e.tel.trimmed(),
            e.email.trimmed()};
}

bool customerExists(Connection &conn, const QString &code)
{
    // An empty code counts as no customer without asking the database.
    const QString c = code.trimmed();
    return !c.isEmpty() && conn.scalar(QStringLiteral("SELECT 1 FROM Gy_Customer WHERE CusCode = ?"), {c}).isValid();
}

CustomerEventOutcome refused(const QString &message)
{
    return {CustomerEventOutcome::Refused, message, 0};
}

CustomerEventOutcome failed(const std::exception &e, const QString &fallback)
{
    return {CustomerEventOutcome::Failed, documentFailureMessage(e, fallback), 0};
}

} // namespace

std::optional<CustomerEvent> CustomerEventStore::load(Connection &conn, long long id, const QString &customerCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT ShiJianId, SJ_Date, ShiJianCode, ShiJianName, KaiShiTime, "
                                                   "JieShuTime, CusCode, CusName, LianXiRen, ShiJianNeiRong, "
                                                   "JianDangRen, Tel, E_Mail FROM Gy_V_ShiJianLeiXing "
                                                   "WHERE ShiJianId = ? AND CusCode = ?"),
                                    {id, customerCode.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    const auto text = [&](const char *column) { return rs.trimmed(QString::fromLatin1(column)); };
    CustomerEvent e;
    e.ShiJianId = rs.toInt64(u"ShiJianId");
    e.SJ_Date = rs.date(u"SJ_Date");
    e.ShiJianCode = text("ShiJianCode");
    e.ShiJianName = text("ShiJianName");
    e.KaiShiTime = text("KaiShiTime");
    e.JieShuTime = text("JieShuTime");
    e.CusCode = text("CusCode");
    e.CusName = text("CusName");
    e.LianXiRen = text("LianXiRen");
    e.ShiJianNeiRong = text("ShiJianNeiRong");
    e.JianDangRen = text("JianDangRen");
    e.Tel = text("Tel");
    e.E_Mail = text("E_Mail");
    return e;
}

std::optional<QString> CustomerEventStore::refusal(Connection &conn, const CustomerEventEntry &entry)
{
    if (!customerExists(conn, entry.customerCode))
        return CustomerEventText::NoCustomer;
    // Only whether the text parses matters here; the callers parse it again for the value.
    if (!readTypedDate(entry.dateText.trimmed()))
        return CustomerEventText::BadDate;
    return std::nullopt;
}

CustomerEventOutcome CustomerEventStore::add(Connection &conn, const CustomerEventEntry &entry)
{
    try {
        Transaction t(conn);
        // Checked inside the write, so that a customer deleted since the
        // window's check is told as missing, not as a failed insert.
        if (const auto why = refusal(conn, entry))
            return refused(*why);
        // refusal has just passed this same text, so the optional holds a date.
        const QVariantList values = valuesOf(entry, *readTypedDate(entry.dateText.trimmed()));
        // The id once the row is known to fit.
        QVariantMap row;
        // Names and values are paired by position: SJ_Date takes the date, ShiJianCode the type
        // code, and so on to E_Mail.
        const QStringList columns = kColumns.split(QStringLiteral(", "));
        for (qsizetype c = 0; c < columns.size(); ++c)
            row.insert(columns.at(c), values.at(c));
        requireRowFits(conn, QStringLiteral("Xs_Sjgz"), row);
        const long long id = NextBillId(conn, kIdFamily);
        // Eleven placeholders: the id first, then the ten values of kColumns.
        QVariantList args{id};
        args << values;
        conn.execute(QStringLiteral("INSERT INTO Xs_Sjgz (ShiJianId, ") + kColumns +
                         QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     args);
        t.commit();
        return {CustomerEventOutcome::Saved, CustomerEventText::Added, id};
    } catch (const std::exception &e) {
        // Also catches what the row check and the numbering throw, so the caller gets an outcome
        // rather than an exception.
        return failed(e, CustomerEventText::AddFailed);
    }
}

CustomerEventOutcome CustomerEventStore::change(Connection &conn, long long id, const QString &customerCode,
                                                const CustomerEventEntry &entry)
{
    try {
        Transaction t(conn);
        if (const auto why = refusal(conn, entry))
            return refused(*why);
        // The row count decides: an event deleted by another user since it
        // was loaded is told, never reported as changed.
        QVariantList args = valuesOf(entry, *readTypedDate(entry.dateText.trimmed()));
        // The last two arguments belong to the WHERE, which names the customer the event was
        // loaded for. Moving an event from C001 to C004 sets CusCode to C004 while the row is
        // still found under C001.
        args << id << customerCode.trimmed();
        const long long n = conn.execute(
            QStringLiteral("UPDATE Xs_Sjgz SET SJ_Date = ?, ShiJianCode = ?, KaiShiTime = ?, JieShuTime = ?, "
                           "CusCode = ?, LianXiRen = ?, ShiJianNeiRong = ?, JianDangRen = ?, Tel = ?, E_Mail = ? "
                           "WHERE ShiJianId = ? AND CusCode = ?"),
            args);
        if (n == 0)
            return {CustomerEventOutcome::Vanished, CustomerEventText::Vanished, id};
        t.commit();
        return {CustomerEventOutcome::Saved, CustomerEventText::Changed, id};
    } catch (const std::exception &e) {
        return failed(e, CustomerEventText::ChangeFailed);
    }
}

} // namespace ly
