#pragma once
#include "widgets/WindowRegistry.h"

#include <QString>
#include <optional>

namespace ly {

// What the generic code/name list editor (Gy_BaseSet) and classification
// tree editor (Gy_BaseSortSet) are given before they load: the table they
// edit and how to show it. An unset Str_RightEdit leaves the editor's edit
// right as it was.
struct GenericEditorParams {
    QString CurrentReportCode{}; // the page-setup key of its printing: the table's name
    QString ReportTitle{};       // also the caption
    QString TextGroupCode{};
    QString GridCode{};
    std::optional<QString> Str_RightEdit{};
    QString CodSchemeIndex{}; // tree editor only
    QString str_TableName{};
    QString str_FieldCode{}; // list editor
    QString str_FieldName{};
    QString str_SortCode{}; // tree editor
    QString str_SortName{};
    QString str_Label{};
};

inline constexpr WindowKind<GenericEditorParams> Gy_BaseSetKind{"Gy_BaseSet"};
inline constexpr WindowKind<GenericEditorParams> Gy_BaseSortSetKind{"Gy_BaseSortSet"};

} // namespace ly
