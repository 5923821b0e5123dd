#pragma once
#include "core/lookup/ListShape.h"
#include "core/lookup/ListSource.h"

#include <QVariantList>
#include <QVector>
#include <functional>

namespace ly {

class Connection;

namespace lookup {

// The query of a list read by pages, the connection it runs on and how its
// rows show: what every part of a paged list asks the database through. The
// connection outlives the list.
class PagedQuery {
public:
    PagedQuery(Connection &conn, const PageableShape &shape, const QVariantList &args, const QString &nameField, bool unique);

    Connection &conn;
    const QVariantList args;
    const PageableShape shape;
    const QString key;   // the ORDER BY column, unqualified
    const QString name;  // the name column's field, unqualified
    const bool unique;   // no two rows share the key
    const bool pg;
    QString pageFrom;    // the rows shown
    // A key bound for an index range on PostgreSQL: as the key's own type
    // through a subquery (one plan, see SearchTerms::textHas); untyped when
    // the catalog does not tell the type.
    QString keyBound;
    // What tells whether others wrote between two reads (Dialect::readingMark).
    QString readingMark;

    QVector<LookupColumn> columns;
    int codeCol = -1;
    int nameCol = -1;
    int pageRows = kPageRows;

    // Called around every read (the window shows the wait cursor meanwhile),
    // and how many there were.
    std::function<void()> before;
    std::function<void()> after;
    int reads = 0;

    int headRows() const { return pageRows * kHeadPages; }
    int rowsKept() const { return pageRows * kKeptPages; }

    // What the connection keeps the list under: the connection, the
    // database and the list's query with its values (made once).
    const QString &keptKey() const;

    // The query's values first, then `more`.
    QVariant scalar(const QString &sql, const QVariantList &more);
    RecordSet rows(const QString &sql, const QVariantList &more);
    // Every value given, in the order the statement binds them.
    RecordSet rowsBinding(const QString &sql, const QVariantList &values);
    // How many rows a query gives, counted up to `bound`.
    int countOf(const QString &sql, const QVariantList &args, int bound);

    // One read: counted, with the hooks around it.
    class Busy {
    public:
        explicit Busy(PagedQuery &q) : q_(q)
        {
            ++q_.reads;
            if (q_.before)
                q_.before();
        }
        ~Busy()
        {
            if (q_.after)
                q_.after();
        }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        PagedQuery &q_;
    };

private:
    mutable QString keptKey_;
};

} // namespace lookup
} // namespace ly
