#pragma once
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementDocumentSteps.h"
#include "templates/DocumentWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Balance_KF_BillKind{"Balance_KF_Bill"};

// Header fields of the settlement bill window.
enum SettlementBillField {
    SbFieldDate = 0,
    SbFieldNumber = 1,
    SbFieldOperType = 2,
    SbFieldSupplier = 3,
    SbFieldDepartment = 4,
    SbFieldPerson = 5,
    SbFieldMaker = 6,
    SbFieldChecker = 7,
};

// The settlement bill window "结算单" (design "1210"): a settlement bill as
// settlement wrote it, read from KF_V_Banlance. Settlement is the only
// writer of a bill, so the window offers no new entry, edit, rows, save or
// abandon; it audits, unaudits and deletes (which undoes the settlement)
// through SettlementBillActions.
class Balance_KF_Bill final : public SettlementDocumentSteps<DocumentWindow, SettlementBillActions> {
    Q_OBJECT
public:
    explicit Balance_KF_Bill(QWidget *parent = nullptr);

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override { return false; }
};

} // namespace ly
