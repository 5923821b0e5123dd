#pragma once
#include "db/Decimal.h"

#include <QDate>
#include <QString>

namespace ly {

class Connection;

// Helpers the customer and supplier files share.

// The number a typed text begins with ("12abc" is 12, "abc" and "" are 0,
// "-3.5x" is -3.5), as the files store credit limits and balances.
Decimal leadingDecimal(const QString &text);

// A typed date as the files store it: the date when the trimmed text reads
// as one (yyyy-mm-dd, yyyy/m/d, yyyy.m.d), else an invalid date.
QDate typedDate(const QString &text);

// "yyyy-MM-dd", or empty for an invalid date.
QString dateText(const QDate &date);

// Who is at the workstation, as the customer and supplier files ask: a
// management operator (Gy_Czygl.Explain, trimmed, "管理层"), another one, or
// a code without an operator row.
enum class OperatorStanding { Management, Other, NoRow };
OperatorStanding operatorStanding(Connection &conn, const QString &operatorCode);

// Messages both files share.
namespace BaseText {
inline const QString Saved = QStringLiteral("保存完毕!");
inline const QString SaveFailed = QStringLiteral("存盘过程中出现错误,程序自动恢复保存前状态!");
inline const QString RowGone = QStringLiteral("该记录已经被其他人删除,请刷新当前数据!");
inline const QString ConfirmDelete = QStringLiteral("请确认是否删除当前记录?");
} // namespace BaseText

} // namespace ly
