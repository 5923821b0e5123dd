// temporary until the lookup window is built
#include "common/CodeLookup.h"
#include "common/Calendar.h"
#include "common/Session.h"
namespace ly {
LookupResult OpenFieldLookup(LookupKind kind, const QString &, const QString &initialText, const StoredQuery &)
{
    // The calendar is the one kind answered here; any other falls through to a default-constructed
    // result.
    if (kind == LookupKind::Calendar)
        return {pickDate(initialText, Session::current().ctx.Dat_BusinessDate), QString()};
    return {};
}
}
