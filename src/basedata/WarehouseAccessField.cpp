#include "basedata/WarehouseAccessField.h"

#include "basedata/WarehouseAccess.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/EntryField.h"

namespace ly {

namespace {

// A warehouse he may not use is told as one that does not exist, as his
// lookups do not show it either.
bool refuse(EntryField &field)
{
    ShowMsg(field.fieldLayout().errorMessage, MsgOk, IconStop);
    field.setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace

void limitToOperatorWarehouses(EntryField &field)
{
    FieldLayout row = field.fieldLayout();
    if (row.check != ContentCheck::Exists)
        return;
    row.check = ContentCheck::WindowAction;
    field.applyFieldLayout(row);
    field.setOwnCheck([](EntryField &f) { return takeOperatorWarehouse(f); });
}

bool takeOperatorWarehouse(EntryField &field)
{
    Session &session = Session::current();
    // The warehouse picked or loaded by its code (a code wins there over a
    // name), one typed by its code or its name.
    const std::optional<WarehouseRef> permitted = WarehouseAccess(session.DataConnect())
                                                      .operatorWarehouse(session.ctx.Str_OperatorCode,
                                                                         field.keptCode().value_or(field.text()));
    if (!permitted)
        return refuse(field);
    if (field.fieldLayout().shows == FieldShows::Name)
        field.setValue(permitted->name, permitted->code);
    else
        field.setValue(permitted->code, permitted->name);
    return true;
}

bool keepsOperatorWarehouse(EntryField &field, const QString &whCode)
{
    if (whCode.trimmed().isEmpty())
        return true;
    Session &session = Session::current();
    if (WarehouseAccess(session.DataConnect()).mayUse(session.ctx.Str_OperatorCode, whCode))
        return true;
    return refuse(field);
}

} // namespace ly
