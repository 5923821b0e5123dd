/*
 * Gives access to the order's header fields by index and to its line cells by column code, through
 * two tables of member pointers. Reading, writing and the list of column codes all go through
 * these tables, so a changed entry changes all of them at once. The remaining functions turn
 * stored numbers and dates into the text the operator sees, decide whose customers an operator is
 * kept to, and build the working context from the session.
 */
#include "sales/orders/SalesOrder.h"

#include "basedata/BaseRecords.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <array>

namespace ly {

namespace {

struct FieldMap {
    QString SalesOrderHeader::*text;
    QString SalesOrderHeader::*value; // nullptr: no hidden value
};

const std::array<FieldMap, SalesOrderFieldCount> &fieldMap()
{
    using H = SalesOrderHeader;
    // The position in this list is the field index, so the entries must follow SalesOrderField:
    // index 4 gives CusName as text and CusCode as hidden value. A list that is too short still
    // compiles and leaves null member pointers at its end, so a new field needs its enum value and
    // its entry here together.
    static const std::array<FieldMap, SalesOrderFieldCount> map{{
        {&H::OrderCode, nullptr},
        {&H::OrderDate, nullptr},
        {&H::QuotationCode, &H::QuotationMainId},
        {&H::ContractCode, &H::ContractMainId},
        {&H::CusName, &H::CusCode},
        {&H::SellTypeName, &H::SellTypeCode},
        {&H::DeptName, &H::DeptCode},
        {&H::PersonName, &H::PersonCode},
        {&H::ForeignCurrName, &H::ForeignCurrCode},
        {&H::ExchRate, &H::ConVertFlag},
        {&H::BuyerSigner, nullptr},
        {&H::SellerSigner, nullptr},
        {&H::SignAddress, nullptr},
        {&H::ConsignAddress, nullptr},
        {&H::PayName, &H::PayCode},
        {&H::TransferWayName, &H::TransferWayCode},
        {&H::Ernest, nullptr},
        {&H::Remark, nullptr},
        {&H::Maker, nullptr},
        {&H::Checker, nullptr},
        {&H::Closer, nullptr},
        {&H::Caigou, nullptr},
        {&H::BillTo, nullptr},
        {&H::ShipTo, nullptr},
        {&H::MarginUsd, nullptr},
        {&H::MarginRmb, nullptr},
        {&H::LinkmanName, nullptr},
        {&H::Kehudd, nullptr},
        {&H::ShouKuanName, &H::ShouKuanCode},
        {&H::LinkmanName1, nullptr},
    }};
    return map;
}

struct ColumnMap {
    const char16_t *code;
    QString SalesOrderLine::*cell;
};

const std::array<ColumnMap, 27> &columnMap()
{
    using L = SalesOrderLine;
    // Cells are found by code, so the position matters only to salesOrderColumnCodes, which hands
    // the codes out in this order; 027 therefore comes between 023 and 024.
    static const std::array<ColumnMap, 27> map{{
        {u"001", &L::WareCode},      {u"002", &L::MName},         {u"003", &L::Model},
        {u"004", &L::SaleUnitName},  {u"005", &L::Quantity},      {u"006", &L::TaxUnitPrice},
        {u"007", &L::TaxMoney},      {u"008", &L::TaxRate},       {u"009", &L::WholeMoney},
        {u"010", &L::UnitPrice},     {u"011", &L::OrderMoney},    {u"012", &L::PrepareDate},
        {u"013", &L::Remark},        {u"014", &L::Batch},         {u"015", &L::Fengzhuang},
        {u"016", &L::Pinpai},        {u"017", &L::Baozhuang},     {u"018", &L::Cgdj},
        {u"019", &L::Cgje},          {u"020", &L::Gongyingshang}, {u"021", &L::Miaoshu},
        {u"022", &L::RoHS},          {u"023", &L::Jiaohuotiaojian}, {u"027", &L::CusPN},
        {u"024", &L::G_chrq},        {u"025", &L::G_chfs},        {u"026", &L::G_beizhu},
    }};
    return map;
}

} // namespace

QString SalesOrderHeader::fieldText(int index) const
{
    if (index < 0 || index >= SalesOrderFieldCount)
        return {};
    return this->*fieldMap()[size_t(index)].text;
}

QString SalesOrderHeader::fieldValue(int index) const
{
    if (index < 0 || index >= SalesOrderFieldCount || !fieldMap()[size_t(index)].value)
        return {};
    return this->*fieldMap()[size_t(index)].value;
}

void SalesOrderHeader::setField(int index, const QString &text, const QString &value)
{
    if (index < 0 || index >= SalesOrderFieldCount)
        return;
    const FieldMap &f = fieldMap()[size_t(index)];
    this->*f.text = text;
    // A value given for a field without a hidden member is dropped. For a field that has one,
    // leaving the argument out empties it, because the default is an empty string.
    if (f.value)
        this->*f.value = value;
}

const QStringList &salesOrderColumnCodes()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const ColumnMap &c : columnMap())
            out.append(QString::fromUtf16(c.code));
        return out;
    }();
    return codes;
}

QString SalesOrderLine::cell(QStringView code) const
{
    for (const ColumnMap &c : columnMap())
        if (code == QStringView(c.code))
            return this->*c.cell;
    return {};
}

bool SalesOrderLine::setCell(QStringView code, const QString &text)
{
    for (const ColumnMap &c : columnMap()) {
        if (code == QStringView(c.code)) {
            this->*c.cell = text;
            return true;
        }
    }
    return false;
}

QString storedNumberText(const RecordSet &rs, QStringView column)
{
    // NULL is tested first so that an unset number shows as empty while a stored zero still shows
    // as a number.
    return rs.isNull(column) ? QString() : rs.dec(column).toString();
}

QString storedDateText(const RecordSet &rs, QStringView column)
{
    const QDate d = rs.date(column);
    return d.isValid() && d.year() != 1900 ? d.toString(u"yyyy-MM-dd") : QString();
}

std::optional<QString> answerRangeOf(Connection &conn, const QString &operatorCode)
{
    return answerRangeOfDept(operatorCode, readOperatorDept(conn, operatorCode));
}

std::optional<QString> answerRangeOfDept(const QString &operatorCode, int operatorDept)
{
    // The same choice as SalesOrderContext::answerRange makes. The two must stay alike, or a list
    // and a window would judge the same order differently.
    if (operatorDept == kBuyerDept)
        return std::nullopt;
    return operatorCode;
}

SalesOrderContext SalesOrderContext::fromSession(Connection &conn, int operatorDept)
{
    SalesOrderContext c{DocumentContext::fromSession()};
    c.operatorDept = operatorDept;
    // The standing is looked up by the operator's code, so the session's part has to be filled in
    // before this.
    c.standing = operatorStanding(conn, c.operatorCode);
    c.management = c.standing == OperatorStanding::Management;
    return c;
}

} // namespace ly
