#pragma once
#include "templates/QueryDialog.h"

namespace ly {

// The material query dialog "物料档案查询条件": code, name and model by
// partial match, purchase class, stock class and warehouse by code, the stop
// flag and the ABC class. Its OK starts the material window's query
// (Gy_Material connects its timer); condition() gives the query's terms on
// Gy_V_material.
class Gy_MaterialQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Gy_MaterialQuery(QWidget *parent = nullptr);

    static QueryDialogDesign materialQueryDesign();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Gy_MaterialQueryKind{"Gy_MaterialQuery"};

} // namespace ly
