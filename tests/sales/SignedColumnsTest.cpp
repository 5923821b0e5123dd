#include "support/DbTest.h"

#include "core/InputFilters.h"
#include "db/RecordSet.h"

using namespace ly;

namespace {

// What typing `keys` one by one leaves in a cell editor of `dataType`: each
// key through the type's key filter at the caret, then the text cleaned as
// a change cleans it.
QString typedThrough(int dataType, const QString &keys)
{
    QString text;
    for (const QChar ch : keys) {
        KeyCode key = ch.unicode();
        FilterKeyByType({text, int(text.size())}, dataType, key);
        if (key == 0)
            continue;
        text += QChar(char16_t(key));
        if (const std::optional<QString> cleaned = cleanedTextByType(text, dataType))
            text = *cleaned;
    }
    return text;
}

QStringList keysFrom(int first, int last, int step = 1)
{
    QStringList out;
    for (int k = first; k <= last; k += step)
        out << QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    return out;
}

} // namespace

class DbSignedColumns : public DbTest {
protected:
    int dataType(const QString &grid, const QString &key)
    {
        const RecordSet rs = conn().query(
            QStringLiteral("SELECT Text_Data_Type FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = ?"), {grid, key});
        EXPECT_EQ(rs.recordCount(), 1) << grid.toStdString() << " " << key.toStdString();
        return rs.recordCount() > 0 ? int(rs.toInt64(0, 0)) : -1;
    }
};

// Every installed sales grid column whose rules check a minus sign (with
// their message for a negative value) or take a negative value lets a typed
// "-5" through to its check; the unsigned columns beside them still drop the
// minus as it is typed.
TEST_F(DbSignedColumns, ATypedMinusReachesTheColumnsThatCheckOrTakeASign)
{
    struct Columns {
        const char *grid;
        QStringList keys;
        const char *why; // the check the minus has to reach, or the negative value the column takes
    };
    const Columns signedColumns[] = {
        {"XS_P_DeptPlan", keysFrom(3, 28), "金额不能为负!"},
        {"Xs_P_CustomerPlan", keysFrom(5, 30), "amounts and quotas of a signed amount type"},
        {"Xs_P_WarePlan", keysFrom(8, 32, 2), "amounts of a signed amount type"},
        {"Xs_P_PersonPlan", keysFrom(8, 32, 2), "amounts of a signed amount type"},
        {"Xs_C_ConsignBill", {"005"}, "发货数量必须大于等于0!"},
        {"Xs_C_ConsignBill", {"007"}, "实收数量必须大于等于0!"},
        {"Xs_C_ConsignBill", {"010"}, "总金额必须大于等于0!"},
        {"Xs_C_ConsignBill", {"011"}, "无税金额必须大于等于0!"},
        {"Xs_Q_QuitWare", {"006"}, "退货数量必须大于等于0!"},
        {"Xs_Q_QuitWare", {"009", "010"}, "no negative total or net amount"},
        {"Xs_I_InvoiceBill", {"007", "010"}, "no negative total or net amount"},
        {"Xs_I_RedInvoice", {"007", "010"}, "no negative total or net amount"},
        {"Xs_I_UseInvoice", {"006", "009"}, "no negative net amount or total"},
        {"Xs_I_UseRedInvoice", {"006", "009"}, "no negative net amount or total"},
        {"Xs_I_ChoiceConsign", {"010"}, "a return line's negative quantity to invoice"},
        {"Xs_O_OrderBill", {"005", "009", "011"}, "quantities and amounts of a signed type"},
        {"Xs_Q_Quotation", {"005", "009", "011"}, "quantities and amounts of a signed type"},
        {"Xs_C_Contract", {"005", "009", "011"}, "quantities and amounts of a signed type"},
    };
    for (const Columns &c : signedColumns)
        for (const QString &key : c.keys) {
            SCOPED_TRACE(std::string(c.grid) + " " + key.toStdString() + ": " + c.why);
            EXPECT_EQ(typedThrough(dataType(QString::fromLatin1(c.grid), key), QStringLiteral("-5")),
                      QStringLiteral("-5"));
        }

    const Columns unsignedColumns[] = {
        {"Xs_P_WarePlan", keysFrom(7, 31, 2), "quantities"},
        {"Xs_P_PersonPlan", keysFrom(7, 31, 2), "quantities"},
        {"XS_B_PriceList", {"008", "009"}, "quantity and price"},
        {"Xs_C_ConsignBill", {"008", "015"}, "prices"},
        {"Xs_I_InvoiceBill", {"006", "012"}, "prices"},
    };
    for (const Columns &c : unsignedColumns)
        for (const QString &key : c.keys) {
            SCOPED_TRACE(std::string(c.grid) + " " + key.toStdString() + ": " + c.why);
            EXPECT_EQ(typedThrough(dataType(QString::fromLatin1(c.grid), key), QStringLiteral("-5")),
                      QStringLiteral("5"));
        }
}
