/*
 * Describes two code tables, carriers and payment terms, to a shared window base and adds what the
 * description cannot express. Carriers gain a stop flag. Payment terms gain up to four discount
 * steps whose notation is appended to the name, and locks for a term already in use. On saving a
 * term, checkOwnRules must run first, because it builds the name that the duplicate test and the
 * written values both take. The steps kept when a row is shown let the old notation be removed
 * before the new one is added.
 */
#include "basedata/CarrierPayconWindows.h"

#include "basedata/TextValue.h"
#include "core/MessageSeam.h"
#include "db/RecordSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace ly {

// --- carriers ------------------------------------------------------------------------

CodeTableDescription Gy_TransferCompany::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_TransferCompany");
    d.caption = QStringLiteral("承运单位设置");
    d.reportTitle = QStringLiteral("承 运 单 位 设 置");
    d.table = QStringLiteral("Gy_TransferCompany");
    d.codeColumn = QStringLiteral("TranCompanyCode");
    d.nameColumn = QStringLiteral("TranCompanyName");
    d.entityWord = QStringLiteral("承运单位");
    d.messages = {QStringLiteral("承运单位编码重复!"), QStringLiteral("承运单位名称重复!"),
                  QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {CodeTableField{0, QStringLiteral("承运单位编码:"), QStringLiteral("TranCompanyCode")},
                CodeTableField{1, QStringLiteral("承运单位名称:"), QStringLiteral("TranCompanyName")},
                CodeTableField{2, QStringLiteral("地址:"), QStringLiteral("address")},
                CodeTableField{3, QStringLiteral("电话:"), QStringLiteral("phone")},
                CodeTableField{4, QStringLiteral("联系人:"), QStringLiteral("person")},
                CodeTableField{5, QStringLiteral("传真:"), QStringLiteral("model")}};
    // The stop flag appears as a grid column but has no entry among the fields; its check box is
    // handled by the three overrides below.
    d.columns = {{QStringLiteral("001"), QStringLiteral("TranCompanyCode")},
                 {QStringLiteral("002"), QStringLiteral("TranCompanyName")},
                 {QStringLiteral("003"), QStringLiteral("address")},
                 {QStringLiteral("004"), QStringLiteral("phone")},
                 {QStringLiteral("005"), QStringLiteral("person")},
                 {QStringLiteral("006"), QStringLiteral("stopflag")},
                 {QStringLiteral("007"), QStringLiteral("model")}};
    return d;
}

Gy_TransferCompany::Gy_TransferCompany(QWidget *parent) : CodeTableWindow(description(), parent)
{
    LrCheck0 = new QCheckBox(QStringLiteral("停用标志"));
    LrCheck0->setObjectName(QStringLiteral("LrCheck_0"));
    addOwnRow(nullptr, LrCheck0);
}

void Gy_TransferCompany::clearOwnControls()
{
    LrCheck0->setChecked(false);
}

void Gy_TransferCompany::showOwnValues(const RecordSet &row)
{
    // Any stored value other than 0 ticks the box, and saving then writes it back as 1.
    LrCheck0->setChecked(row.toInt(u"stopflag") != 0);
}

void Gy_TransferCompany::addOwnValues(QVariantMap &values, bool)
{
    values.insert(QStringLiteral("stopflag"), LrCheck0->isChecked() ? 1 : 0);
}

// --- payment terms --------------------------------------------------------------------

CodeTableDescription Gy_PayCon::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_PayCon");
    d.caption = QStringLiteral("付款条件设置");
    d.reportTitle = QStringLiteral("付 款 条 件 设 置");
    d.reportCode = QStringLiteral("Gy_Paycon");
    d.textGroupCode = QStringLiteral("Gy_Paycon");
    d.gridCode = QStringLiteral("Gy_Paycon");
    d.rightEdit = QStringLiteral("Gy_Paycon_Edit");
    d.table = QStringLiteral("Gy_Paycon");
    d.codeColumn = QStringLiteral("PayCode");
    d.nameColumn = QStringLiteral("PayName");
    d.entityWord = QStringLiteral("付款条件");
    // The numbers are written by addOwnValues, as values of their texts.
    d.fields = {CodeTableField{PayconField::Code, QStringLiteral("付款条件编码:"), QStringLiteral("PayCode")},
                CodeTableField{PayconField::Name, QStringLiteral("付款条件名称:"), QStringLiteral("PayName")},
                CodeTableField{PayconField::CreditDays, QStringLiteral("信用天数:"), QString(), QStringLiteral("PayCredays")}};
    // Each step adds a days field and a rate field, 8 in total beside the three above. Their
    // positions come from PayconField, which the rest of this class uses to find them again.
    for (int k = 1; k <= 4; ++k) {
        d.fields.append(CodeTableField{PayconField::days(k), QStringLiteral("优惠天数%1:").arg(k), QString(),
                                       QStringLiteral("PayFadays%1").arg(k)});
        d.fields.append(CodeTableField{PayconField::rate(k), QStringLiteral("优惠率%1:").arg(k), QString(),
                                       QStringLiteral("PayFarate%1").arg(k)});
    }
    d.columns = {{QStringLiteral("001"), QStringLiteral("PayCode")},
                 {QStringLiteral("002"), QStringLiteral("PayName")},
                 {QStringLiteral("003"), QStringLiteral("PayCredays")},
                 {QStringLiteral("004"), QStringLiteral("PayFadays1")},
                 {QStringLiteral("005"), QStringLiteral("PayFarate1")}};
    d.inUseTestOnShow = true;
    d.inUseKeepsRow = true;
    d.inUseNotice = QStringLiteral("说明：此付款条件已被使用，不能修改!");
    return d;
}

Gy_PayCon::Gy_PayCon(QWidget *parent) : CodeTableWindow(description(), parent)
{
    lblMsg = new QLabel(description().inUseNotice);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // Hidden until applyInUseLocks shows it for a term in use.
    lblMsg->setVisible(false);
    addOwnNote(lblMsg);
}

void Gy_PayCon::FillGridRows(const RecordSet &rec, int row)
{
    CodeTableWindow::FillGridRows(rec, row);
    // Replaces what the base put in the cell with the decimal's own text. Unlike the later steps,
    // a zero rate in step 1 is not blanked.
    setCell(row, QStringLiteral("005"), rec.dec(u"PayFarate1").toString());
    // Steps 2 to 4 show only when they hold a value.
    for (int k = 2; k <= 4; ++k) {
        const QString days = QStringLiteral("PayFadays%1").arg(k);
        const QString rate = QStringLiteral("PayFarate%1").arg(k);
        // The column code is computed from the step and padded to three digits: step 2 fills 006
        // and 007, step 4 fills 010 and 011.
        setCell(row, QStringLiteral("%1").arg(2 * k + 2, 3, 10, QLatin1Char('0')),
                rec.dec(days).isZero() ? QString() : rec.trimmed(days));
        setCell(row, QStringLiteral("%1").arg(2 * k + 3, 3, 10, QLatin1Char('0')),
                rec.dec(rate).isZero() ? QString() : rec.dec(rate).toString());
    }
}

void Gy_PayCon::releaseInUseLocks()
{
    for (int i = 0; i < PayconField::Count; ++i)
        if (i != PayconField::Name && field(i))
            field(i)->setEnabled(true);
    // Lifting the in-use lock must not override the other reason for a disabled save button, so
    // saveLocked is asked again.
    BcCommand->setEnabled(!saveLocked());
    lblMsg->setVisible(false);
}

void Gy_PayCon::applyInUseLocks()
{
    // A term in use is only looked at: the name stays editable, nothing saves.
    for (int i = 0; i < PayconField::Count; ++i)
        if (i != PayconField::Name && field(i))
            field(i)->setEnabled(false);
    BcCommand->setEnabled(false);
    lblMsg->setVisible(true);
}

void Gy_PayCon::clearOwnControls()
{
    // Without this, a new record would still hold the steps of the term shown before it.
    storedSteps_ = {};
}

// Keeps the row's steps as texts, because the notation at the end of the stored name was made from
// these values and not from what is typed later. Step k is kept at index k - 1.
void Gy_PayCon::showOwnValues(const RecordSet &row)
{
    // Rates show in their shortest form on both engines ("1", not
    // "1.00000000"), as they were typed and as the notation names them.
    storedSteps_.creditDays = row.trimmed(u"PayCredays");
    for (int k = 1; k <= 4; ++k) {
        storedSteps_.days[k - 1] = row.trimmed(QStringLiteral("PayFadays%1").arg(k));
        storedSteps_.rates[k - 1] = row.dec(QStringLiteral("PayFarate%1").arg(k)).toString();
        setFieldValue(PayconField::rate(k), storedSteps_.rates[k - 1]);
    }
}

void Gy_PayCon::EditRecord()
{
    CodeTableWindow::EditRecord();
    // The base call may leave the window outside the edit state, and a term in use has this field
    // disabled; in both cases the focus stays where it is.
    if (EditState == Edit && field(PayconField::CreditDays) && field(PayconField::CreditDays)->isEnabled())
        focusField(PayconField::CreditDays);
}

PayconSteps Gy_PayCon::fieldSteps() const
{
    // A field that does not exist reads as empty text.
    auto text = [this](int i) { return field(i) ? field(i)->text() : QString(); };
    PayconSteps s;
    s.creditDays = text(PayconField::CreditDays);
    for (int k = 1; k <= 4; ++k) {
        s.days[k - 1] = text(PayconField::days(k));
        s.rates[k - 1] = text(PayconField::rate(k));
    }
    return s;
}

bool Gy_PayCon::checkOwnRules()
{
    // On a failed check the message is shown, the focus goes to the offending field and
    // nameToWrite_ keeps its earlier value.
    const PayconVerdict v = checkPayconSteps(fieldSteps());
    if (!v.ok) {
        ShowMsg(v.message, MsgOk, IconStop);
        focusField(v.field);
        return false;
    }
    // The notation goes on the name once: a term saved before loses the
    // notation of its stored steps first. The field keeps what was typed.
    const QString typed = field(PayconField::Name) ? field(PayconField::Name)->text() : QString();
    // When editing, the notation to remove is that of the stored steps, since the fields may
    // already hold new ones. A new term has no earlier notation, so its name is just trimmed.
    const QString base = EditState == Edit ? nameWithoutNotation(typed, storedSteps_) : typed.trimmed();
    nameToWrite_ = base + v.notation;
    return true;
}

// The name passed in is ignored: it lacks the notation, and two terms with the same typed name but
// different steps are different names once stored.
bool Gy_PayCon::nameExists(Connection &conn, const QString &, const QString &exceptCode)
{
    return CodeTableWindow::nameExists(conn, nameToWrite_, exceptCode);
}

void Gy_PayCon::addOwnValues(QVariantMap &values, bool)
{
    auto text = [this](int i) { return field(i) ? field(i)->text() : QString(); };
    // Inserting replaces a PayName already in the map, so the name with its notation is the one
    // written.
    values.insert(QStringLiteral("PayName"), nameToWrite_);
    values.insert(QStringLiteral("PayCredays"), textIntValue(text(PayconField::CreditDays)));
    for (int k = 1; k <= 4; ++k) {
        values.insert(QStringLiteral("PayFadays%1").arg(k), textIntValue(text(PayconField::days(k))));
        // Days are written as whole numbers, rates as decimals so that fractions are kept.
        values.insert(QStringLiteral("PayFarate%1").arg(k), textValue(text(PayconField::rate(k))).toVariant());
    }
}

} // namespace ly
