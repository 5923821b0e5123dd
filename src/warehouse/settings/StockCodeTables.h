#pragma once
#include "core/CodeLookup.h"
#include "core/Session.h"
#include "templates/CodeTableWindow.h"
#include "widgets/EntryField.h"

namespace ly {

// The stock settings' code tables say "该<entity>" of a row in use and,
// whatever the entity, "该编码" of a delete that failed.
inline CodeTableMessages stockCodeMessages(const QString &entityWord)
{
    CodeTableMessages m = CodeTableMessages::forEntity(entityWord, QStringLiteral("该"));
    m.deleteFailed = QStringLiteral("出现未知情况,该编码不能被删除!");
    return m;
}

// Opens a field's lookup; a list (not a calendar) is narrowed to the rows of
// the warehouse `warehouseCode` by the lookup's help filter. A field without
// a lookup does nothing.
inline void openWarehouseLookup(EntryField *f, const QString &warehouseCode)
{
    if (!f || !f->fieldLayout().hasLookup)
        return;
    FieldLookupOptions options;
    if (f->fieldLayout().lookupKind != LookupKind::Calendar)
        options.oneUseQuery = GetHelpFilter(Session::current().DataConnect(), f->fieldLayout().helpCode,
                                            QStringLiteral("whcode"), warehouseCode);
    f->openLookup(options);
}

} // namespace ly
