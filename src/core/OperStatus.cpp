/*
 * Keeps one status text for the process and signals each request, even a repeated text.
 */
#include "core/OperStatus.h"

namespace ly {

OperStatus &OperStatus::instance()
{
    static OperStatus status;
    return status;
}

QString operStatusText(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("就绪") : text;
}

void SetOperStatus(const QString &text)
{
    OperStatus &status = OperStatus::instance();
    status.text_ = operStatusText(text);
    // Stored before the signal, so a directly connected slot reading text() gets the new value.
    emit status.changed(status.text_);
}

} // namespace ly
