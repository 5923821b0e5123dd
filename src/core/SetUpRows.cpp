#include "core/SetUpRows.h"

namespace ly {

SetUpRowMissing::SetUpRowMissing(const QString &what) : std::runtime_error(what.toStdString()) {}

void requireSetUpRows(bool present, const QString &table, const QString &code)
{
    if (!present)
        throw SetUpRowMissing(QStringLiteral("no rows of ") + table + QStringLiteral(" for '") + code + u'\'');
}

} // namespace ly
