#pragma once
#include "core/MessageSeam.h"
#include "core/TextInputLayout.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <optional>

namespace ly {

class Connection;
class RecordSet;

// What the material file's record panel holds: the texts and tags of its 48
// fields (the lookup fields show the name and keep the code in the tag),
// whether each field's text needs no check (written by the program, or
// passed), the texts of its three lists and its twelve check boxes.
struct MaterialPanelValues {
    static constexpr int kFields = 48;
    static constexpr int kLists = 3;
    static constexpr int kChecks = 12;

    std::array<QString, kFields> text{};
    std::array<QString, kFields> tag{};
    std::array<bool, kFields> checked{};
    // The tag still names the row the field shows (a name field filled by its
    // lookup or loaded): its check confirms that row, whatever else bears the name.
    std::array<bool, kFields> kept{};
    // The field's existence check passed on the text it shows since the
    // record was shown (on leaving, or in checkPanel): the row it found is
    // confirmed again inside the save's transaction.
    std::array<bool, kFields> confirmed{};
    std::array<QString, kLists> list{};
    std::array<bool, kChecks> check{};

    // A new material: empty, rates 1 / 1, tax rate 17, every field checked,
    // every box cleared; lists as given (their first items).
    static MaterialPanelValues forNew(const std::array<QString, kLists> &firstItems = {});
    // The panel of the current row of a Gy_V_material result: texts trimmed,
    // numbers in their shortest form, the six lookup fields' codes in the tags.
    static MaterialPanelValues fromView(const RecordSet &rs);
};

// The fields whose values only show what others keep (account names and
// stock figures): never written.
bool isShownOnlyMaterialField(int index);
// The fields and boxes locked while the material shown is in use.
bool isLockedInUseField(int index);
bool isLockedInUseCheck(int box);
// The panel's note on a material in use, and the save's refusal of a change
// to what it locks.
inline const QString kMaterialInUseNotice = QStringLiteral("说明：此物料已被使用，只能修改部分属性!");

// Why a save or delete stopped: the message (OK button, `icon`), where the
// focus goes (a field, or a check box) and whether the panel's first page
// ("基本信息") is to be shown.
struct MaterialRefusal {
    QString message{};
    int icon = IconStop;
    int field = -1;
    int checkBox = -1;
    bool firstPage = false;
    // The material came into use since the panel showed it: the panel
    // locks its fields as for a material in use.
    bool inUse = false;
};

// The material file's rules, without a window: the save's checks in their
// order, its duplicate checks and the write in one transaction, the delete and
// the in-use test. Every value is bound.
class MaterialStore {
public:
    MaterialStore(Connection &conn, const TextInputLayout &layout) : conn_(conn), layout_(layout) {}

    // The checks before anything is looked up, in order: required fields by
    // the layout ("不能为空!", "不能为零!"), the field checks of fields whose
    // Judge_Time is 0 or 2 and that are not checked (they may rewrite a text
    // and its tag; a change of field 3 passes on to fields 4 and 7), at least
    // one attribute, shelf life only with batches.
    std::optional<MaterialRefusal> checkPanel(MaterialPanelValues &v) const;

    // checkPanel, the duplicate checks and the write: a new material is
    // inserted, an edited one updated by its code, after the rows of the
    // confirmed fields are confirmed again (a unit, class or warehouse gone
    // since is refused in its field's words, at the field) and, its row
    // locked as a delete locks it (no document names it for the first time
    // until the save ends), a change of a field or box locked in use refused
    // with kMaterialInUseNotice while other rows refer to it; a latest receipt cost
    // changed there ends the invoices' record of who set it (Cg_NewInCostSet),
    // so that no invoice's delete takes it back. Nothing is written when a
    // refusal comes back. Two workstations saving the same code or triple at
    // once: the unique keys refuse the second with the same messages; an
    // edit of a material deleted meanwhile is refused too.
    std::optional<MaterialRefusal> save(MaterialPanelValues &v, bool isNew);

    // The columns a save writes from a panel (MNumber for a new material only).
    static QVariantMap rowValues(const MaterialPanelValues &v, bool isNew);

    // Deletes a material; refused with "此物料已经被使用,不能删除!" when other
    // rows refer to it, "出现未知情况,此物料不能被删除!" on any other failure.
    std::optional<MaterialRefusal> remove(const QString &code);

    // Whether other rows refer to the material: a delete tried in a
    // transaction of its own (a savepoint inside an open one) that is always
    // rolled back. Other database failures reach the caller.
    bool isInUse(const QString &code);

    // The material's row of Gy_V_material (an empty result when it is gone).
    RecordSet viewRow(const QString &code);

private:
    std::optional<MaterialRefusal> duplicateOf(const MaterialPanelValues &v, bool isNew);
    // Inside an edit's save: the material's row locked and read.
    RecordSet lockStored(const QString &code);
    // Inside an edit's save that changes what a material in use keeps:
    // whether it is in use, judged under a lock that holds it so.
    bool inUseUnderLock(const QString &code);
    // Whether the panel changes a field or box locked in use from the stored
    // row `stored`.
    bool changesLockedInUse(const RecordSet &stored, const MaterialPanelValues &v) const;
    // Whether the panel's latest receipt cost (field 21) differs from the
    // stored row's.
    bool latestCostChanges(const RecordSet &stored, const MaterialPanelValues &v) const;

    Connection &conn_;
    const TextInputLayout &layout_;
};

} // namespace ly
