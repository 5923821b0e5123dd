#pragma once
#include "core/Session.h"
#include "settlement/BillStateActions.h"
#include "settlement/SettlementBillList.h"

namespace ly {

// The edit guard, the delete and the state actions of a settlement document
// window, each by fresh `Actions` (BillStateActions of the document's kind)
// on the data connection and the login's settlement context.
template <class Window, class Actions> class SettlementDocumentSteps : public Window {
protected:
    using Window::Window;

    bool documentEditable(qint64 id) override
    {
        const BillOutcome o = actions().checkEditable(id);
        this->showOutcome(o);
        return o.ok;
    }
    typename Window::DeleteResult deleteDocument(qint64 id) override
    {
        Actions a = actions();
        return this->deleteOutcome(a.remove(id), a.goneMessage());
    }
    bool runStateAction(typename Window::StateAction action) override
    {
        Actions a = actions();
        return this->tellOutcome(Window::runActions(a, action, this->billId()));
    }

private:
    static Actions actions() { return Actions(Session::current().DataConnect(), settlementSessionContext()); }
};

} // namespace ly
