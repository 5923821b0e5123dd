/*
 * Builds a one-parameter SQL condition in which COALESCE turns a missing row or NULL value into
 * '', which tests false.
 */
#include "core/OptionTests.h"

#include "db/Dialect.h"

namespace ly {

QueryCondition clrkdKfscOptionAnyTest()
{
    return {QStringLiteral("COALESCE((SELECT TRIM(ly_o.ItemValue) FROM Gy_AccInformation ly_o WHERE ly_o.ItemCode = ? "
                           "ORDER BY ly_o.SystemCode") +
                Dialect::limit(1) + QStringLiteral("), '') = '1'"),
            {kClrkdKfsc}};
}

} // namespace ly
