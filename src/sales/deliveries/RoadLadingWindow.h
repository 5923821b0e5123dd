#pragma once
#include "sales/deliveries/RoadLading.h"
#include "templates/DocumentWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> Tr_RoadLadingKind{"Tr_RoadLading"};

// The road lading window "汽运提货单" (bill code "1605"): the single-record
// document window, header fields 0 to 12 and no lines. Its new entry walks
// every lading, not only those of the business date. What it checks and
// stores is RoadLadingStore's; the window copies its fields into a draft.
class Tr_RoadLading final : public DocumentWindow {
    Q_OBJECT
public:
    enum Field {
        FSendDate, FNumber, FSource, FMaterial, FModel, FQuantity, FReturnDate, FCarrier, FTruck, FDriver, FRemark,
        FMaker, FChecker, FieldCount
    };

    explicit Tr_RoadLading(QWidget *parent = nullptr);
    static DocumentDescription ladingDescription();

    RoadLadingDraft draft() const;

protected:
    DocumentShowing readDocument(qint64 id) override;
    bool saveDocument() override;
    // The lading read (its version, then its row of the view) shown.
    void showRead(long long version, const RecordSet &rs);
    DeleteResult deleteDocument(qint64 id) override;
    bool runStateAction(StateAction action) override;
    void headerFieldChecked(int index) override;
    QVector<qint64> navigationIds(OpenMode mode) override;

private:
    RoadLadingContext context() const;
    QString fieldName(int index) const;
};

void registerRoadLadingWindow(WindowRegistry &registry);

} // namespace ly
