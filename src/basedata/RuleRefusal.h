#pragma once
#include <QString>
#include <stdexcept>

namespace ly {

// A business rule refused a write; the message is the one the window shows
// (OK, stop icon). Thrown from inside the writing transaction, which rolls
// back as it unwinds.
class RuleRefusal : public std::runtime_error {
public:
    explicit RuleRefusal(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace ly
