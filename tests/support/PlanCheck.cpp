#include "support/PlanCheck.h"

#include <QHash>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

using ly::Connection;
using ly::TracedStatement;

namespace {

int unrecordedDepth = 0;

} // namespace

UnrecordedPart::UnrecordedPart() { ++unrecordedDepth; }
UnrecordedPart::~UnrecordedPart() { --unrecordedDepth; }

StatementRecorder::StatementRecorder(Connection &c) : c_(c)
{
    c_.setStatementTrace([this](const TracedStatement &s) {
        if (unrecordedDepth == 0)
            statements_.append(s);
    });
}

StatementRecorder::~StatementRecorder() { c_.setStatementTrace({}); }

const QStringList &growingTables()
{
    static const QStringList tables{
        // sales
        QStringLiteral("XS_QuotationMain"), QStringLiteral("XS_QuotationSub"), QStringLiteral("XS_ContractMain"),
        QStringLiteral("XS_ContractSub"), QStringLiteral("XS_OrderBillMain"), QStringLiteral("XS_OrderBillSub"),
        QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("Xs_ConsignBillSub"), QStringLiteral("Xs_InvoiceBillMain"),
        QStringLiteral("Xs_InvoiceBillSub"), QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("Xs_ReturnMoney"),
        QStringLiteral("Xs_MoneyWare"), QStringLiteral("Xs_Plan"), QStringLiteral("Xs_Sjgz"),
        QStringLiteral("Tr_roadlading"), QStringLiteral("Tr_RoadDeliver"), QStringLiteral("Tr_ShipDeliver"),
        // purchasing
        QStringLiteral("Cg_PurPlanMain"), QStringLiteral("Cg_PurPlanSub"), QStringLiteral("Cg_SplitUnite"),
        QStringLiteral("Cg_AskPriceMain"), QStringLiteral("Cg_AskPriceSub"), QStringLiteral("Cg_BaojiaBill"),
        QStringLiteral("Cg_PlanFeedback"), QStringLiteral("Cg_OrderFormMain"), QStringLiteral("Cg_OrderFormSub"),
        QStringLiteral("Cg_PurReciptMain"), QStringLiteral("Cg_PurReciptSub"), QStringLiteral("Cg_InvoiceMain"),
        QStringLiteral("Cg_InvoiceSub"), QStringLiteral("Cg_Account"),
        // warehouse and settlement
        QStringLiteral("Gy_InOutMain"), QStringLiteral("Gy_InoutSub"), QStringLiteral("KF_Ledger"),
        QStringLiteral("KF_MateLedger"), QStringLiteral("KF_Batch"), QStringLiteral("Kf_IssueMain"),
        QStringLiteral("Kf_IssueSub"), QStringLiteral("KF_MoveMain"), QStringLiteral("KF_MoveSub"),
        QStringLiteral("Kf_InventoryMain"), QStringLiteral("Kf_InventorySub"), QStringLiteral("Kf_BalanceMain"),
        QStringLiteral("Kf_BalanceSub"), QStringLiteral("Kf_BalanceRelation"), QStringLiteral("Chhs_Mate"),
        // the use log
        QStringLiteral("System_Log"),
    };
    return tables;
}

namespace {

bool growing(const QString &table)
{
    return growingTables().contains(table, Qt::CaseInsensitive);
}

bool explainable(const QString &sql)
{
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    return head == u"SELECT" || head == u"INSERT" || head == u"UPDATE" || head == u"DELETE" || head == u"WITH";
}

QString failure(const QSqlQuery &q) { return QStringLiteral("(could not be explained: %1)").arg(q.lastError().text()); }

// SQLite. The program says which cursor reads which b-tree (OpenRead and
// OpenWrite name its root page) and how: a cursor rewound to its first (or
// last) entry and stepped on reads its whole table or index, whereas a search
// seeks first. Aliases in the plan's text would not tell the tables apart.
QStringList sqliteScans(Connection &c, const TracedStatement &s, const QHash<long long, QString> &roots)
{
    QSqlQuery q(c.rawDatabase());
    if (!q.prepare(QStringLiteral("EXPLAIN ") + s.sql))
        return {failure(q)};
    for (int i = 0; i < s.values.size(); ++i)
        q.bindValue(i, s.values.at(i));
    if (!q.exec())
        return {failure(q)};
    QHash<long long, QString> tableOf; // cursor -> table of the b-tree it reads
    QSet<long long> rewound, stepped;
    while (q.next()) {
        const QString op = q.value(1).toString();
        const long long p1 = q.value(2).toLongLong();
        if ((op == u"OpenRead" || op == u"OpenWrite") && q.value(4).toLongLong() == 0)
            tableOf.insert(p1, roots.value(q.value(3).toLongLong()));
        else if (op == u"Rewind" || op == u"Last")
            rewound.insert(p1);
        else if (op == u"Next" || op == u"Prev")
            stepped.insert(p1);
    }
    QStringList scanned;
    for (const long long cursor : std::as_const(rewound))
        if (const QString t = tableOf.value(cursor); stepped.contains(cursor) && growing(t) && !scanned.contains(t))
            scanned << t;
    return scanned;
}

QString sqlitePlan(Connection &c, const TracedStatement &s)
{
    QSqlQuery q(c.rawDatabase());
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql))
        return {};
    for (int i = 0; i < s.values.size(); ++i)
        q.bindValue(i, s.values.at(i));
    QStringList lines;
    if (q.exec())
        while (q.next())
            lines << q.value(3).toString();
    return lines.join(u'\n');
}

// PostgreSQL: '?' become $1, $2, ... as the driver writes them, quoted text left alone.
QString numbered(const QString &sql)
{
    QString out;
    QChar quote;
    int n = 0;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'?') {
            out += QStringLiteral("$%1").arg(++n);
            continue;
        }
        out += ch;
    }
    return out;
}

void pgScans(const QJsonObject &plan, QStringList &scanned)
{
    const QString node = plan.value(u"Node Type").toString();
    const QString table = plan.value(u"Relation Name").toString();
    const bool wholeIndex =
        (node == u"Index Scan" || node == u"Index Only Scan") && !plan.contains(u"Index Cond");
    if ((node == u"Seq Scan" || wholeIndex) && growing(table) && !scanned.contains(table, Qt::CaseInsensitive))
        // Named as the list spells it: PostgreSQL keeps the names in lower case.
        scanned << growingTables().at(growingTables().indexOf(QRegularExpression(
                       QRegularExpression::escape(table), QRegularExpression::CaseInsensitiveOption)));
    for (const QJsonValue &child : plan.value(u"Plans").toArray())
        pgScans(child.toObject(), scanned);
}

// A sort of every row read; an incremental one sorts only rows that agree
// in the order an index gave, and stops with the limit.
bool pgSorts(const QJsonObject &plan)
{
    const QString node = plan.value(u"Node Type").toString();
    if (node == u"Sort")
        return true;
    for (const QJsonValue &child : plan.value(u"Plans").toArray())
        if (pgSorts(child.toObject()))
            return true;
    return false;
}

// The plan of a statement in JSON, prepared and explained as the driver runs
// it: PREPARE, then EXECUTE with the values the driver formats for it; its
// text in `planText` (or why it could not be explained, and no plan).
QJsonObject pgPlan(Connection &c, const TracedStatement &s, QString &planText)
{
    QSqlQuery q(c.rawDatabase());
    if (!q.exec(QStringLiteral("PREPARE ly_plan_check AS ") + numbered(s.sql))) {
        planText = failure(q);
        return {};
    }
    QStringList params;
    QSqlField f;
    for (const QVariant &v : s.values) {
        f.setMetaType(v.metaType());
        if (v.isNull())
            f.clear();
        else
            f.setValue(v);
        params << c.rawDatabase().driver()->formatValue(f);
    }
    const QString execute = params.isEmpty() ? QStringLiteral("EXECUTE ly_plan_check")
                                             : QStringLiteral("EXECUTE ly_plan_check (%1)").arg(params.join(u','));
    QJsonObject plan;
    if (q.exec(QStringLiteral("EXPLAIN (FORMAT JSON) ") + execute) && q.next()) {
        plan = QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array().at(0).toObject().value(u"Plan").toObject();
        if (q.exec(QStringLiteral("EXPLAIN ") + execute))
            while (q.next())
                planText += q.value(0).toString() + u'\n';
    } else {
        planText = failure(q);
    }
    q.exec(QStringLiteral("DEALLOCATE ly_plan_check"));
    return plan;
}

// Each statement the engines explain, each text once.
QVector<TracedStatement> explainableOnce(const QVector<TracedStatement> &statements)
{
    QVector<TracedStatement> out;
    QSet<QString> seen;
    for (const TracedStatement &s : statements)
        if (!seen.contains(s.sql) && explainable(s.sql)) {
            seen.insert(s.sql);
            out.append(s);
        }
    return out;
}

QStringList pgScans(Connection &c, const TracedStatement &s, QString &planText)
{
    const QJsonObject plan = pgPlan(c, s, planText);
    if (plan.isEmpty())
        return {planText};
    QStringList scanned;
    pgScans(plan, scanned);
    return scanned;
}

} // namespace

QStringList planScans(Connection &explainer, const QVector<TracedStatement> &statements)
{
    const bool pg = explainer.engine() == ly::Engine::PostgreSQL;
    QHash<long long, QString> roots;
    if (pg) {
        // A handful of rows makes every sequential scan cheapest: switched
        // off, the plan shows whether an index could serve the statement.
        explainer.executeDirect(QStringLiteral("SET enable_seqscan = off"));
    } else {
        const ly::RecordSet rs =
            explainer.query(QStringLiteral("SELECT rootpage, tbl_name FROM sqlite_schema WHERE rootpage > 0"));
        for (int r = 0; r < rs.recordCount(); ++r)
            roots.insert(rs.toInt64(r, 0), rs.text(r, 1));
    }
    QStringList found;
    for (const TracedStatement &s : explainableOnce(statements)) {
        QString plan;
        QStringList scanned = pg ? pgScans(explainer, s, plan) : sqliteScans(explainer, s, roots);
        if (scanned.isEmpty())
            continue;
        if (!pg) {
            // A MAX() or MIN() read from the end of an index steps no
            // further, though its program holds the step: a plan without
            // any SCAN reads nothing whole.
            plan = sqlitePlan(explainer, s);
            if (!plan.contains(QRegularExpression(QStringLiteral("(^|\n)SCAN "))))
                continue;
        }
        found << QStringLiteral("reads %1 whole:\n%2\n%3").arg(scanned.join(QStringLiteral(", ")), s.sql, plan);
    }
    return found;
}

QStringList planSorts(Connection &explainer, const QVector<TracedStatement> &statements)
{
    const bool pg = explainer.engine() == ly::Engine::PostgreSQL;
    // A sort of a handful of rows is what the planner prefers for empty
    // tables: switched off with the sequential scans, the plan shows whether
    // an index could give the order.
    if (pg) {
        explainer.executeDirect(QStringLiteral("SET enable_seqscan = off"));
        explainer.executeDirect(QStringLiteral("SET enable_sort = off"));
    }
    QStringList found;
    for (const TracedStatement &s : explainableOnce(statements)) {
        QString plan;
        bool sorts = false;
        if (pg) {
            sorts = pgSorts(pgPlan(explainer, s, plan));
        } else {
            plan = sqlitePlan(explainer, s);
            // Not "FOR RIGHT PART OF ORDER BY", which sorts rows that agree
            // in the order's first keys as the index gives them.
            sorts = plan.contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY"));
        }
        if (sorts)
            found << QStringLiteral("sorts its rows:\n%1\n%2").arg(s.sql, plan);
    }
    if (pg)
        explainer.executeDirect(QStringLiteral("RESET enable_sort"));
    return found;
}
