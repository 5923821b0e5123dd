#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// 汽运提货单列表: the road ladings its query dialog selects, opened, entered,
// deleted while not audited, and printed.
class Tr_Roadlad_list : public ListWindow {
    Q_OBJECT
public:
    explicit Tr_Roadlad_list(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();

protected:
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> Tr_Roadlad_listKind{"Tr_Roadlad_list"};

// Its conditions: send dates, lading number, supplier, material, carrier,
// return dates and the audit state.
class Tr_Roadlad_listQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Tr_Roadlad_listQuery(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { SendFrom, SendTo, Number, Source, Material, Carrier, ReturnFrom, ReturnTo };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Tr_Roadlad_listQueryKind{"Tr_Roadlad_listQuery"};

void registerRoadLadingListWindows(WindowRegistry &registry);

} // namespace ly
