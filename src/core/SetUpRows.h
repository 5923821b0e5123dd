#pragma once
#include <QString>
#include <stdexcept>

namespace ly {

// A row a window's set-up needs is not on file: its design (xt_BillDesign),
// the rows of a grid layout (Xt_Grid) or of a field group (Xt_text_input) it
// is built from. Met while the set-up is read, the window is left blank and
// the operator is told kWindowSetUpIncomplete; `what()` names the table and
// the code, for the log.
class SetUpRowMissing : public std::runtime_error {
public:
    explicit SetUpRowMissing(const QString &what);
};

// Throws SetUpRowMissing naming `table` and `code` unless `present`.
void requireSetUpRows(bool present, const QString &table, const QString &code);

// What the operator reads when a row of a window's set-up is missing: the
// window cannot be set up until the installation's rows are put back.
inline const QString kWindowSetUpIncomplete = QStringLiteral("窗口设置不完整,请与管理员联系!");

} // namespace ly
