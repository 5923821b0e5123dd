/*
 * Extends the code table window with two rates, a decimal count and a conversion method. Code and
 * name are bound to their columns in description(); the other values pass through showOwnValues
 * into the panel and through addOwnValues back out, with checkOwnRules limiting the decimals and
 * insertRecord adding the row number. mayEdit and mayDelete refuse the standard currency after
 * asking the database.
 */
#include "basedata/Gy_ForeignCurrency.h"

#include "basedata/TextValue.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/TypedField.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace ly {

namespace {
const QString kRate = QStringLiteral("AccRate");
const QString kAdjust = QStringLiteral("AdjustRate");
const QString kDecimals = QStringLiteral("IDec");
const QString kConvert = QStringLiteral("ConvertFlag");
constexpr int kMaxDecimals = 6;

// A number of the list: blank when it is 0 or holds nothing.
QString listNumber(const RecordSet &rec, QStringView column)
{
    // Tested first so that a null never goes through the number conversion; here null and 0 both
    // end up blank, whereas panelNumber keeps them apart.
    if (rec.isNull(column))
        return {};
    const Decimal v = rec.dec(column);
    return v.isZero() ? QString() : v.toString();
}

// A number of the panel: "0" for 0, empty for nothing.
QString panelNumber(const RecordSet &rec, QStringView column)
{
    return rec.isNull(column) ? QString() : rec.dec(column).toString();
}
} // namespace

CodeTableDescription Gy_ForeignCurrency::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_ForeignCurrency");
    d.caption = QStringLiteral("币种设置");
    d.reportTitle = QStringLiteral("币 种 设 置");
    d.table = QStringLiteral("Gy_ForeignCurrency");
    d.codeColumn = QStringLiteral("ForeignCurrCode");
    d.nameColumn = QStringLiteral("ForeignCurrName");
    d.entityWord = QStringLiteral("币种");
    // The numbers are shown and written by the window itself (showOwnValues, addOwnValues).
    d.fields = {{0, QStringLiteral("币种编码:"), d.codeColumn},
                {1, QStringLiteral("币种名称:"), d.nameColumn},
                {2, QStringLiteral("记帐汇率:")},
                {3, QStringLiteral("调整汇率:")},
                {4, QStringLiteral("小数位数:")}};
    d.columns = {{QStringLiteral("001"), d.codeColumn}, {QStringLiteral("002"), d.nameColumn}};
    return d;
}

Gy_ForeignCurrency::Gy_ForeignCurrency(QWidget *parent) : CodeTableWindow(description(), parent)
{
    ComboZsfs = new QComboBox;
    ComboZsfs->setObjectName(QStringLiteral("ComboZsfs"));
    // The entry's index is the very value stored in ConvertFlag, so the order is fixed: 0
    // multiplies by the rate, 1 divides by it.
    ComboZsfs->addItems({QStringLiteral("0-外币*汇率=本位币"), QStringLiteral("1-外币/汇率=本位币")});
    ComboZsfs->setCurrentIndex(-1); // no entry until a row is shown or one is chosen
    addOwnRow(new QLabel(QStringLiteral("折算方式:")), ComboZsfs);
}

QString Gy_ForeignCurrency::conversionText(const RecordSet &rec)
{
    return !rec.isNull(kConvert) && rec.toInt(kConvert) == 0 ? QStringLiteral("0-原币*汇率=本位币")
                                                              : QStringLiteral("1-原币/汇率=本位币");
}

void Gy_ForeignCurrency::FillGridRows(const RecordSet &rec, int row)
{
    // The base class fills the columns named in description(), "001" and "002"; the rest are set
    // here.
    CodeTableWindow::FillGridRows(rec, row);
    setCell(row, QStringLiteral("003"), conversionText(rec));
    setCell(row, QStringLiteral("004"), listNumber(rec, kRate));
    setCell(row, QStringLiteral("005"), listNumber(rec, kAdjust));
    setCell(row, QStringLiteral("006"), listNumber(rec, kDecimals));
    setCell(row, QStringLiteral("007"), rec.trimmed(u"StandardFlag"));
}

void Gy_ForeignCurrency::LayoutHeaderFields()
{
    // The base class goes first, since the loop below reads each field's layout and replaces its
    // input type.
    CodeTableWindow::LayoutHeaderFields();
    // Quantity-typed fields of this window (the rates) take four decimals,
    // whatever the account set's quantity decimals are, and no more integer
    // digits than the rate columns hold.
    const ColumnDef *rate = Catalog::accountSet().table(CodeTableWindow::description().table)->column(kRate);
    // The smaller limit wins. With 12 integer digits for quantities and a rate column of precision
    // 18 and scale 8, min(12, 10) allows 10, so an entry cannot outgrow the column.
    const int integerDigits = std::min(numberPrecisions().quantity.integerDigits(), rate->precision - rate->scale);
    for (EntryField *f : std::as_const(LrText)) {
        if (!f)
            continue;
        // Signed stays signed and unsigned stays unsigned; fields of other types keep the input
        // type they have.
        const int type = f->fieldLayout().dataType;
        if (type == TypeSignedQuantity)
            attachDataType(f, TypeSignedDecimal, integerDigits, 4);
        else if (type == TypeUnsignedQuantity)
            attachDataType(f, TypeUnsignedDecimal, integerDigits, 4);
    }
}

void Gy_ForeignCurrency::showOwnValues(const RecordSet &row)
{
    setFieldValue(2, panelNumber(row, kRate));
    setFieldValue(3, panelNumber(row, kAdjust));
    setFieldValue(4, panelNumber(row, kDecimals));
    ComboZsfs->setCurrentIndex(!row.isNull(kConvert) && row.toInt(kConvert) != 0 ? 1 : 0);
}

bool Gy_ForeignCurrency::checkOwnRules()
{
    // 6 passes, 7 is refused and the focus goes back to the field. The message spells the limit
    // out, so a change of kMaxDecimals needs a change of the text.
    if (textValue(LrText[4]->text()) > Decimal(kMaxDecimals)) {
        ShowMsg(QStringLiteral("小数位数最大值为6"), MsgOk, IconStop);
        focusField(4);
        return false;
    }
    return true;
}

void Gy_ForeignCurrency::addOwnValues(QVariantMap &values, bool)
{
    // The keys are column names, and insertRecord fetches the values by the same constants.
    values.insert(kRate, QVariant::fromValue(textValue(LrText[2]->text())));
    values.insert(kAdjust, QVariant::fromValue(textValue(LrText[3]->text())));
    values.insert(kDecimals, textIntValue(LrText[4]->text()));
    // No choice made yet: the first method, which the list then shows.
    if (ComboZsfs->currentIndex() < 0)
        ComboZsfs->setCurrentIndex(0);
    // Read after the default above, so a currency saved without a choice stores 0 and never -1.
    values.insert(kConvert, ComboZsfs->currentIndex());
}

// MAX without GROUP BY gives one row even on an empty table, so the first currency gets
// COALESCE(NULL, 0) + 1 = 1, and after a highest i_id of 7 the next gets 8. The values are bound
// by position: ConvertFlag comes before IDec, in the column list as in the argument list.
void Gy_ForeignCurrency::insertRecord(Connection &conn, const QVariantMap &values)
{
    // The row number follows the highest one, in the same statement.
    conn.execute(QStringLiteral("INSERT INTO Gy_ForeignCurrency (ForeignCurrCode, ForeignCurrName, AccRate, AdjustRate, "
                                "ConvertFlag, IDec, i_id) SELECT ?, ?, ?, ?, ?, ?, COALESCE(MAX(i_id), 0) + 1 "
                                "FROM Gy_ForeignCurrency"),
                 {values.value(desc_.codeColumn), values.value(desc_.nameColumn), values.value(kRate),
                  values.value(kAdjust), values.value(kConvert), values.value(kDecimals)});
}

bool Gy_ForeignCurrency::currentIsStandard()
{
    // Asks the table at each call instead of trusting column "007" of the grid, which may be
    // older. A valid result means a row matched; no row gives an invalid one.
    return Session::current()
        .DataConnect()
        .scalar(QStringLiteral("SELECT 1 FROM Gy_ForeignCurrency WHERE StandardFlag = 1 AND ForeignCurrCode = ?"),
                {currentCode()})
        .isValid();
}

bool Gy_ForeignCurrency::mayEdit()
{
    // The message is shown here, so false needs no further explanation to the operator.
    if (!currentIsStandard())
        return true;
    ShowMsg(QStringLiteral("此币种是本位币，不能修改!"), MsgOk, IconInformation);
    return false;
}

bool Gy_ForeignCurrency::mayDelete()
{
    // Same test as in mayEdit, made afresh, since deleting does not pass through mayEdit here.
    if (!currentIsStandard())
        return true;
    ShowMsg(QStringLiteral("此币种是本位币，不能删除!"), MsgOk, IconStop);
    return false;
}

} // namespace ly
