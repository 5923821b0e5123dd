#pragma once
#include "core/lookup/TrigramSource.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace ly::lookup {

class PagedQuery;

// What locating a paged list reads besides the rows shown: the stored
// initials of the names and the full-text tables (SQLite) of the list's
// table, worked out at the first search (a list that is only scrolled never
// needs them), and the vocabulary tables over the short-text tables.
class SearchSource {
public:
    explicit SearchSource(PagedQuery &q) : q_(q) {}

    void prepare();

    // The rows shown with what locating reads besides (empty until the
    // first search).
    const QString &from() const { return from_; }
    // What a page is read from: the rows shown, and once locating has asked
    // for them the stored initials too, so that a text typed on can be
    // sought in the rows held.
    const QString &shownFrom() const;
    // The alias of the stored initials in the rows read (empty: none stored).
    const QString &initials() const { return initials_; }
    const Trigram &nameFts() const { return nameFts_; }         // SQLite: the keys whose name holds a phrase
    const Trigram &initialsFts() const { return initialsFts_; } // the same for the stored initials

    int withVocabularies(const std::function<int()> &search);

private:
    void ensureVocabularies();
    bool vocabulariesPresent();

    PagedQuery &q_;
    QString from_;
    QString initials_;
    Trigram nameFts_;
    Trigram initialsFts_;
    QList<std::pair<QString, QString>> vocabularies_; // SQLite: each vocabulary table and its short-text table
    bool vocabulariesMade_ = false;
};

} // namespace ly::lookup
