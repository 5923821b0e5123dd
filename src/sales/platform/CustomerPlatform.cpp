/*
 * Loads the panes of the customer platform as display text and carries out the actions on
 * customers, contacts, events and quotations. A loader wraps a table of layout keys and source
 * columns in a shape, builds its select list from it and hands the records to fill, so one table
 * steers both the query and the cells. Actions answer with an outcome that tells a refusal, a
 * vanished record and a database failure apart. Customers, contacts and events are deleted with
 * their conditions in the statement itself and the row count decides, since what a list shows may
 * be out of date.
 */
#include "sales/platform/CustomerPlatform.h"

#include "basedata/Contacts.h"
#include "basedata/CustomerSearch.h"
#include "core/DocumentFailure.h"
#include "core/OperatorDept.h"
#include "core/OperatorRange.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "sales/platform/CustomerEvents.h"
#include "sales/quotations/QuotationStore.h"
#include "templates/ListWindow.h"

#include <cmath>
#include <span>

namespace ly {

namespace {

namespace T = CustomerPlatformText;

// How a stored value becomes a cell.
enum class Cell {
    Text,     // trimmed text, NULL empty
    Date,     // yyyy-MM-dd
    PlanDate, // yyyy-MM-dd, a date in 1900 (no date) empty
    DateTime, // yyyy-MM-dd, then HH:mm:ss unless midnight
    Bool,     // "True" / "False"
    Status,   // the customer's status from stopflag and POdingdan
    Supplier, // a supplier cell under the load's visibility
};

// One displayed column: its layout key, its source and how the value is shaped. The constructor is
// not explicit, so the tables below can be written as plain brace rows, with Cell::Text as the
// default.
struct Column {
    constexpr Column(const char *k, const char *f, Cell c = Cell::Text) : key(k), field(f), cell(c) {}
    const char *key;   // layout key; "" for column 0
    const char *field; // column of the source
    Cell cell;
};

// What every fill does: one statement, read to the end, cells by shape.
struct PaneShape {
    // The four row fields are optional; a null one leaves its member of PaneRow at its default.
    PaneShape(std::span<const Column> cols, const char *id = nullptr, const char *customer = nullptr,
             const char *material = nullptr, const char *name = nullptr)
        : columns(cols), idField(id), customerField(customer), materialField(material), nameField(name)
    {
    }
    // A view, not a copy: the column table must outlive the shape, as the constexpr tables below
    // do.
    std::span<const Column> columns;
    const char *idField;       // PaneRow::id
    const char *customerField; // PaneRow::customerCode
    const char *materialField; // PaneRow::materialCode
    const char *nameField;     // PaneRow::materialName
};

// Some fields feed two keys: stopflag is shown as True or False under 014 and as a status under
// 022, creditgrade under 015 and 021. selectList asks for each once, and both cells read that one
// column.
constexpr Column kCustomerColumns[] = {
    {"001", "CusCode"},        {"002", "CusName"},         {"003", "AreaName"},
    {"004", "TradeName"},      {"005", "Address"},         {"006", "postcode"},
    {"007", "TaxCode"},        {"008", "fictperson"},      {"009", "Bank"},
    {"010", "BankAccount"},    {"011", "CusSuper"},        {"012", "DeptName"},
    {"013", "PersonName"},     {"014", "stopflag", Cell::Bool}, {"015", "creditgrade"},
    {"016", "creditmoney"},    {"017", "creditagemoney"},  {"018", "creditdate", Cell::Date},
    {"020", "VendorCode"},     {"021", "creditgrade"},     {"022", "stopflag", Cell::Status},
    {"023", "JianDangRen"},    {"024", "XiuGaiRiQi", Cell::Date}, {"025", "XiuGaiRen"},
};

constexpr Column kContactColumns[] = {
    {"002", "linkmanName1"}, {"003", "zhongwen"}, {"004", "xingbie"}, {"005", "zhize"},
    {"006", "zhiwu"},        {"007", "shengri"},  {"008", "tel"},     {"009", "fenji"},
    {"010", "E_mail"},       {"011", "Model"},    {"012", "QQ"},      {"013", "MSN"},
    {"014", "AOL"},          {"015", "YaHoo"},    {"016", "qita"},    {"017", "beizhu"},
};

// The first column has the empty key and shows the id, which also reaches PaneRow::id by way of
// the shape.
constexpr Column kEventColumns[] = {
    {"", "ShiJianId"},          {"001", "SJ_Date", Cell::Date}, {"002", "ShiJianName"},
    {"003", "KaiShiTime"},      {"004", "JieShuTime"},          {"005", "CusName"},
    {"006", "LianXiRen"},       {"007", "ShiJianNeiRong"},      {"008", "JianDangRen"},
};

// Keys here and in kQuotationLineColumns are numbered separately: WareCode is 031 here and 022
// there, and 010 is TaxUnitPrice here but CapitalTaxUnitPrice there. A key must not be carried
// over from one pane to the other.
constexpr Column kCustomerQuotationColumns[] = {
    {"", "QuotationMainId"},
    {"001", "QuotationDate", Cell::Date}, {"002", "QuotationCode"},  {"003", "CusName"},
    {"004", "DeptName"},      {"005", "PersonName"},    {"006", "SellTypeName"},
    {"007", "MName"},         {"008", "Quantity"},      {"009", "ConsultCost"},
    {"010", "TaxUnitPrice"},  {"011", "CapitalWholeMoney"}, {"012", "CapitalTax"},
    {"013", "PrepareDate", Cell::PlanDate}, {"014", "ContactPerson"}, {"015", "ContactType"},
    {"016", "Closer"},        {"017", "CloseCause"},    {"018", "Checker"},
    {"019", "pinpai"},        {"020", "fengzhuang"},    {"021", "batch"},
    {"022", "fenpeizhe"},     {"023", "caigou"},        {"024", "fenpeiDate"},
    {"025", "youbaojia"},     {"026", "haiwai"},        {"027", "youdingdan"},
    {"028", "guanbi"},        {"029", "cdown"},         {"030", "jiliao"},
    {"031", "WareCode"},      {"032", "ForeignCurrName"},
};

// 022 stands between 006 and 007, so a cell's position does not follow its key; PaneRows::cell
// finds it by key.
constexpr Column kQuotationLineColumns[] = {
    {"", "QuotationMainId"},
    {"001", "QuotationDate", Cell::Date}, {"002", "QuotationCode"}, {"003", "CusName"},
    {"004", "DeptName"},      {"005", "PersonName"},   {"006", "SellTypeName"},
    {"022", "WareCode"},      {"007", "MName"},        {"008", "Quantity"},
    {"009", "ConsultCost"},   {"010", "CapitalTaxUnitPrice"}, {"011", "CapitalWholeMoney"},
    {"012", "CapitalTax"},    {"013", "PrepareDate", Cell::PlanDate}, {"014", "ContactPerson"},
    {"015", "ContactType"},   {"016", "Closer"},       {"017", "CloseCause"},
    {"018", "Checker"},       {"019", "pinpai"},       {"020", "fengzhuang"},
    {"021", "batch"},
};

constexpr Column kOrderColumns[] = {
    {"001", "PersonName"}, {"002", "MName"},    {"003", "batch"},
    {"004", "Model"},      {"005", "fengzhuang"}, {"006", "Quantity"},
    {"007", "TaxUnitPrice"}, {"008", "ForeignCurrName"}, {"009", "OrderDate", Cell::DateTime},
    {"010", "Remark"},
};

// SupplierName and lianxiren go through the visibility rule. A further column that identifies the
// supplier needs Cell::Supplier too, as Cell::Text shows its value whatever the visibility.
constexpr Column kSupplierQuoteColumns[] = {
    {"", "AskPriceMainID"},
    {"001", "SupplierName", Cell::Supplier}, {"002", "lianxiren", Cell::Supplier},
    {"003", "Maker"},   {"004", "AskPriceDate", Cell::DateTime}, {"005", "pinpai"},
    {"006", "MName"},   {"007", "Quantity"},  {"008", "Price"},
    {"009", "ForeignCurrName"}, {"010", "huoqi"}, {"011", "batch"},
    {"012", "baozhuang"}, {"013", "fengzhuang"}, {"014", "PayName"},
    {"015", "ArriveAddress"}, {"016", "Consent"},
};

constexpr Column kStockColumns[] = {
    {"001", "Mname"},  {"002", "pinpai"},    {"003", "batch"},     {"004", "fengzhuang"},
    {"005", "baozhuang"}, {"006", "whname"}, {"007", "ztendquan"}, {"008", "endquan"},
    {"009", "beizhu"}, {"010", "gengxin"},   {"011", "gengxinDate", Cell::DateTime},
};

// The select list of a shape: every field once, the row fields too.
QString selectList(const PaneShape &shape)
{
    // Duplicates are dropped without regard to case: in the customer pane CusCode is both a column
    // and the customer field, and is selected once.
    QStringList fields;
    auto add = [&](const char *f) {
        if (f && !fields.contains(QLatin1String(f), Qt::CaseInsensitive))
            fields << QString::fromLatin1(f);
    };
    for (const Column &c : shape.columns) {
        add(c.field);
        // The status needs a second field that no column names; fill looks it up by the same name.
        if (c.cell == Cell::Status)
            add("POdingdan");
    }
    add(shape.idField);
    add(shape.customerField);
    add(shape.materialField);
    add(shape.nameField);
    // quotationLines splits this text at the same separator to put an alias before each field.
    return fields.join(QStringLiteral(", "));
}

QString dateCell(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// A cell's text; whole numbers that SQLite hands over as binary ones take
// the short way (a pane of order lines has thousands of them).
QString textCell(const RecordSet &rs, int r, int c)
{
    const QVariant &v = rs.at(r, c);
    // A whole number such as 1200.0 becomes 1200 here; 12.5, or a value from 1e15 up, falls
    // through to the record set's own text. Below 1e15 a double holds whole numbers exactly and
    // the cast to qint64 cannot overflow.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
    }
    return rs.text(r, c).trimmed();
}

// A date, followed by the time of day when it is not midnight. Read
// without the general date-time parser: a pane converts thousands of them.
QString dateTimeCell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    QDate date;
    QTime time;
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
    } else if (v.typeId() == QMetaType::QDate) {
        date = v.toDate();
    } else {
        // Text laid out as yyyy-MM-dd HH:mm:ss is cut by position: ten characters of date, then
        // eight of time from index 11, so the separator at index 10 may be a blank or a T. A text
        // of the date alone leaves the time invalid.
        const QString s = v.toString().trimmed();
        date = QDate::fromString(s.left(10), Qt::ISODate);
        if (s.size() > 11)
            time = QTime::fromString(s.mid(11, 8), Qt::ISODate);
    }
    if (!date.isValid())
        return {};
    if (!time.isValid() || time == QTime(0, 0))
        return date.toString(Qt::ISODate);
    return date.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate);
}

// Turns records into pane rows, each cell shaped as its column says. Field positions are looked up
// once before the loop, not per row. An empty record set gives the keys without rows, which is how
// the loaders answer an empty code. visibility matters only to shapes with Cell::Supplier; a
// loader that omits it shows suppliers.
PaneRows fill(const RecordSet &rs, const PaneShape &shape, SupplierVisibility visibility = SupplierVisibility::Shown)
{
    PaneRows out;
    const int n = int(shape.columns.size());
    QVector<int> cols(n);
    int podingdan = -1;
    for (int i = 0; i < n; ++i) {
        out.keys << QString::fromLatin1(shape.columns[i].key);
        cols[i] = rs.fieldIndex(QString::fromLatin1(shape.columns[i].field));
        if (shape.columns[i].cell == Cell::Status)
            podingdan = rs.fieldIndex(u"POdingdan");
    }
    // -1 stands for a row field the shape does not have; the loop then leaves that member alone.
    auto colOf = [&](const char *f) { return f ? rs.fieldIndex(QString::fromLatin1(f)) : -1; };
    const int idCol = colOf(shape.idField), cusCol = colOf(shape.customerField), matCol = colOf(shape.materialField),
              nameCol = colOf(shape.nameField);
    out.rows.reserve(rs.recordCount());
    for (int r = 0; r < rs.recordCount(); ++r) {
        PaneRow row;
        if (idCol >= 0)
            row.id = rs.toInt64(r, idCol);
        if (cusCol >= 0)
            row.customerCode = rs.text(r, cusCol).trimmed();
        if (matCol >= 0)
            row.materialCode = rs.text(r, matCol).trimmed();
        if (nameCol >= 0)
            row.materialName = rs.text(r, nameCol).trimmed();
        row.cells.reserve(n);
        for (int i = 0; i < n; ++i) {
            const int c = cols[i];
            switch (shape.columns[i].cell) {
            case Cell::Text:
                row.cells << textCell(rs, r, c);
                break;
            case Cell::Date:
                row.cells << dateCell(rs.date(r, c));
                break;
            case Cell::PlanDate: {
                const QDate d = rs.date(r, c);
                row.cells << (d.isValid() && d.year() != 1900 ? d.toString(Qt::ISODate) : QString());
                break;
            }
            case Cell::DateTime:
                row.cells << dateTimeCell(rs.at(r, c));
                break;
            case Cell::Bool:
                row.cells << (rs.toBool(r, c) ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            case Cell::Status:
                // Stopped wins: a customer with both stopflag and POdingdan set shows 停用, one with
                // POdingdan alone 交易, one with neither 活动.
                row.cells << (rs.toBool(r, c)                              ? QStringLiteral("停用")
                              : podingdan >= 0 && rs.toBool(r, podingdan) ? QStringLiteral("交易")
                                                                          : QStringLiteral("活动"));
                break;
            case Cell::Supplier:
                row.cells << supplierCellText(visibility, rs.text(r, c).trimmed());
                break;
            }
        }
        out.rows << std::move(row);
    }
    return out;
}

PlatformOutcome done(const QString &message = {})
{
    return {PlatformOutcome::Done, message};
}
PlatformOutcome refused(const QString &message)
{
    return {PlatformOutcome::Refused, message};
}
PlatformOutcome gone(const QString &message)
{
    return {PlatformOutcome::Gone, message};
}
PlatformOutcome failed(const std::exception &e, const QString &fallback)
{
    return {PlatformOutcome::Failed, documentFailureMessage(e, fallback)};
}

// The salesperson of a customer; nothing when the customer is not on file.
std::optional<QString> salespersonOf(Connection &conn, const QString &code)
{
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT PersonCode FROM Gy_Customer WHERE CusCode = ?"), {code.trimmed()});
    // The optional answers only whether the customer is on file; one without a salesperson still
    // gives a value.
    if (rs.eof())
        return std::nullopt;
    return rs.trimmed(u"PersonCode");
}

} // namespace

// ------------------------------------------------------------------ rows

QString PaneRows::cell(int row, const QString &key) const
{
    // An unknown key, a row outside the list or a row with fewer cells gives empty text.
    const int i = int(keys.indexOf(key));
    if (i < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row].cells.value(i);
}

CustomerPlatformOperator CustomerPlatformOperator::read(Connection &conn, const QString &code, const QString &name)
{
    return {code, name, readOperatorDeptCode(conn, code)};
}

bool isManagement(Connection &conn, const QString &operatorCode)
{
    return operatorStanding(conn, operatorCode) == OperatorStanding::Management;
}

// ------------------------------------------------------------------ the customer list

void CustomerListState::showOwn(const QString &operatorCode, bool management)
{
    // Management gets the empty condition, which customers reads as no WHERE at all, so its own
    // list is the whole customer list.
    condition_ = management ? QueryCondition{} : ownCustomersCondition(operatorCode);
    own_ = true;
}

void CustomerListState::showPublic()
{
    condition_ = publicCustomersCondition();
    own_ = false;
}

void CustomerListState::refresh()
{
    // The condition stays, so the same selection is read again, but the list no longer counts as
    // the own one.
    own_ = false;
}

void CustomerListState::searchClosed(const CustomerSearch *confirmed, const Dialect &dialect)
{
    // Cleared even when confirmed is null; in that case the earlier condition stays in force.
    own_ = false;
    if (confirmed)
        condition_ = customerSearchCondition(*confirmed, dialect);
}

// ------------------------------------------------------------------ loaders

CustomerPlatformQueries::CustomerPlatformQueries(Connection &conn, CustomerPlatformOperator op, QDate today)
    : conn_(conn), op_(std::move(op)), today_(today)
{
}

PaneRows CustomerPlatformQueries::customers(const QueryCondition &condition)
{
    const PaneShape shape{kCustomerColumns, nullptr, "CusCode"};
    QString sql = QStringLiteral("SELECT ") + selectList(shape) + QStringLiteral(" FROM Gy_V_Customer");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    sql += QStringLiteral(" ORDER BY CusCode");
    return fill(conn_.query(sql, condition.args), shape);
}

PaneRows CustomerPlatformQueries::contacts(const QString &customerCode)
{
    const PaneShape shape{kContactColumns, "ID"};
    const QString code = customerCode.trimmed();
    // Without a customer code no query is run, yet the pane still gets its keys.
    if (code.isEmpty())
        return fill(RecordSet(), shape);
    return fill(conn_.query(QStringLiteral("SELECT ") + selectList(shape) +
                                QStringLiteral(" FROM Gy_linkman WHERE mokuai = 1 AND linkmanCode = ? ORDER BY ID"),
                            {code}),
                shape);
}

PaneRows CustomerPlatformQueries::events(const QString &customerCode)
{
    const PaneShape shape{kEventColumns, "ShiJianId"};
    const QString code = customerCode.trimmed();
    if (code.isEmpty())
        return fill(RecordSet(), shape);
    // Newest first; ShiJianId breaks ties, so events of one day keep a fixed order.
    return fill(conn_.query(QStringLiteral("SELECT ") + selectList(shape) +
                                QStringLiteral(" FROM Gy_V_ShiJianLeiXing WHERE CusCode = ? "
                                               "ORDER BY SJ_Date DESC, ShiJianId DESC"),
                            {code}),
                shape);
}

CustomerQuotationRows CustomerPlatformQueries::customerQuotations(const QString &customerCode)
{
    const PaneShape shape{kCustomerQuotationColumns, "QuotationMainId", "CusCode", "WareCode", "MName"};
    const QString code = customerCode.trimmed();
    if (code.isEmpty())
        return {fill(RecordSet(), shape), fill(RecordSet(), shape)};
    const QString head = QStringLiteral("SELECT ") + selectList(shape) +
                         QStringLiteral(" FROM Xs_V_Quotation WHERE CusCode = ? AND ");
    CustomerQuotationRows out;
    out.today = fill(conn_.query(head + QStringLiteral("QuotationDate = ?"), {code, today_}), shape);
    // Six days before today, today left out: with today the 10th this reads the 4th to the 9th, so
    // the two lists together span seven days.
    out.earlier = fill(conn_.query(head + QStringLiteral("QuotationDate >= ? AND QuotationDate < ?"),
                                   {code, today_.addDays(-6), today_}),
                       shape);
    return out;
}

PaneRows CustomerPlatformQueries::orders(const QString &customerCode)
{
    const PaneShape shape{kOrderColumns, "OrderBillMainId"};
    const QString code = customerCode.trimmed();
    if (code.isEmpty())
        return fill(RecordSet(), shape);
    return fill(conn_.query(QStringLiteral("SELECT ") + selectList(shape) +
                                QStringLiteral(" FROM Xs_V_OrderBill WHERE CusCode = ? "
                                               "ORDER BY OrderBillMainId DESC, OrderBillSubId"),
                            {code}),
                shape);
}

SupplierQuoteRows CustomerPlatformQueries::supplierQuotes(const QString &materialCode)
{
    // The material code is compared with MNumber in this view, and the row's material code is
    // taken from that column too.
    const PaneShape shape{kSupplierQuoteColumns, "AskPriceMainID", nullptr, "MNumber"};
    const QString code = materialCode.trimmed();
    if (code.isEmpty())
        return {fill(RecordSet(), shape), fill(RecordSet(), shape)};
    // Read once for both windows: a rule asked per row would cost a
    // statement per quote.
    const SupplierVisibility visibility = supplierVisibility(conn_, op_.code, op_.deptCode);
    const QString head = QStringLiteral("SELECT ") + selectList(shape) +
                         QStringLiteral(" FROM Cg_V_AskPriceBill WHERE MNumber = ? AND ");
    const QString order = QStringLiteral(" ORDER BY AskPriceDate DESC");
    SupplierQuoteRows out;
    out.today = fill(conn_.query(head + QStringLiteral("AskPriceDate = ?") + order, {code, today_}), shape, visibility);
    // Unlike the customer's quotations this has no lower bound: the whole history before today is
    // read.
    out.earlier =
        fill(conn_.query(head + QStringLiteral("AskPriceDate < ?") + order, {code, today_}), shape, visibility);
    return out;
}

PaneRows CustomerPlatformQueries::virtualStock(const QString &materialName)
{
    const PaneShape shape{kStockColumns, "ID"};
    const QString name = materialName.trimmed();
    if (name.isEmpty())
        return fill(RecordSet(), shape);
    // Stock is matched by the whole trimmed name; no material code takes part.
    return fill(conn_.query(QStringLiteral("SELECT ") + selectList(shape) +
                                QStringLiteral(" FROM Kf_Xnikucun WHERE Mname = ? ORDER BY ID"),
                            {name}),
                shape);
}

PaneRows CustomerPlatformQueries::quotationLines(const std::optional<QueryCondition> &condition)
{
    const PaneShape shape{kQuotationLineColumns, "QuotationMainId", "CusCode", "WareCode", "MName"};
    // No condition and an empty one differ: nullopt gives an empty pane without a query, while an
    // empty condition reads the view unfiltered.
    if (!condition)
        return fill(RecordSet(), shape);
    // Conditions name their columns with the alias a, as openingQuotationCondition does, so the
    // view and the selected fields take it too.
    QStringList fields;
    for (const QString &f : selectList(shape).split(QStringLiteral(", ")))
        fields << QStringLiteral("a.") + f;
    QString sql = QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM Xs_V_Quotation a");
    if (!condition->isEmpty())
        sql += QStringLiteral(" WHERE ") + condition->sql;
    sql += QStringLiteral(" ORDER BY a.QuotationDate DESC, a.QuotationMainId, a.QuotationSubId");
    return fill(conn_.query(sql, condition->args), shape);
}

QueryCondition CustomerPlatformQueries::openingQuotationCondition(const QDate &today)
{
    // Both ends count. addMonths keeps to the month's length: from 31 March it goes back to the
    // last day of February.
    return {QStringLiteral("a.QuotationDate >= ? AND a.QuotationDate <= ?"), {today.addMonths(-1), today}};
}

// ------------------------------------------------------------------ actions

std::optional<CurrentCustomer> readCurrentCustomer(Connection &conn, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT CusCode, CusName, shiming, PersonCode FROM Gy_Customer WHERE CusCode = ?"), {c});
    if (rs.eof())
        return std::nullopt;
    return CurrentCustomer{rs.trimmed(u"CusCode"), rs.trimmed(u"CusName"), rs.trimmed(u"shiming"),
                           rs.trimmed(u"PersonCode")};
}

CustomerMaintenance::CustomerMaintenance(Connection &conn, QString operatorCode)
    : conn_(conn), operator_(operatorCode.trimmed())
{
}

// Management may edit any customer on file. Others must come from their own list and still be the
// customer's salesperson now; the list flag alone is not enough, as the customer may have changed
// hands since it was read. The flag is tested first, so another list is refused without reading
// the customer.
PlatformOutcome CustomerMaintenance::mayEdit(const QString &customerCode, bool ownList)
{
    const bool management = isManagement(conn_, operator_);
    if (!management && !ownList)
        return refused(T::OnlyOwnEdit);
    const std::optional<QString> person = salespersonOf(conn_, customerCode);
    if (!person)
        return gone(T::CustomerGone);
    // Case is ignored: operator a01 matches PersonCode A01.
    if (!management && person->compare(operator_, Qt::CaseInsensitive) != 0)
        return refused(T::OnlyOwnEdit);
    return done();
}

// Looks at the list and the operator's standing, not at the customer; whether the customer is
// still the operator's is settled by the DELETE in remove.
PlatformOutcome CustomerMaintenance::mayDelete(bool ownList)
{
    if (!ownList && !isManagement(conn_, operator_))
        return refused(T::OnlyOwnDelete);
    return done();
}

// Deletes the customer and, in the same transaction, its contacts; a count of 0 is explained by
// reading the customer once more.
PlatformOutcome CustomerMaintenance::remove(const QString &customerCode, bool ownList)
{
    const bool management = isManagement(conn_, operator_);
    if (!management && !ownList)
        return refused(T::OnlyOwnDelete);
    const QString code = customerCode.trimmed();
    long long deleted = 0;
    try {
        Transaction t(conn_);
        // The owner is part of the delete's condition: a customer handed to
        // another salesperson since the list was read is not deleted.
        deleted = management
                      ? conn_.execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ?"), {code})
                      : conn_.execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = ? AND PersonCode = ?"),
                                      {code, operator_});
        // Contacts go only with their customer: when the DELETE matched nothing, they must stay.
        if (deleted == 1)
            ContactBook::removeAllOf(conn_, OwnerKind::Customer, code);
        t.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::InUse)
            return {PlatformOutcome::Failed, T::CustomerInUse};
        return failed(e, T::CustomerDeleteFailed);
    } catch (const std::exception &e) {
        return failed(e, T::CustomerDeleteFailed);
    }
    if (deleted == 1)
        return done();
    // Nothing was deleted: if the customer is still on file, the salesperson condition held it
    // back; otherwise it is gone.
    return salespersonOf(conn_, code) ? refused(T::OnlyOwnDelete) : gone(T::CustomerGone);
}

// Makes the operator the customer's salesperson. Management may take a customer from anyone,
// others only a free one. If two such operators try for the same free customer, the first commit
// wins; the other's UPDATE matches 0 rows and is answered with HasSalesperson.
PlatformOutcome CustomerMaintenance::takeOver(const QString &customerCode)
{
    const QString code = customerCode.trimmed();
    long long changed = 0;
    try {
        const bool management = isManagement(conn_, operator_);
        // One statement: the customer is taken only while it has no
        // salesperson (or is already the operator's), whoever else tries. In
        // a transaction of its own, so that a commit whose reply is lost is
        // asked of the server rather than told as a failure.
        Transaction t(conn_);
        changed = management
                      ? conn_.execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = ? WHERE CusCode = ?"),
                                      {operator_, code})
                      : conn_.execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = ? WHERE CusCode = ? "
                                                     "AND (PersonCode IS NULL OR PersonCode = ?)"),
                                      {operator_, code, operator_});
        t.commit();
    } catch (const DbError &e) {
        // A lost connection or a busy database says nothing about the operator, so here the
        // exception itself goes into the message; other database errors are told as
        // NotSalesperson.
        if (e.kind() == DbError::ConnectionLost || e.kind() == DbError::Busy)
            return failed(e, T::NotSalesperson);
        return {PlatformOutcome::Failed, T::NotSalesperson};
    }
    if (changed == 1)
        return done();
    return salespersonOf(conn_, code) ? refused(T::HasSalesperson) : gone(T::CustomerGone);
}

PlatformOutcome deleteCustomerContact(Connection &conn, const QString &customerCode, long long contactId)
{
    // Id 0 means no contact: refused with an empty message and without running a statement.
    if (contactId == 0)
        return refused({});
    long long deleted = 0;
    try {
        Transaction t(conn);
        // mokuai and the customer code repeat the filter of contacts, so an id that belongs to
        // another owner deletes nothing.
        deleted = conn.execute(QStringLiteral("DELETE FROM Gy_linkman WHERE ID = ? AND mokuai = 1 AND linkmanCode = ?"),
                               {contactId, customerCode.trimmed()});
        t.commit();
    } catch (const std::exception &e) {
        return failed(e, T::ContactDeleteFailed);
    }
    return deleted == 1 ? done(T::ContactDeleted) : gone(T::ContactGone);
}

std::optional<QString> EventsPaneRules::newRefusal(const QString &customerCode)
{
    if (customerCode.trimmed().isEmpty())
        return T::ChooseCustomer;
    return std::nullopt;
}

// The manager rule comes before the choice of an event, so an operator without that standing is
// told NotManager even with nothing chosen.
std::optional<QString> EventsPaneRules::changeRefusal(Connection &conn, const QString &operatorCode, long long eventId)
{
    if (!isManagement(conn, operatorCode))
        return T::NotManager;
    return viewRefusal(eventId);
}

std::optional<QString> EventsPaneRules::viewRefusal(long long eventId)
{
    if (eventId == 0)
        return T::ChooseEvent;
    return std::nullopt;
}

PlatformOutcome EventsPaneRules::remove(Connection &conn, const QString &customerCode, long long eventId)
{
    if (eventId == 0)
        return refused(T::ChooseEvent);
    long long deleted = 0;
    try {
        Transaction t(conn);
        deleted = conn.execute(QStringLiteral("DELETE FROM Xs_Sjgz WHERE CusCode = ? AND ShiJianId = ?"),
                               {customerCode.trimmed(), eventId});
        t.commit();
    } catch (const std::exception &e) {
        return failed(e, T::EventDeleteFailed);
    }
    // No matching row is told with the same text as a change to a vanished event.
    return deleted == 1 ? done() : gone(CustomerEventText::Vanished);
}

PlatformOutcome PlatformQuotations::mayOpen(Connection &conn, long long quotationId)
{
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM XS_QuotationMain WHERE QuotationMainId = ?"), {quotationId})
             .isValid())
        return gone(T::QuotationGone);
    return done();
}

// Tests the operator's customer range first and the audit second, so an audited quotation outside
// the range is refused for the range. A vanished quotation passes here; remove is the one that
// reports it as gone.
PlatformOutcome PlatformQuotations::mayDelete(Connection &conn, long long quotationId, const QString &operatorCode)
{
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), answerRangeOf(conn, operatorCode));
    // The range flag stands in the select list, ahead of the WHERE, so its arguments must precede
    // the quotation id.
    const RecordSet rs = conn.query(QStringLiteral("SELECT Checker, %1 AS InRange FROM XS_QuotationMain "
                                                   "WHERE QuotationMainId = ?")
                                        .arg(range.sql),
                                    range.args + QVariantList{quotationId});
    if (!rs.eof() && rs.toInt(u"InRange") == 0)
        return refused(kCustomerOutOfRangeMessage);
    if (!rs.eof() && !rs.trimmed(u"Checker").isEmpty())
        return refused(T::QuotationAudited);
    return done();
}

// Does not rely on an earlier mayDelete: the range is read again and handed to the delete. Its
// refusals are told apart by their message, so the constants compared here must be the ones
// deleteUnauditedQuotation returns.
PlatformOutcome PlatformQuotations::remove(Connection &conn, long long quotationId, const QString &operatorCode)
{
    try {
        const BillOutcome o = deleteUnauditedQuotation(conn, quotationId, answerRangeOf(conn, operatorCode));
        if (o)
            return done();
        if (o.message == kQuotationVanishedMessage)
            return gone({});
        if (o.message == kQuotationAuditedEditMessage)
            return refused(T::QuotationAudited);
        return refused(o.message);
    } catch (const std::exception &e) {
        return failed(e, T::QuotationDeleteFailed);
    }
}

// Hands back the line's customer and goods and sets the mark of the operator's department on the
// quotation's lines with these goods. marked counts the rows newly set: the same WareCode on two
// unmarked lines gives 2, choosing it again gives 0.
QuotationLineChoice chooseQuotationLine(Connection &conn, const PaneRow &line, const QString &operatorDeptCode)
{
    QuotationLineChoice choice{line.customerCode.trimmed(), line.materialCode.trimmed(), line.materialName.trimmed(), 0};
    // Without a quotation id or goods code there is nothing to mark; the choice is still returned,
    // with marked at 0.
    if (line.id == 0 || choice.materialCode.isEmpty())
        return choice;
    // The column comes from this fixed pair only.
    const QString marker = operatorDeptCode.trimmed() == kSalesDeptCode ? QStringLiteral("xs_ck") : QStringLiteral("cg_ck");
    choice.marked = int(inTransaction(conn, [&] {
        // Column names cannot be bound, so arg puts the marker into each %1, while the id and the
        // goods code stay bound arguments.
        return conn.execute(QStringLiteral("UPDATE XS_QuotationSub SET %1 = 1 WHERE QuotationMainId = ? "
                                           "AND WareCode = ? AND (%1 IS NULL OR %1 = 0)")
                                .arg(marker),
                            {line.id, choice.materialCode});
    }));
    return choice;
}

} // namespace ly
