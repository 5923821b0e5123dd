#include "basedata/BillNumberRules.h"

#include "basedata/TextValue.h"
#include "db/Connection.h"

namespace ly {

QString billCodeModeText(int mode)
{
    return mode == 0 ? QStringLiteral("0--单据方式") : QStringLiteral("1--单据方式+仓库方式");
}

QString serialKindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("0--长流水号");
    case 1: return QStringLiteral("1--年流水号");
    default: return QStringLiteral("2--月流水号");
    }
}

bool billNumberLengthsFit(const QString &prefix, const QString &codeLength, const QString &totalLength)
{
    return Decimal(int(prefix.trimmed().size())) + textValue(codeLength) <= textValue(totalLength);
}

bool billNumberRowEditable(const QString &idNowText)
{
    return textValue(idNowText) <= Decimal(1);
}

bool saveBillNumberSetting(Connection &conn, const BillNumberSetting &s)
{
    Transaction t(conn);
    const long long n = conn.execute(QStringLiteral("UPDATE Gy_BillNumber SET BillCodeMode = ?, Profix = ?, CodeLen = ?, "
                                                    "totallen = ?, Glida = ? WHERE BillCode = ?"),
                                     {s.mode, s.prefix.trimmed(), s.codeLength, s.totalLength, s.serialKind,
                                      s.billCode.trimmed()});
    t.commit();
    return n > 0;
}

} // namespace ly
