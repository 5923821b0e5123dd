#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

class QComboBox;

namespace ly {

inline constexpr WindowKind<> KF_FrmProjectKind{"KF_FrmProject"};

// 工程设置: the projects, a tree under the coding scheme item "KF_Project"
// (the parent in SuperCode), each with its project type and its state from
// the list "KF_Project". A new project starts below the project selected in
// the tree (when it is not on the first level); every save rebuilds the tree.
class KF_FrmProject : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit KF_FrmProject(QWidget *parent = nullptr);
    static CodeTreeDescription description();

    QComboBox *ComboType = nullptr; // 工程状态
    QString LastAddedCode;          // the project added last; the list puts its cursor there

    void Add_Tree() override;
    void LoadRecords() override;
    bool ShowRecord(int mode) override;
    void LookupHeaderField(int index) override;

protected:
    void setOwnInitialValues() override;
    void showOwnValues(const RecordSet &row) override;
    void addOwnValues(QVariantMap &values, bool adding) override;
    void rowSaved(bool adding, const QString &code) override;
};

} // namespace ly
