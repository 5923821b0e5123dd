#pragma once
#include "warehouse/no-source/NoSource.h"
#include "warehouse/posting/WarehouseDocumentList.h"

class QTabWidget;

namespace ly {

class WindowRegistry;

// The query dialog "<document>列表查询条件" of a document without a source:
// dates and numbers (ranges), warehouse, two fields of the kind's own, material
// class and code on the first page; amount and quantity ranges and the
// storage area on the second; the audit state. The fifth and sixth fields are
// the department and the production date where the kind's header has a
// production date (the finished-goods receipt), else the business type and
// the business document number, each compared with what the documents store.
// The fields' rows are the kind's field group.
class NoSourceQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4,
        Dept = 5, ProduceDate = 6,  // with a production date
        OperType = 5, OperBillNum = 6, // without
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
        Area = 13,
    };
    NoSourceQuery(const NoSourceDocumentKind &kind, const QString &form, QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign(const NoSourceDocumentKind &kind, const QString &form);

    const NoSourceDocumentKind &kind() const { return kind_; }

    // The pages "基本条件" (fields 0 to 8) and "辅助条件" (9 to 13).
    QTabWidget *SSTab1 = nullptr;

protected:
    // The warehouse is checked and looked up among the operator's own
    // warehouses, the area and every other lookup within the chosen one.
    void applyPresets() override;
    // The warehouse (and the department) by the code a check or lookup left:
    // a name typed without one adds nothing.
    void addConditionTerms(QueryConditionBuilder &builder) override;

private:
    const NoSourceDocumentKind &kind_;
};

// The list "<document>列表" of a document without a source: one row per line
// of the kind's view by document id, red documents drawn in red; opens a
// document in the kind's window or starts one, and deletes one through the
// kind's store, which checks every guard again under its locks (audited,
// closed, posted, of an operation type the system writes) and reverses the
// stored lines.
class NoSourceList : public WarehouseDocumentList {
    Q_OBJECT
public:
    NoSourceList(const NoSourceDocumentKind &kind, const QString &form, QWidget *parent = nullptr);
    static ListWindowDesign listDesign(const NoSourceDocumentKind &kind, const QString &form);

    const NoSourceDocumentKind &kind() const { return kind_; }

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;

private:
    const NoSourceDocumentKind &kind_;
};

// The finished-goods receipts, other receipts and other issues.
class KF_FrmProductInQuery : public NoSourceQuery {
    Q_OBJECT
public:
    explicit KF_FrmProductInQuery(QWidget *parent = nullptr);
};
class KF_FrmProductInList : public NoSourceList {
    Q_OBJECT
public:
    explicit KF_FrmProductInList(QWidget *parent = nullptr);
};
class KF_FrmOtherInQuery : public NoSourceQuery {
    Q_OBJECT
public:
    explicit KF_FrmOtherInQuery(QWidget *parent = nullptr);
};
class KF_FrmOtherInList : public NoSourceList {
    Q_OBJECT
public:
    explicit KF_FrmOtherInList(QWidget *parent = nullptr);
};
class KF_FrmOtherOutQuery : public NoSourceQuery {
    Q_OBJECT
public:
    explicit KF_FrmOtherOutQuery(QWidget *parent = nullptr);
};
class KF_FrmOtherOutList : public NoSourceList {
    Q_OBJECT
public:
    explicit KF_FrmOtherOutList(QWidget *parent = nullptr);
};

inline constexpr WindowKind<ListWindowParams> KF_FrmProductInListKind{"KF_FrmProductInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmProductInQueryKind{"KF_FrmProductInQuery"};
inline constexpr WindowKind<ListWindowParams> KF_FrmOtherInListKind{"KF_FrmOtherInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmOtherInQueryKind{"KF_FrmOtherInQuery"};
inline constexpr WindowKind<ListWindowParams> KF_FrmOtherOutListKind{"KF_FrmOtherOutList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmOtherOutQueryKind{"KF_FrmOtherOutQuery"};

void registerNoSourceListWindows(WindowRegistry &registry);

} // namespace ly
