#pragma once
#include "purchasing/rfq/AskPrice.h"
#include "templates/DocumentWindow.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Cg_AskPriceInputKind{"Cg_AskPriceInput"};

// The request-for-quotation window "采购询价单" (bill code "1103"): the
// document window without audit, close or reopen, with the request's header
// fields 0 to 11 and its lines. What it checks and stores is the business
// classes' (AskPriceLineRules, AskPriceStore); the window copies its fields
// and rows into an AskPriceDraft and back.
class Cg_AskPriceInput final : public DocumentWindow {
    Q_OBJECT
public:
    explicit Cg_AskPriceInput(QWidget *parent = nullptr);

    AskPriceDraft draft() const;
    AskPriceHeader askPriceHeader() const;
    AskPriceLine lineOfRow(int row) const;
    void showLine(int row, const AskPriceLine &line);

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    DeleteResult deleteDocument(qint64 id) override;
    bool documentEditable(qint64 id) override;
    CellCheck checkGridCell(int row, int col) override;
    bool headerLookupText(int index, QString &initialText) override;
    void applyOperatorRules() override;

private:
    AskPriceContext ctx_;
};

// The list "采购询价单列表": one row per request line of Cg_V_AskPriceBill,
// newest request date first; opens a request, starts one, deletes one.
class Cg_AskPriceList final : public ListWindow {
    Q_OBJECT
public:
    explicit Cg_AskPriceList(QWidget *parent = nullptr);
    static ListWindowDesign askPriceListDesign();

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> Cg_AskPriceListKind{"Cg_AskPriceList"};

// Its query dialog "采购询价单列表查询条件": request date range, number,
// supplier, material code and department, each compared exactly.
class Cg_AskPriceListQuery final : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_AskPriceListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign askPriceQueryDesign();
    enum Field { DateFrom = 0, DateTo = 1, Number = 2, Supplier = 3, Material = 4, Department = 5 };

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_AskPriceListQueryKind{"Cg_AskPriceListQuery"};

void registerAskPriceWindows(WindowRegistry &registry);

} // namespace ly
