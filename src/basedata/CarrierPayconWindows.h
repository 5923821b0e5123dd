#pragma once
#include "basedata/PayconRules.h"
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

class QCheckBox;
class QLabel;

namespace ly {

inline constexpr WindowKind<> Gy_TransferCompanyKind{"Gy_TransferCompany"};
inline constexpr WindowKind<> Gy_PayConKind{"Gy_PayCon"};

// 承运单位设置: the carriers, with address, telephone, contact, fax and a stop
// flag the window only keeps.
class Gy_TransferCompany : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_TransferCompany(QWidget *parent = nullptr);
    static CodeTableDescription description();

    QCheckBox *LrCheck0 = nullptr; // "停用标志"

protected:
    void clearOwnControls() override;
    void showOwnValues(const RecordSet &row) override;
    void addOwnValues(QVariantMap &values, bool adding) override;
};

// 付款条件设置: payment terms with credit days and up to four discount steps.
// The stored name is the name as typed followed by the notation ",rate/days"
// of every set step from 2 to 4, added once; a term in use is shown
// read-only.
class Gy_PayCon : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_PayCon(QWidget *parent = nullptr);
    static CodeTableDescription description();

    QLabel *lblMsg = nullptr;

    void FillGridRows(const RecordSet &rec, int row) override;
    void EditRecord() override;

    // The name the save writes (after a passed check); for tests and the grid.
    const QString &nameToWrite() const { return nameToWrite_; }

protected:
    void releaseInUseLocks() override;
    void applyInUseLocks() override;
    void clearOwnControls() override;
    void showOwnValues(const RecordSet &row) override;
    bool checkOwnRules() override;
    void addOwnValues(QVariantMap &values, bool adding) override;
    bool nameExists(Connection &conn, const QString &name, const QString &exceptCode) override;

private:
    PayconSteps fieldSteps() const;
    PayconSteps storedSteps_; // of the term shown; empty for a new one
    QString nameToWrite_;
};

} // namespace ly
