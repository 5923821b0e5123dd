#pragma once
#include "core/KeptRows.h"
#include "core/TextInputLayout.h"
#include "db/StoredQuery.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace ly {

// What a window gives one opening of a field's lookup.
struct FieldLookupOptions {
    // The text the lookup starts from; the field's lookupStartText() when not set.
    std::optional<QString> initialText{};
    // A query for this opening only, in place of the lookup's stored one (the
    // answer of GetHelpFilter, or a window's own list). Empty: the stored one.
    StoredQuery oneUseQuery{};
};

// The typed entry field of every window whose fields come from Xt_text_input:
// a line edit with a hidden tag (the other half of a code and name pair), the
// data type, lengths and maximum length of its layout row, a checked mark, a
// lookup (F2 or its button) and the content check.
//
// The checked mark is set when the text needs no check (written by the
// program with another row than the field kept, emptied, or passed) and
// cleared by every edit of the operator and by a lookup's value. A field that checks on leaving runs its check when it
// loses the focus; the window's save calls checkContent() and checkRequired()
// (FieldGroup does both in index order).
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget *parent = nullptr);
    EntryField(const FieldLayout &layout, QWidget *parent = nullptr);

    // Takes the field's layout row: data type and lengths (attachDataType),
    // maximum length; empties text and tag and marks the field checked. Place,
    // size, visibility and enabling are the window's (FieldGroup::createFields
    // applies them for windows laid out from the rows).
    void applyFieldLayout(const FieldLayout &layout);
    const FieldLayout &fieldLayout() const { return layout_; }
    // The most characters the operator's edits leave in the field (its
    // layout row's text_length; 0 none): a longer paste loses the blanks
    // around it, or is refused (TypedFieldFilter), never cut.
    int lengthLimit() const;
    void setLengthLimit(int maxLength);
    int fieldIndex() const { return layout_.index; }

    QString tag() const { return tag_; }
    void setTag(const QString &tag) { tag_ = tag; }
    // Writes text and tag as the program does (loading a record, a check's
    // result, a fill from a source): no change handling, the field counts as
    // checked. A field that shows names keeps the tag's row from then on
    // (keptCode). Written with the row it keeps already (the same code, or
    // in a field that shows codes the same text), the field keeps its marks
    // as they were: what its check confirmed stays the save's to confirm, a
    // text still to be checked stays unchecked.
    void setValue(const QString &text, const QString &tag = QString());
    // The text and tag the field shows taken as the program's, as setValue
    // of another row leaves them: checked, nothing confirmed, the tag kept
    // with the text (a field the operator may not change, a window's own
    // field without a layout row).
    void markWritten();
    // The code of the row a name field shows: its tag, while the text is the
    // one a lookup, setValue or a passed check wrote with it (nothing while
    // the operator's edit has made it another text, nor for a field that
    // shows codes; an edit taken back shows that row again). The check
    // confirms that row by it; a name typed by hand is looked up.
    std::optional<QString> keptCode() const;
    // The text the field's lookup starts from: the kept row's code while the
    // field shows that row (a list asked by its codes lists it, and the
    // lookup stands on it rather than on another row of its name), else the
    // trimmed text.
    QString lookupStartText() const { return keptCode().value_or(text().trimmed()); }
    // Empties text and tag (checked).
    void clearValue() { setValue(QString(), QString()); }

    bool isChecked() const { return checked_; }
    void markUnchecked() { checked_ = false; }

    // F2 and the field's lookup buttons: run the window's lookup handler when
    // it has one, else openLookup(). Nothing for a field without a lookup.
    void requestLookup();
    // Replaces what F2 and the buttons do (a window that asks GetHelpFilter
    // first, or refuses the lookup until another field is filled).
    void setLookupHandler(std::function<void(EntryField &)> handler) { lookupHandler_ = std::move(handler); }
    // Opens the lookup of the field's row. A value that comes back becomes the
    // text and the tag as the field shows them (a Name field shows the name
    // and keeps the code of the row picked), and the field is marked
    // unchecked: leaving or saving confirms that row. The focus returns to
    // the field either way. Returns whether a value came back.
    bool openLookup(const FieldLookupOptions &options = {});
    // Makes a press of the button open the field's lookup.
    void attachLookupButton(QAbstractButton *button);

    // The content check of the field (see checkFieldContent): a checked field
    // passes at once. A failure shows its message (OK, stop icon), puts the
    // focus back and returns false. A field of ContentCheck::WindowAction with
    // text runs the window's own action instead (setOwnCheck), which shows its
    // own messages; without one it passes.
    bool checkContent();
    void setOwnCheck(std::function<bool(EntryField &)> check) { ownCheck_ = std::move(check); }
    // The refusal of a date field's text that is no date, when a window words
    // it its own way (given today's date).
    void setDateRefusal(std::function<QString(const QDate &)> refusal) { dateRefusal_ = std::move(refusal); }
    // A field checked against another one: the check query's "@" takes what
    // `source` gives (the other field's code) and "#" this field's text.
    void setCheckValueSource(std::function<QString()> source) { checkValueSource_ = std::move(source); }

    // The save's required check: shows "<caption>不能为空!" or "<caption>不能为零!"
    // (OK, stop icon), puts the focus back and returns false.
    bool checkRequired();

    // The row the field's check confirmed while the operator entered it, for
    // the save to confirm again in its transaction: a field whose existence
    // check runs at saving and passed on the text it still shows. Nothing
    // for a field the program filled with another row (a document loaded, a
    // source's value), emptied, or edited since.
    std::optional<KeptFieldRow> keptRow() const;
    // What the check confirmed is the save's no more (a save went through,
    // or the document was read again): the row the field shows stays kept,
    // and only an edit or a lookup of the operator makes it the next
    // save's to confirm again.
    void clearConfirmed() { confirmedText_ = QString(); }
    // The check query the field takes from now on in place of its layout's
    // judge_base (a window whose edit admits other rows than its new entry),
    // with the table it reads its rows from as they are (judge_table; empty
    // for a view); an empty query: the layout's again, with its table.
    void setCheckQuery(const QString &judgeBase, const QString &judgeTable = QString());

signals:
    // A check passed on a changed text (the window fills what depends on the field).
    void contentAccepted(EntryField *field);
    // A lookup handed back a value and the field shows it.
    void lookupChosen(EntryField *field);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void refuse(const QString &message);
    // Whether text and tag name the row the field keeps now (setValue).
    bool keepsRow(const QString &text, const QString &tag) const;

    FieldLayout layout_;
    QString tag_;
    bool checked_ = true;
    // The tag names the row the text shows (keptCode), while the text is
    // still keptText_, the one written with it.
    bool tagKept_ = false;
    QString keptText_;
    void keepTag() { tagKept_ = !tag_.trimmed().isEmpty(); keptText_ = text().trimmed(); }
    // The text an existence check last passed on (keptRow); null when none
    // has since the program last wrote the field.
    QString confirmedText_;
    QString layoutJudgeBase_;
    QString layoutJudgeTable_;
    bool lookupOpen_ = false;
    bool checking_ = false;
    std::function<void(EntryField &)> lookupHandler_;
    std::function<bool(EntryField &)> ownCheck_;
    std::function<QString(const QDate &)> dateRefusal_;
    std::function<QString()> checkValueSource_;
};

// The fields of one field group in a window. Document windows create a field
// and a caption per row from the layout (createFields); query dialogs and
// editors keep the fields of their design and hand each one its row (adopt).
class FieldGroup : public QObject {
    Q_OBJECT
public:
    explicit FieldGroup(TextInputLayout layout, QObject *parent = nullptr);

    const TextInputLayout &layout() const { return layout_; }
    // The highest field index (none when the group has no row).
    std::optional<int> maxIndex() const { return layout_.FieldMaxIndex; }

    // For every row: a field and its caption "<text_name>:" as children of
    // `parent`, placed at the row's twips with the caption's right edge 20
    // twips left of the field, shown when Visible, enabled when Enabled; the
    // tab order follows TabIndex (field 0 first). With `lookupButtons`, each
    // field with a lookup whose button is not in the design gets one at its
    // right edge.
    void createFields(QWidget *parent, bool lookupButtons = false);
    // Gives the window's own field of an index its row (its place stays).
    // Returns false, leaving the field alone, when the layout has no row for it.
    bool adopt(int index, EntryField *field);
    // A lookup button beside the field of an index (query dialogs create one
    // for each lookup field whose button is not in their design, other than
    // field 0); nullptr when the field has no lookup.
    QAbstractButton *addLookupButton(int index);
    // Query dialogs: a button for every field with a lookup other than field 0
    // whose row does not say the design holds it (design buttons are hooked
    // up with EntryField::attachLookupButton).
    void addMissingLookupButtons();

    EntryField *field(int index) const;
    QLabel *caption(int index) const;
    QAbstractButton *lookupButton(int index) const;
    QVector<EntryField *> fields() const; // in index order

    // The save's checks before anything is written: the required fields in
    // index order, then the content check of every field that checks on
    // saving; false at the first failure (its message shown, the focus in it).
    bool checkForSave();
    // Every field's keptRow(), in index order.
    QVector<KeptFieldRow> keptRows() const;
    // Every field's clearConfirmed().
    void clearConfirmed();
    // Empties every field's tag and text (全清): an emptied field passes.
    void clearAll();

private:
    TextInputLayout layout_;
    QVector<QPointer<EntryField>> fields_;
    QVector<QPointer<QLabel>> captions_;
    QVector<QPointer<QAbstractButton>> buttons_;
};

} // namespace ly
