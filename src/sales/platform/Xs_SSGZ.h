#pragma once
#include "sales/platform/CustomerEvents.h"
#include "templates/WindowSetUp.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <QVector>

class QLabel;
class QPushButton;
class QToolButton;

namespace ly {

class EntryField;
class FieldGroup;

inline constexpr WindowKind<EventEntryParams, EventEntryResult> Xs_SSGZKind{"Xs_SSGZ"};

// 事件跟踪: one customer event in ten fields laid out from the field group
// "Xs_SSGZ", with 保存 and 取消. The customer is given by the caller and
// cannot be changed here; the contact lookup lists that customer's contacts.
// The layout and the stored event are its set-up, read at every showing.
class Xs_SSGZ : public QDialog,
                public ParameterizedWindow<EventEntryParams>,
                public ResultWindow<EventEntryResult>,
                public SetUpWindow {
    Q_OBJECT
public:
    explicit Xs_SSGZ(QWidget *parent = nullptr);
    ~Xs_SSGZ() override;

    // Takes the opening's values; the window's load (the layout, then a new
    // event's presets or the stored event) runs as it shows, at once when it
    // shows already.
    void setWindowParams(const EventEntryParams &params) override;
    EventEntryResult windowResult() const override { return result_; }
    bool setUpWhole() const override { return setUp_.whole(); }

    enum Field {
        Date = 0,
        Type = 1,
        Start = 2,
        End = 3,
        Customer = 4,
        Contact = 5,
        Content = 6,
        Recorder = 7,
        Tel = 8,
        Mail = 9,
    };

    // --- the window's values -----------------------------------------------------
    EventEntryMode SheZhiCode = EventEntryMode::New;
    long long Lab_BiaoShi = 0;
    QString JL_CusCode;

    // --- controls ------------------------------------------------------------------
    QVector<EntryField *> LrText;        // fields 0 to 9
    QVector<QLabel *> Label1;            // their captions
    QVector<QToolButton *> Ydcommand1;   // lookup buttons of fields 0, 1, 4 and 5; nullptr elsewhere
    QPushButton *Command1 = nullptr;     // "保存"
    QPushButton *Command2 = nullptr;     // "取消"

    // --- members -------------------------------------------------------------------
    void LayoutHeaderFields();
    void LoadEvent();
    void LookupHeaderField(int index);
    void SaveEvent();

    // The entry as the fields hold it.
    CustomerEventEntry entry() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void openEvent();
    // The fields of the opening: a new event's presets, or the stored event.
    void presetFields();
    void tell(const QString &message, int icon);

    FieldGroup *group_ = nullptr;
    EventEntryResult result_;
    EventEntryParams params_;
    WindowSetUp setUp_{this, {QStringLiteral("Command2")}};
};

void registerCustomerEventWindows(WindowRegistry &registry);

} // namespace ly
