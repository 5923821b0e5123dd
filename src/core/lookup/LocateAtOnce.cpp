#include "core/lookup/PagedLocator.h"

#include "core/lookup/KeyedPageReader.h"
#include "core/lookup/ListSort.h"
#include "core/lookup/PagedQuery.h"
#include "core/lookup/SearchSource.h"
#include "db/Connection.h"
#include "db/Dialect.h"

namespace ly::lookup {

// The statement locateAtOnce builds: its common tables, the arms of its
// COALESCE, their bound values, and the walks from the base.
struct PagedLocator::AtOnce {
    QStringList with;
    QStringList arms;
    QVariantList withArgs;
    QVariantList armArgs;
    QStringList walks; // the walks from the base, nearest first
};

// Locating in code order on PostgreSQL, in one statement that also
// brings the page shown from the row found: every round trip to the
// server costs about as much as reading a page. The passes are the arms
// of one COALESCE, which asks an arm only while those before it found
// nothing: the code range; the names among the first rows, read along
// the key index (a common text is met there sooner than the index hands
// over its rows); the names through their index; then the same two for
// the initials. The pass that found the last search's row starts at that
// row (`from`, the base). A text an index looks up is bound through a
// subquery (see textHas), so the server keeps one plan instead of
// planning every keystroke anew.
int PagedLocator::locateAtOnce(const QString &text, const QString &upper, bool withName, bool withInitials, Pass from, LocatePasses passes)
{
    AtOnce q;
    if (from == Pass::Code) {
        // The code's bounds are bound as the key's own type, for its index.
        q.arms << QStringLiteral("(SELECT %1 FROM %2 WHERE %3 ORDER BY %1%4)")
                      .arg(q_.key, search_.from(), terms_.prefixRange(q_.key), Dialect::limit(1));
        q.armArgs << q_.args << terms_.prefixArgs(text);
    }
    if (withName && from <= Pass::Name) {
        headArms(q, q_.name, text, from == Pass::Name);
        indexArm(q, search_.nameFts(), q_.name, text);
    }
    if (withInitials && from <= Pass::Initials) {
        headArms(q, search_.initials(), upper, from == Pass::Initials);
        indexArm(q, search_.initialsFts(), search_.initials(), upper);
    }
    if (q.arms.isEmpty())
        return remember(text, true, passes, Pass::None, -1);
    foundRow(q);
    // The page from the key found, along the key's index, and the reading
    // it was read in.
    PagedQuery::Busy busy(q_);
    const RecordSet rs = q_.conn.query(QStringLiteral("WITH %1 SELECT ly_q.*, %6, (SELECT ly_row FROM ly_c) AS ly_row FROM %2 "
                                                      "WHERE %3 >= (SELECT ly_k FROM ly_c)%4%5")
                                           .arg(q.with.join(QStringLiteral(", ")), search_.shownFrom(), q_.key, sorting_.orderBy(),
                                                Dialect::limit(q_.pageRows), reader_.markField()),
                                       q.withArgs + q_.args);
    if (rs.recordCount() == 0)
        return remember(text, true, passes, Pass::None, -1);
    const QVariant key = rs.at(0, rs.fieldIndex(q_.key));
    const int row = placed(rs.at(0, rs.fieldCount() - 1), key, &rs);
    // Which pass found it: only the code pass finds a code that begins
    // with the text, and only a name pass a name that holds it.
    Pass pass = Pass::Initials;
    if (from == Pass::Code && key.toString().startsWith(text))
        pass = Pass::Code;
    else if (const int nameField = rs.fieldIndex(q_.name); withName && nameField >= 0 && rs.at(0, nameField).toString().contains(text))
        pass = Pass::Name;
    return remember(text, true, passes, pass, row);
}

// The first rows, from the row the last search found when this pass
// found it (the base). From the base the walk also tells where the row
// lies, which spares counting the same keys again: it reads all its
// rows, each marked whether it fits, and the first mark is the row's
// place after the base (`ly_at`). A text typed on mostly fits a row close
// by: one page of rows is walked so first, and the long walk only when
// nothing there fits.
void PagedLocator::headArms(AtOnce &q, const QString &column, const QString &t, bool fromBase)
{
    if (!fromBase) {
        q.arms << QStringLiteral("(SELECT ly_k FROM (SELECT %1 AS ly_k, %2 AS ly_v FROM %3 ORDER BY %1%4) ly_h "
                                 "WHERE %5 ORDER BY ly_k%6)")
                      .arg(q_.key, column, search_.from(), Dialect::limit(q_.headRows()),
                           terms_.textHas(QStringLiteral("ly_v"), true, t, false), Dialect::limit(1));
        q.armArgs << q_.args << terms_.textArgs(t, true, false);
        return;
    }
    for (const int rows : {q_.pageRows, q_.headRows()}) {
        const QString name = QStringLiteral("ly_w%1").arg(q.walks.size());
        // The subquery hands its rows to the aggregates in its order.
        q.with << QStringLiteral("%1 AS MATERIALIZED (SELECT MIN(ly_k) FILTER (WHERE ly_fits) AS ly_k, "
                                 "array_position(array_agg(ly_fits), true) AS ly_at FROM "
                                 "(SELECT %2 AS ly_k, %3 AS ly_fits FROM %4 WHERE %2 >= %5 ORDER BY %2%6) ly_h)")
                      .arg(name, q_.key, terms_.textHas(column, true, t, false), search_.from(), q_.keyBound, Dialect::limit(rows));
        q.withArgs << terms_.textArgs(t, true, false) << q_.args << found_.base->second;
        q.arms << QStringLiteral("(SELECT ly_k FROM %1)").arg(name);
        q.walks << name;
    }
}

// The rows whose column holds the text, by the column's index (as
// contains asks it), kept apart so that their least key is not sought
// along the key index.
void PagedLocator::indexArm(AtOnce &q, const Trigram &index, const QString &column, const QString &t)
{
    const QString name = QStringLiteral("ly_x%1").arg(q.with.size());
    QString condition;
    if (t.toUcs4().size() <= 2 && !index.shortCondition.isEmpty()) {
        condition = index.shortCondition + terms_.textHas(column, true, t, false);
        q.withArgs << q_.args << t << terms_.textArgs(t, true, false);
    } else if (terms_.trigramAnswers(true, t)) {
        condition = terms_.textHas(column, true, t);
        q.withArgs << q_.args << terms_.textArgs(t, true);
    } else {
        // Nothing indexes the text: the walk along the key index.
        q.arms << QStringLiteral("(SELECT %1 FROM %2 WHERE %3 ORDER BY %1%4)")
                      .arg(q_.key, search_.from(), terms_.textHas(column, true, t, false), Dialect::limit(1));
        q.armArgs << q_.args << terms_.textArgs(t, true, false);
        return;
    }
    q.with << QStringLiteral("%1 AS MATERIALIZED (SELECT %2 AS ly_k FROM %3 WHERE %4)").arg(name, q_.key, search_.from(), condition);
    q.arms << QStringLiteral("(SELECT MIN(ly_k) FROM %1)").arg(name);
}

// The key found and its row number are kept apart: drawn into the count
// or the page, the arms would be asked again for each.
void PagedLocator::foundRow(AtOnce &q)
{
    q.with << QStringLiteral("ly_f AS MATERIALIZED (SELECT COALESCE(%1) AS ly_k)").arg(q.arms.join(QStringLiteral(", ")));
    q.withArgs << q.armArgs;
    QVariantList countArgs;
    QString rowOf = rowsBefore(QStringLiteral("ly_f.ly_k"), countArgs);
    if (!q.walks.isEmpty()) {
        // A walk is read only when the nearer one found nothing, so the
        // row is asked of the walks nearest first.
        QString whens;
        QVariantList walkArgs;
        for (const QString &w : std::as_const(q.walks)) {
            whens += QStringLiteral("WHEN ly_f.ly_k = (SELECT ly_k FROM %1) THEN ? + (SELECT ly_at FROM %1) - 1 ").arg(w);
            walkArgs << found_.base->first;
        }
        rowOf = QStringLiteral("(CASE %1ELSE %2 END)").arg(whens, rowOf);
        countArgs = walkArgs + countArgs;
    }
    q.with << QStringLiteral("ly_c AS MATERIALIZED (SELECT ly_k, %1 AS ly_row FROM ly_f WHERE ly_k IS NOT NULL)").arg(rowOf);
    q.withArgs << countArgs;
}

} // namespace ly::lookup
