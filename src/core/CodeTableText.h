#pragma once
#include <QString>

namespace ly {

// The messages every copy of the code table window shares, and the record
// windows and stores of their own design with them.
namespace CodeTableText {
inline const QString ConfirmDelete = QStringLiteral("请确认是否删除当前记录?");
inline const QString Saved = QStringLiteral("保存完毕!");
inline const QString SaveFailed = QStringLiteral("存盘过程中出现错误,程序自动恢复保存前状态!");
inline const QString RowGone = QStringLiteral("该记录已经被其他人删除,请刷新当前数据!");
inline const QString InUseTestFailed = QStringLiteral("出现未知情况,请重新进入系统再试!");
} // namespace CodeTableText

} // namespace ly
