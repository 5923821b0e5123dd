#pragma once
#include "basedata/GenericEditorParams.h"
#include "templates/CodeTreeWindow.h"

namespace ly {

// 分级设置: the generic classification tree. One window keeps the supplier
// sorts, supplier areas and supplier trades; its opener (the dispatcher)
// names the tree through GenericEditorParams: title, edit right, layouts,
// coding-scheme item, table, code and name columns and the entity word. The
// table and its columns are taken only from the fixed list of trees below;
// any other table is refused.
class Gy_BaseSortSet : public CodeTreeWindow, public ParameterizedWindow<GenericEditorParams> {
    Q_OBJECT
public:
    explicit Gy_BaseSortSet(QWidget *parent = nullptr);

    // Takes the tree to edit; throws std::invalid_argument for a table or
    // columns outside the list. Applied at once when the window is open.
    void setWindowParams(const GenericEditorParams &params) override;

    // The trees the window may edit.
    struct Tree {
        const char *table;
        const char *codeColumn;
        const char *nameColumn;
    };
    static const QVector<Tree> &trees();
};

} // namespace ly
