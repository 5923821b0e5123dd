#pragma once
#include "basedata/GenericEditorParams.h"
#include "templates/CodeTableWindow.h"

namespace ly {

// The tables the generic code list editor may edit, with their code and name
// columns: the only table and column names it ever puts into its SQL.
struct GenericListTable {
    const char *table;
    const char *codeColumn;
    const char *nameColumn;
};
const QVector<GenericListTable> &genericListTables();

// Gy_BaseSet: one window for the simple code and name lists (transport ways,
// settlement ways, units). Its opener names the list through
// GenericEditorParams; a table or column outside genericListTables() is
// refused (WindowUnavailable) before anything is read.
class Gy_BaseSet : public CodeTableWindow, public ParameterizedWindow<GenericEditorParams> {
    Q_OBJECT
public:
    explicit Gy_BaseSet(QWidget *parent = nullptr);

    void setWindowParams(const GenericEditorParams &params) override;

    // The parameters as given (the dispatcher's names).
    const QString &str_TableName() const { return desc_.table; }
    const QString &str_FieldCode() const { return desc_.codeColumn; }
    const QString &str_FieldName() const { return desc_.nameColumn; }
    const QString &str_Label() const { return desc_.entityWord; }

protected:
    void setOwnInitialValues() override;
};

} // namespace ly
