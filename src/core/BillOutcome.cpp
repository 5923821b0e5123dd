/*
 * Turns a caught exception into the BillOutcome the window shows. Saves go through saveFailure,
 * which looks for a value out of range first and leaves the rest to documentFailureOutcome;
 * storeFailure sorts the database errors itself, with the texts its caller passes. These mappings
 * read the exception and change nothing.
 */
#include "core/BillOutcome.h"

#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/Numbering.h"
#include "db/DbError.h"

#include <stdexcept>

namespace ly {

BillOutcome lineOutOfRangeRefusal(int line)
{
    return BillOutcome::refused(QStringLiteral("单据中第  %1 条分录录入数据超出允许范围!").arg(line)).atCell(line);
}

std::optional<BillOutcome> outOfRangeRefusal(const std::exception &e, int line)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    // Null for an exception that is not a DbError, so those leave here as well and the caller maps
    // them.
    if (!db || db->kind() != DbError::OutOfRange)
        return std::nullopt;
    if (line > 0)
        return lineOutOfRangeRefusal(line);
    return BillOutcome::refused(QStringLiteral("单据表头录入数据超出允许范围!"));
}

BillOutcome saveFailure(const std::exception &e, int line, const QString &fallback)
{
    if (std::optional<BillOutcome> o = outOfRangeRefusal(e, line))
        return *o;
    return documentFailureOutcome(e, fallback);
}

BillOutcome documentFailureOutcome(const std::exception &e, const QString &fallback)
{
    BillOutcome o = BillOutcome::refused(documentFailureMessage(e, fallback));
    // Failed marks just the failures told by the fallback; the rest keep the default kind Rule.
    if (!failureHasOwnWords(&e))
        o.as(BillOutcome::Refusal::Failed);
    return o;
}

BillOutcome storeFailure(const std::exception &e, const QString &fallback, const StoreFailureTexts &texts, int icon)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        switch (db->kind()) {
        case DbError::Busy: return BillOutcome::refused(texts.busy);
        case DbError::Conflict: return BillOutcome::told(texts.changed);
        case DbError::ConnectionLost: return BillOutcome::refused(connectionFailureMessage(*db, texts.connectionLost));
        case DbError::OutOfRange: return BillOutcome::refused(outOfRangeMessage());
        // The remaining kinds leave the switch and end, like a foreign exception, in the fallback
        // below.
        default: break;
        }
    } else if (const auto *n = dynamic_cast<const NumberingError *>(&e)) {
        return BillOutcome::refused(n->message());
    }
    return BillOutcome::refused(fallback, icon).as(BillOutcome::Refusal::Failed);
}

void requireDemoOutcome(const char *demo, const BillOutcome &o)
{
    if (!o)
        throw std::runtime_error((QString::fromLatin1(demo) + QStringLiteral(": ") + o.message).toStdString());
}

} // namespace ly
