/*
 * Builds the window's header entry fields and gives the rest of the window index-based access to
 * them. LayoutHeaderFields creates the fields, wires their lookup and check callbacks and sets the
 * tab order. Text, tag and focus access then goes through LrText, and an index without a field is
 * skipped or read as empty. One shared lookup button, Ydcommand1, moves from field to field, and
 * its "tag" property records which field it currently serves. Saving runs the required-value
 * checks over the whole header before any content check.
 */
#include "templates/DocumentWindow.h"

#include "widgets/ActionGuard.h"

#include <QToolButton>

namespace ly {

// --------------------------------------------------------------- header fields

int DocumentWindow::fieldCount() const
{
    // One past the highest index, not the number of fields: indexes 0, 1 and 4 give 5. Without a
    // header, or with no fields in it, the result is 0.
    return header_ && header_->maxIndex() ? *header_->maxIndex() + 1 : 0;
}

void DocumentWindow::LayoutHeaderFields()
{
    header_->createFields(this, false);
    for (EntryField *f : header_->fields())
        wireField(f);
    orderTabStops();
}

void DocumentWindow::wireField(EntryField *field)
{
    const int index = field->fieldIndex();
    field->setLookupHandler([this, index](EntryField &) { runGuarded([this, index] { LookupHeaderField(index); }); });
    // A field of this kind runs headerFieldAction as its check. The check reports true once the
    // action returns, so the action's outcome does not hold the operator in the field.
    if (field->fieldLayout().check == ContentCheck::WindowAction)
        field->setOwnCheck([this, index](EntryField &) {
            headerFieldAction(index);
            return true;
        });
    connect(field, &EntryField::contentAccepted, this, guarded([this, index] { headerFieldChecked(index); }));
}

void DocumentWindow::orderTabStops()
{
    // The header fields first, in their layout's order, then the other
    // controls as they stand in the chain.
    QVector<QWidget *> order;
    QVector<EntryField *> fields = header_->fields();
    // Field 0 leads whatever its tab index; the others go by tab index, and equal ones keep the
    // header's order. Field 0 with tab 9, then fields 3 and 2 both with tab 1, come out as 0, 3,
    // 2.
    std::stable_sort(fields.begin(), fields.end(), [](EntryField *a, EntryField *b) {
        if ((a->fieldIndex() == 0) != (b->fieldIndex() == 0))
            return a->fieldIndex() == 0;
        return a->fieldLayout().tabIndex < b->fieldLayout().tabIndex;
    });
    for (EntryField *f : fields)
        order << f;
    // The focus chain is a ring, so the walk ends on coming back to the window. It is read
    // completely before setTabOrder starts relinking it below.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (!order.contains(w))
            order << w;
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void DocumentWindow::setFieldEnabledFlag(int index, bool enabled)
{
    if (index >= 0 && index < fieldEnabled_.size())
        fieldEnabled_[index] = enabled;
}

bool DocumentWindow::fieldEnabledFlag(int index) const
{
    // An index outside the stored flags reads as disabled, and setFieldEnabledFlag ignores such an
    // index instead of growing the list.
    return index >= 0 && index < fieldEnabled_.size() && fieldEnabled_.at(index);
}

QString DocumentWindow::headerText(int index) const
{
    const EntryField *f = LrText(index);
    return f ? f->text() : QString();
}

QString DocumentWindow::headerTag(int index) const
{
    const EntryField *f = LrText(index);
    return f ? f->tag() : QString();
}

void DocumentWindow::setHeaderValue(int index, const QString &text, const QString &tag)
{
    if (EntryField *f = LrText(index))
        f->setValue(text, tag);
}

void DocumentWindow::setHeaderText(int index, const QString &text)
{
    // Passes the current tag back in, so that the text changes while the tag stays.
    if (EntryField *f = LrText(index))
        f->setValue(text, f->tag());
}

void DocumentWindow::askHeaderFieldsAgain(const QVector<int> &indexes)
{
    for (int index : indexes)
        if (EntryField *f = LrText(index))
            f->markUnchecked();
}

void DocumentWindow::PlaceHeaderLookupButton(int index)
{
    const EntryField *f = LrText(index);
    if (f && f->fieldLayout().hasLookup) {
        Ydcommand1->move(f->x() + f->width(), f->y());
        // CheckHeaderField and the focus-out handling compare this tag with their own field's
        // index before hiding the button, so a field does not hide a button that has already moved
        // to another one.
        Ydcommand1->setProperty("tag", QString::number(index));
        Ydcommand1->raise();
        Ydcommand1->show();
    } else {
        Ydcommand1->setProperty("tag", QString());
        Ydcommand1->hide();
    }
}

void DocumentWindow::LookupHeaderField(int index)
{
    EntryField *f = LrText(index);
    // A hidden button means no lookup is on offer, so the field's lookup handler does nothing then
    // either. PlaceHeaderLookupButton must have shown the button first.
    if (!f || Ydcommand1->isHidden())
        return;
    QString initial = f->lookupStartText();
    if (!headerLookupText(index, initial))
        return;
    FieldLookupOptions options;
    options.initialText = initial;
    options.oneUseQuery = headerLookupQuery(index);
    f->openLookup(options);
}

bool DocumentWindow::CheckHeaderField(int index)
{
    EntryField *f = LrText(index);
    if (!f)
        return true;
    if (!f->checkContent())
        return false;
    if (Ydcommand1->property("tag").toString() == QString::number(index))
        Ydcommand1->hide();
    return true;
}

bool DocumentWindow::CheckHeaderFieldsForSave()
{
    if (!header_)
        return true;
    for (EntryField *f : header_->fields()) {
        if (!f->fieldLayout().checksOnSave())
            continue;
        // The first field that fails ends the pass, and the button is placed for it. Fields after
        // it are not checked until the next attempt.
        if (!CheckHeaderField(f->fieldIndex())) {
            PlaceHeaderLookupButton(f->fieldIndex());
            return false;
        }
    }
    return true;
}

bool DocumentWindow::CheckHeaderForSave()
{
    if (!header_)
        return true;
    for (EntryField *f : header_->fields())
        if (!f->checkRequired())
            return false;
    return CheckHeaderFieldsForSave();
}

KeptRows DocumentWindow::keptRows() const
{
    KeptRows kept;
    if (header_)
        kept.fields = header_->keptRows();
    if (entry && desc_.hasLines)
        kept.columns = entry->keptRows();
    return kept;
}

void DocumentWindow::clearConfirmed()
{
    if (header_)
        header_->clearConfirmed();
    if (entry && desc_.hasLines)
        entry->clearConfirmed();
}

void DocumentWindow::focusHeaderField(int index)
{
    if (EntryField *f = LrText(index); f && f->isEnabled() && f->isVisible())
        f->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::focusLineCell(int line, const QString &columnCode)
{
    if (!desc_.hasLines)
        return;
    const int row = entry->rowOfLine(std::max(line, 1));
    int col = columnCode.isEmpty() ? entry->beginCol() : entry->colOf(columnCode);
    if (col < 0)
        col = entry->beginCol();
    entry->selectQuietly(row, col);
    WglrGrid->setFocus(Qt::OtherFocusReason);
}

} // namespace ly
