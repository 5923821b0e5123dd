#pragma once

class QTranslator;

namespace ly {

// Loads Qt's own Chinese texts (qtbase_zh_CN.qm of the Qt installation), so
// that the standard buttons and dialogs of message boxes, file and print
// dialogs read "确定", "取消", ... Buttons the program captions itself keep
// their captions. Returns the installed translator (owned by the
// application), or nullptr when the translations are not installed.
QTranslator *installQtTranslations();

// The program's locale is Chinese (China) whatever the desktop's: dates in
// calendars and date fields, month and day names, the texts Qt takes from the
// locale. Numbers keep the point as decimal separator.
void installChineseLocale();

} // namespace ly
