#pragma once
#include "sales/receipts/ReceiptStore.h"
#include "templates/DocumentWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Xs_M_ReturnMoneyKind{"Xs_M_ReturnMoney"};

// The money receipt window "回款单" (bill code "1408"): the single-record
// document window, header fields 0 to 18 and no lines. What it checks and
// stores is ReceiptStore's; the window copies its fields into a ReceiptDraft.
class Xs_M_ReturnMoney final : public DocumentWindow {
    Q_OBJECT
public:
    enum Field {
        FDate, FNumber, FType, FCustomer, FSettlement, FDepartment, FPerson, FBank, FBankAccount, FProcessor,
        FCurrency, FRate, FBillNo, FAmount, FSigner, FSignDate, FRemark, FMaker, FChecker, FieldCount
    };

    explicit Xs_M_ReturnMoney(QWidget *parent = nullptr);
    static DocumentDescription receiptDescription();

    ReceiptDraft draft() const;
    ReceiptContext context() const;

protected:
    DocumentShowing readDocument(qint64 id) override;
    // The receipt read (its version, then its row of the view) shown.
    void showRead(qint64 id, long long version, const RecordSet &rs);
    void newDocumentDefaults() override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool runStateAction(StateAction action) override;
    void headerFieldChecked(int index) override;
    void afterOpenMode() override;
};

void registerReceiptWindow(WindowRegistry &registry);

} // namespace ly
