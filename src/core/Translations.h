#pragma once

class QTranslator;

namespace ly {

// Loads Qt's own Chinese texts (qtbase_zh_CN.qm of the Qt installation), so
// that the standard buttons and dialogs of message boxes, file and print
// dialogs read "确定", "取消", ... Buttons the program captions itself keep
// their captions. Returns the installed translator (owned by the
// application), or nullptr when the translations are not installed.
QTranslator *installQtTranslations();

} // namespace ly
