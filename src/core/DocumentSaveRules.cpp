#include "core/DocumentSaveRules.h"

#include "core/FieldChecks.h"

#include <algorithm>

namespace ly {

BillOutcome checkRequiredHeaderFields(const QVector<HeaderFieldRule> &rules,
                                      const std::function<QString(int)> &fieldText)
{
    QVector<HeaderFieldRule> ordered = rules;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HeaderFieldRule &a, const HeaderFieldRule &b) { return a.index < b.index; });
    for (const HeaderFieldRule &r : ordered) {
        const QString text = fieldText(r.index).trimmed();
        if (r.notAllowEmpty == 1 && text.isEmpty())
            return BillOutcome::refused(r.name + QStringLiteral("不能为空!")).atField(r.index);
        if (r.notAllowEmpty == 2 && leadingDecimal(text).isZero())
            return BillOutcome::refused(r.name + QStringLiteral("不能为零!")).atField(r.index);
    }
    return BillOutcome::done();
}

} // namespace ly
