#pragma once
#include <QString>
#include <functional>

namespace ly {

// Writes a file through a temporary file in the same folder that replaces the
// target only when `write` succeeded: a failure leaves no half-written or
// empty file behind, and the file that was there before stays as it was.
// `write` gets the temporary file's path and returns false (setting the error
// text) when it failed. Returns false with the reason in `error` on failure.
bool writeFileReplacing(const QString &path, const std::function<bool(const QString &tempPath, QString &error)> &write,
                        QString *error = nullptr);

} // namespace ly
