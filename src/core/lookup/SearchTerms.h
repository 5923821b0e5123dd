#pragma once
#include <QString>
#include <QVariantList>

namespace ly::lookup {

// The conditions a search of a paged list asks the engine, and the values
// they bind: a prefix of the key or of a text, a text contained (through a
// trigram index on PostgreSQL), a phrase of a full-text table (SQLite).
class SearchTerms {
public:
    explicit SearchTerms(bool pg) : pg_(pg) {}

    // Above every character a text holds: the end of a prefix range.
    static const QString kHighest;

    QString prefixExact(const QString &expr) const;
    QString prefixRange(const QString &expr) const;
    static QVariantList prefixArgs(const QString &text);
    QString textHas(const QString &column, bool fuzzy, const QString &text, bool byIndex = true) const;
    bool trigramAnswers(bool fuzzy, const QString &text) const;
    static QString ftsPhrase(QString text);
    QVariantList textArgs(const QString &text, bool fuzzy, bool byIndex = true) const;

private:
    bool pg_;
};

} // namespace ly::lookup
