#pragma once
#include "core/BillOutcome.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"

#include <initializer_list>

namespace ly {

// A sales list's design under its name, which is also its grid layout's and
// page setup's code, with its caption, which is also its printed title.
ListWindowDesign salesListDesign(const QString &name, const QString &caption);

// The messages of a list of one kind of bill ("发货单", "销售合同"), worded
// as all sales lists word them.
ListMessages billListMessages(const QString &bill);

// What a list tells of its store's refusal of a delete, by the refusal's
// kind: the document gone (`vanished`, told with the information icon;
// nothing told when empty), audited (`audited`, likewise), the store's own
// failure as the list's (`deleteFailed`, with the stop icon); any other
// refusal (a closed sales period, a customer outside the operator's range, a
// bill another user holds, a lost connection, whatever rule comes next) in
// the store's words.
struct StoreDeleteWords {
    QString vanished;
    QString audited;
    QString deleteFailed;
};
ListDeleteOutcome storeDeleteRefusal(const BillOutcome &o, const StoreDeleteWords &words);

// The dialog's condition (" WHERE <terms>") kept to the list's own rows:
// " WHERE <scope> AND <terms>".
QueryCondition scopedCondition(const QString &scope, const QueryCondition &dialogCondition);

// A list in the workspace and its query dialog, each made anew when opened.
template <typename List, typename Query>
void registerListWithQuery(WindowRegistry &registry, const WindowKind<ListWindowParams> &list,
                           const WindowKind<NoParams, QueryDialogResult> &query)
{
    registry.registerKind(list, [] { return new List; }, Placement::Workspace);
    registry.registerKind(query, [] { return new Query; });
}

} // namespace ly
