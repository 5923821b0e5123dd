#pragma once
#include "basedata/Contacts.h"
#include "templates/WindowSetUp.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ly {

class DbError;
class EntryField;
class FieldGroup;
class TextInputLayout;

// What the contact editor does with the owner's contacts (SheZhiCode).
enum class ContactEditMode {
    Add = 1,  // adds contacts one after another ("添加联系人")
    Edit = 2, // pages through the owner's contacts, changes and deletes them ("修改联系人")
    View = 3, // pages through them only ("查看联系人")
};

// How an opener opens the contact editor: the owner kind (MoKuaiCode 1
// customer, 2 supplier), the mode, the owner's code (Cd_code), name and alias.
struct ContactEditorParams {
    int MoKuaiCode = 1;
    ContactEditMode SheZhiCode = ContactEditMode::Add;
    QString Cd_code{};    // the owner's code
    QString ownerName{};  // shown in field 0 (the code is its tag)
    QString ownerAlias{}; // shown in field 1 (shiming)
};

inline constexpr WindowKind<ContactEditorParams> Gy_linkmanKind{"Gy_linkman"};

// Opens the contact editor modally for an owner and waits until it closes.
void OpenContactEditor(const ContactEditorParams &params);

// 添加联系人 / 修改联系人: the contact editor shared by customers and suppliers.
// Its fields come from the field group "Gy_Customer_Xl"; its messages carry
// the titles "系统提示" and "提示". The field group, and in Edit and View the
// owner's contacts, are its set-up, read at every showing.
class Gy_linkman : public QDialog, public ParameterizedWindow<ContactEditorParams>, public SetUpWindow {
    Q_OBJECT
public:
    explicit Gy_linkman(QWidget *parent = nullptr);
    ~Gy_linkman() override;

    // Takes the owner and the mode; the editor is loaded (the layout, the
    // owner, the mode, and in Edit and View the owner's contacts) as it
    // shows, at once when it shows already.
    void setWindowParams(const ContactEditorParams &params) override;
    bool setUpWhole() const override { return setUp_.whole(); }

    // --- the window's values ---------------------------------------------------
    int MoKuaiCode = 1;
    ContactEditMode SheZhiCode = ContactEditMode::Add;
    QString Cd_code;

    // --- controls ----------------------------------------------------------------
    QVector<EntryField *> Text;        // fields 0 to 20
    // The remark (field 18) is typed in several lines here; Text[18] keeps its
    // layout row (length, enabled) and stays off screen.
    QPlainTextEdit *RemarkText = nullptr;
    QString remarkText_; // what it held before the edit under way
    QComboBox *Combo1 = nullptr;       // sex
    QToolButton *Ydcommand1 = nullptr; // the birthday's lookup button
    QPushButton *SaveButton = nullptr;   // Command1(0) "保存(&Q)"
    QPushButton *CancelButton = nullptr; // Command1(1) "取消(&X)"
    QPushButton *DeleteButton = nullptr; // Command1(2) "删除(&D)"
    QPushButton *FirstButton = nullptr;  // Command2(0) "第一个"
    QPushButton *PrevButton = nullptr;   // Command2(1) "上一个"
    QPushButton *NextButton = nullptr;   // Command2(2) "下一个"
    QPushButton *LastButton = nullptr;   // Command2(3) "最后一个"

    // --- members -----------------------------------------------------------------
    void LoadContacts();
    void LoadRecords();
    void ShowRecord();
    void ClearContactFields();
    bool SaveNewContact();
    bool SaveEditedContact();
    void DeleteContact();
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    void LayoutHeaderFields();
    void LayoutHeaderFields(const TextInputLayout &layout);
    void LookupHeaderField(int index);

    OwnerKind ownerKind() const { return ownerKindOf(MoKuaiCode); }
    // The owner's contacts as last read, and the one shown (-1: none).
    const QVector<Contact> &contacts() const { return list_; }
    int position() const { return pos_; }
    // The entry as the fields hold it.
    ContactFields entry() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEditor();
    // The first of the contacts read, or says that the owner has none.
    void showContacts();
    void readSetUp();
    void leaveWithoutSetUp();
    void buildWindow();
    void createFields();
    QGridLayout *layOutFields();
    QHBoxLayout *buildButtons();
    void connectButtons();
    void save();
    // The entry's checks: a failure is said (a missing name or sex with
    // `nameIcon`) and gives false.
    bool entryAccepted(const ContactFields &e, int nameIcon);
    void showSaveFailure(const DbError &err);
    void setPagingEnabled(bool on);
    QString fieldText(int index) const;

    FieldGroup *group_ = nullptr;
    QVector<QLabel *> labels_;
    QVector<Contact> list_;
    int pos_ = -1;
    ContactEditorParams params_;
    WindowSetUp setUp_{this, {QStringLiteral("Command1_1")}};
};

void registerContactEditor(WindowRegistry &registry);

} // namespace ly
