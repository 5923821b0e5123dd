/*
 * Adds an operator's customer or warehouse range to the SQL that reads rows for him. A registry of
 * relations says which column or special term judges a row, and rangeTerm turns an entry and a
 * range into a condition with its values. withinRange cuts the statement into tokens, walks its
 * SELECTs, notes the texts to put in and rebuilds the text and the argument list together, so that
 * each placeholder keeps its value. ReadsWithinRange does the same through a filter on the
 * connection for as long as it lives, and a marked statement passes unchanged. The registry must
 * stay as it was built, since lookups hand out pointers into it.
 */
#include "core/OperatorReads.h"

#include "core/OptionTests.h"
#include "core/RangeTerms.h"
#include "db/Connection.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace ly {

namespace {

RangedRelation customer(const char *name, const char *column, bool master = false)
{
    // The members left out, customerColumns and through, keep their defaults: no second customer
    // column and no special term.
    return {QString::fromLatin1(name), RangeKind::Customer, {QString::fromLatin1(column)}, master};
}

RangedRelation warehouse(const char *name, QStringList columns, bool master = false)
{
    // Taken with a list for a relation that names several warehouses; rangeTerm then makes one
    // condition for each column and joins them with AND.
    return {QString::fromLatin1(name), RangeKind::Warehouse, std::move(columns), master};
}

RangedRelation warehouse(const char *name, const char *column = "WhCode", bool master = false)
{
    // The list overload has no default for its columns, so a call with the name alone comes here
    // and gets WhCode.
    return warehouse(name, QStringList{QString::fromLatin1(column)}, master);
}

// A list of warehouse documents naming their customer in `customerColumn`.
RangedRelation warehouseList(const char *name, const char *customerColumn)
{
    // The kind stays Warehouse, so the warehouse range still holds; the customer column only adds
    // a second condition when the range also limits customers.
    RangedRelation r = warehouse(name);
    r.customerColumns = QStringList{QString::fromLatin1(customerColumn)};
    return r;
}

// A settlement bill is the operator's through the receipts it settled: with
// costed material receipts made by the warehouse, the bills sharing an
// invoice with a bill whose costed receipt lies in one of his warehouses;
// without, those sharing an invoice with a bill that settled a receipt of
// one of his warehouses (a line of it costed), and every bill that settled
// no receipt. The option is read within the statement, as it stands.
QueryCondition settlementBillTerm(const QString &qualifier, const QString &operatorCode)
{
    // Both branches of the statement below join Gy_InOutMain as ly_m, so this one condition serves
    // in both. The alias here and in the SQL must change together.
    const QueryCondition his = operatorWarehouseCondition(QStringLiteral("ly_m.WhCode"), operatorCode);
    const QueryCondition costed = clrkdKfscOptionAnyTest();
    const QString id = qualifier + QStringLiteral(".BalanceMainId");
    // The option test decides between the two branches inside the database: %1 opens the first,
    // NOT %1 the second. The arg() call with three texts fills the markers in one pass, so a
    // percent sign within an inserted condition is not taken for a marker. The outer parentheses
    // hold the OR together when rangeTerm or the statement's own condition is joined on with AND.
    const QString sql =
        QStringLiteral(
            "((%1 AND %2 IN (SELECT ly_r.BalanceMainId FROM Kf_BalanceRelation ly_r WHERE ly_r.InvoiceMainID <> 0 "
            "AND ly_r.InvoiceMainID IN (SELECT ly_r2.InvoiceMainID FROM Kf_BalanceRelation ly_r2 "
            "JOIN Gy_InOutMain ly_m ON ly_m.BanlanceId = ly_r2.BalanceMainId WHERE ly_r2.InvoiceMainID <> 0 "
            "AND ly_m.BillCode = '1212' AND %3))) "
            "OR (NOT %1 AND %2 IN (SELECT ly_r.BalanceMainId FROM Kf_BalanceRelation ly_r "
            "WHERE NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation ly_x WHERE ly_x.BalanceMainId = ly_r.BalanceMainId "
            "AND ly_x.InOutMainId <> 0) OR (ly_r.InvoiceMainID <> 0 AND ly_r.InvoiceMainID IN "
            "(SELECT ly_r2.InvoiceMainID FROM Kf_BalanceRelation ly_r2 WHERE ly_r2.InvoiceMainID <> 0 "
            "AND ly_r2.BalanceMainId IN (SELECT ly_r3.BalanceMainId FROM Kf_BalanceRelation ly_r3 "
            "JOIN Gy_InOutMain ly_m ON ly_m.InOutMainID = ly_r3.InOutMainId WHERE ly_m.BillCode IN ('1201', '1211') "
            "AND %3 AND EXISTS (SELECT 1 FROM Gy_InoutSub ly_s WHERE ly_s.InOutMainID = ly_m.InOutMainID "
            "AND ly_s.BalanceDate IS NOT NULL)))))))")
            .arg(costed.sql, id, his.sql);
    // Values are bound by position and the text holds the markers in the order %1, %3, %1, %3 (%2
    // is a column and has no value), so the values of both conditions go in twice, in that same
    // order. Moving a marker in the SQL means moving its values here.
    QVariantList args = costed.args;
    args += his.args;
    args += costed.args;
    args += his.args;
    return {sql, args};
}

RangedRelation settlementBills(const char *name)
{
    // With `through` set, rangeTerm does not look at the column given here; settlementBillTerm
    // writes BalanceMainId itself. The kind is still Warehouse, so the term applies when the range
    // limits warehouses.
    RangedRelation r = warehouse(name, "BalanceMainId");
    r.through = &settlementBillTerm;
    return r;
}

} // namespace

// To range a further relation, add its row here: lookup and rewriting follow from the table. The
// rows for Gy_Customer and Gy_V_Warehouse must stay, with their code as first column, because
// codesInRange uses them without testing that they were found.
const QVector<RangedRelation> &rangedRelations()
{
    // A customer's contacts are read for a customer a field has taken
    // already, in his range or by the platform's own rule: they are not
    // kept again. The sales side's documents and their views keep to
    // customers (their warehouse is where the goods go out from, the
    // warehouse's own issue judges it); the warehouse side's documents, the
    // notices of goods to come in and the stock with its ledgers keep to
    // warehouses (a sales issue's customer is its delivery's, whoever the
    // warehouse keeper is). The lists of warehouse documents that show their
    // customer (the sales issues, the journal, the issue summaries) keep a
    // salesperson to his customers too; the stock's movements
    // (kf_v_inout, Gy_InOutMain), which the summaries and ledgers add up,
    // stay whole over customers, so that a balance is the warehouse's. The
    // settlement bills are his through the receipts they settled.
    static const QVector<RangedRelation> relations{
        customer("Gy_Customer", "CusCode", true),
        customer("Gy_V_Customer", "CusCode", true),
        customer("XS_QuotationMain", "CusCode"),
        customer("Xs_V_Quotation", "CusCode"),
        customer("XS_ContractMain", "CusCode"),
        customer("Xs_V_Contract", "CusCode"),
        customer("XS_OrderBillMain", "CusCode"),
        customer("Xs_V_OrderBill", "CusCode"),
        customer("Xs_ConsignBillMain", "cusCode"),
        customer("Xs_V_ConsignBill", "cusCode"),
        customer("Xs_V_ConsignLine", "cusCode"),
        customer("Xs_V_InvoiceConsign", "cusCode"),
        customer("Xs_InvoiceBillMain", "cusCode"),
        customer("Xs_InvoiceBillSub", "cusCode"),
        customer("Xs_V_InvoiceBill", "CusCode"),
        customer("Xs_ReturnMoney", "cusCode"),
        customer("Xs_V_ReturnMoney", "CusCode"),
        customer("Xs_MoneyWare", "cuscode"),
        customer("Xs_V_MoneyWare", "CusCode"),
        customer("Xs_PriceList", "CusCode"),
        customer("Xs_V_PriceList", "CusCode"),
        customer("Xs_Plan", "CusCode"),
        customer("Xs_V_CusPlanExe", "CusCode"),
        customer("Xs_Sjgz", "CusCode"),
        customer("Gy_V_ShiJianLeiXing", "CusCode"),
        customer("Xs_V_CountAccount", "CusCode"),
        customer("Xs_V_FlowAnalysis", "CusCode"),
        customer("Xs_V_FrameAnalysis", "CusCode"),
        customer("Xs_V_MarketAnalysis", "CusCode"),
        customer("Xs_V_RiseAnalysis", "CusCode"),
        customer("Xs_V_SaleThing", "CusCode"),
        customer("Xs_V_WareAnalysis", "CusCode"),

        warehouse("Gy_V_Warehouse", "WhCode", true),
        warehouse("KF_V_WhLimit", "WhCode", true),
        warehouse("KF_MArea"),
        warehouse("KF_V_Area"),
        warehouse("Gy_InOutMain"),
        warehouse("kf_v_inout"),
        warehouse("kf_v_mateinout"),
        warehouseList("KF_V_InOutList", "CusCode"),
        warehouseList("KF_V_InOutJournal", "CusCode"),
        warehouse("KF_V_InOutLine"),
        warehouse("KF_V_InOutClass"),
        warehouseList("Kf_V_SellOut", "CusCode"),
        warehouse("KF_V_StockIn"),
        warehouse("KF_V_MateIn"),
        warehouse("KF_V_MateOut"),
        warehouse("KF_V_OtherIn"),
        warehouse("KF_V_OtherOut"),
        warehouse("KF_V_ProductIn"),
        warehouse("KF_V_StartStockIn"),
        warehouse("KF_V_Start"),
        warehouse("Kf_StartMain"),
        warehouse("KF_V_PDD"),
        warehouse("Kf_InventoryMain"),
        warehouse("KF_MoveMain", QStringList{QStringLiteral("WhCode1"), QStringLiteral("WhCode2")}),
        warehouse("KF_V_DBD", QStringList{QStringLiteral("WhCode1"), QStringLiteral("WhCode2")}),
        warehouse("Kf_IssueMain", "Whcode"),
        warehouse("KF_V_IssueApply"),
        warehouse("Kf_V_ConsignBill", "StorageCode"),
        warehouse("Cg_PurReciptMain"),
        warehouse("Cg_V_PurRecipt"),
        warehouse("kf_V_PurRecipt"),
        warehouse("Kf_NowQuan"),
        warehouse("KF_V_NowQuan"),
        warehouse("KF_Batch"),
        warehouse("kf_V_Batch"),
        warehouse("KF_V_MBatch"),
        warehouse("KF_Ledger"),
        warehouse("KF_V_Ledger"),
        warehouse("KF_MateLedger"),
        warehouse("kf_v_mledger"),
        warehouse("KF_V_BalanceInOut"),
        warehouse("Chhs_Mate"),
        warehouse("kf_v_alertexceed"),
        warehouse("kf_v_alertmin"),
        warehouse("kf_v_alertsafe"),
        warehouse("kf_v_alerttime_inout"),
        warehouse("kf_V_Alerttime_start"),
        warehouse("KF_V_AlertWareAge"),
        settlementBills("Kf_BalanceMain"),
        settlementBills("KF_V_Banlance"),
    };
    // The vector is built at the first call and is const from then on; rangedRelation keeps
    // addresses of its elements.
    return relations;
}

// The rewriting does not consult this list: a relation is read whole because rangedRelations has
// no row for it. An entry here records the reason and changes no statement.
const QVector<WholeRelation> &wholeRelations()
{
    static const QVector<WholeRelation> relations{
        {QStringLiteral("gy_warehouse"), QStringLiteral("the warehouse file: a sales document and a material name any "
                                                        "warehouse; the warehouse side reads them through its views")},
        {QStringLiteral("gy_whlimit"), QStringLiteral("the rights themselves, which every range reads")},
        {QStringLiteral("Gy_V_WarehousePower"), QStringLiteral("the rights windows of the administrator")},
        {QStringLiteral("gy_material"), QStringLiteral("a material's own warehouse is a default, not a place of stock")},
        {QStringLiteral("Gy_V_material"), QStringLiteral("a material's own warehouse is a default, not a place of stock")},
        {QStringLiteral("Cg_V_Material"), QStringLiteral("a material's own warehouse is a default, not a place of stock")},
        {QStringLiteral("Gy_Maxnum"), QStringLiteral("the numbering of documents")},
        {QStringLiteral("KF_BatchUnassigned"),
         QStringLiteral("stock arithmetic: what a batch holds beyond its source lines, read by the posting")},
        {QStringLiteral("Gy_V_Customer_lin"), QStringLiteral("a customer's contacts, read for a customer a field took")},
    };
    return relations;
}

// Here too the effect comes from elsewhere: these relations have a row in rangedRelations whose
// customerColumns is empty, so rangeTerm adds no customer condition for them.
const QVector<WholeRelation> &wholeOverCustomers()
{
    static const QVector<WholeRelation> relations{
        {QStringLiteral("Gy_InOutMain"),
         QStringLiteral("the stock's documents: the summaries add them up, every action judges them by warehouse")},
        {QStringLiteral("kf_v_inout"),
         QStringLiteral("the stock's movements, which the summaries and ledgers add up into the warehouse's balance")},
        {QStringLiteral("kf_v_mateinout"),
         QStringLiteral("the material side's movements, which its ledger adds up into the warehouse's balance")},
        {QStringLiteral("Kf_V_ConsignBill"),
         QStringLiteral("the deliveries a sales issue is filled from: the issue is the warehouse's, its store judges "
                        "it by warehouse")},
    };
    return relations;
}

const RangedRelation *rangedRelation(const QString &name)
{
    // Built once, with upper-case names as keys, so that " gy_customer " finds the row of
    // Gy_Customer. Two rows whose names differ only in case would share a key, and the later one
    // would replace the earlier.
    static const QHash<QString, const RangedRelation *> byName = [] {
        QHash<QString, const RangedRelation *> h;
        for (const RangedRelation &r : rangedRelations())
            h.insert(r.name.toUpper(), &r);
        return h;
    }();
    return byName.value(name.trimmed().toUpper(), nullptr);
}

std::optional<QueryCondition> rangeTerm(const RangedRelation &relation, const QString &qualifier,
                                        const ReadRange &range)
{
    QStringList terms;
    QVariantList args;
    const auto add = [&](const QueryCondition &t) {
        terms << t.sql;
        args += t.args;
    };
    // The relation's kind picks which operator code of the range counts. When that code is absent,
    // neither `through` nor the columns add anything.
    const std::optional<QString> &of = relation.kind == RangeKind::Customer ? range.customersOf : range.warehousesOf;
    if (of && relation.through) {
        add(relation.through(qualifier, *of));
    } else if (of) {
        // For KF_MoveMain read as m this gives a condition on m.WhCode1 and another on m.WhCode2,
        // both of which must hold. The negated master flag tells the condition whether the row is
        // a document or the master itself.
        for (const QString &column : relation.columns) {
            const QString c = qualifier + u'.' + column;
            add(relation.kind == RangeKind::Customer ? operatorCustomerCondition(c, *of, range.purpose, !relation.master)
                                                     : operatorWarehouseCondition(c, *of, !relation.master));
        }
    }
    // Tested apart from the kind, so a list of warehouse documents can be limited by customer even
    // when the range sets no warehouse limit.
    if (range.customersOf)
        for (const QString &column : relation.customerColumns)
            add(salespersonCustomerCondition(qualifier + u'.' + column, *range.customersOf));
    // No value means that there is nothing to add, which callers tell apart from a condition: they
    // leave the statement or the codes alone.
    if (terms.isEmpty())
        return std::nullopt;
    // Terms and values were gathered side by side, so the values stand in the order of the joined
    // text. Terms are joined without parentheses of their own, so each must hold together under
    // AND, as settlementBillTerm does by wrapping its OR.
    return QueryCondition{terms.join(QStringLiteral(" AND ")), args};
}

std::optional<QueryCondition> codesInRange(RangeKind kind, const ReadRange &range)
{
    const RangedRelation *master = rangedRelation(kind == RangeKind::Customer ? QStringLiteral("Gy_Customer")
                                                                               : QStringLiteral("Gy_V_Warehouse"));
    // The alias given here must be the one in the statement below. For customers the result reads
    // SELECT ly_o.CusCode FROM Gy_Customer ly_o WHERE, followed by the term.
    const std::optional<QueryCondition> term = rangeTerm(*master, QStringLiteral("ly_o"), range);
    if (!term)
        return std::nullopt;
    return QueryCondition{
        QStringLiteral("SELECT ly_o.%1 FROM %2 ly_o WHERE %3").arg(master->columns.first(), master->name, term->sql),
        term->args};
}

namespace {

// One value for the whole program, empty until setRangeLeftOut fills it. An empty std::function
// throws when called, which is why `ranged` tests it first.
std::function<bool(const QString &)> &leftOut()
{
    static std::function<bool(const QString &)> f;
    return f;
}

// A statement's text cut into what matters here: words (upper-cased),
// the '?' placeholders, parentheses and commas, each with where it stands;
// literals, quoted names and comments are passed over whole.
struct Token {
    // Other covers literals, quoted names, dots, operators and digits. They stay in the sequence
    // so that a look at the next token sees what really stands there; white space and comments
    // leave no token.
    enum Kind { Word, Param, Open, Close, Comma, Other } kind = Other;
    qsizetype at = 0;  // first character
    qsizetype end = 0; // one past the last
    QString word;      // upper case, for a word
};

QVector<Token> tokens(const QString &sql)
{
    QVector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A doubled quote belongs to the text and does not end it: 'a''b' is one token from 0 to
        // 6. Keeping the literal whole means that a question mark, a parenthesis or a word like
        // FROM within it is not counted. A literal that is never closed runs to the end of the
        // text.
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append({Token::Other, i, std::min(j + 1, n), {}});
            i = j + 1;
            continue;
        }
        // The scan goes on at the line break, which is then skipped as white space; without one
        // the comment takes the rest of the text.
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype j = sql.indexOf(u'\n', i);
            i = j < 0 ? n : j;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 2;
            continue;
        }
        // A dot is no part of a word, so c.CusCode gives the word C, an Other and the word
        // CUSCODE. The text is upper-cased for comparing; the offsets still lead to the original
        // spelling.
        if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n && wordChar(sql.at(j)))
                ++j;
            out.append({Token::Word, i, j, sql.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        const Token::Kind kind = c == u'?'   ? Token::Param
                                 : c == u'(' ? Token::Open
                                 : c == u')' ? Token::Close
                                 : c == u',' ? Token::Comma
                                             : Token::Other;
        out.append({kind, i, i + 1, {}});
        ++i;
    }
    return out;
}

// Answers false past the last token, so callers may look ahead without testing the index. `word`
// must be given in upper case, as the tokens are.
bool isWord(const QVector<Token> &t, qsizetype i, const char *word)
{
    return i < t.size() && t.at(i).kind == Token::Word && t.at(i).word == QLatin1String(word);
}

// The token after the parenthesis that `open` opens closes (or the end).
qsizetype pastGroup(const QVector<Token> &t, qsizetype open)
{
    // `open` must be the index of an Open token. For the tokens ( a ( b ) ) c, starting at 0, the
    // depth goes 1, 2, 1, 0 and the answer is 6, the place of c.
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t.at(i).kind == Token::Open)
            ++depth;
        else if (t.at(i).kind == Token::Close && --depth == 0)
            return i + 1;
    }
    // A group that is never closed reaches to the end, so the loops that jump by this answer still
    // move forward and finish.
    return t.size();
}

const QSet<QString> &clauseWords()
{
    // Words that may follow a relation directly and so cannot be its alias. Without this set, FROM
    // Gy_Customer WHERE would take WHERE as the alias and the condition would be missed.
    static const QSet<QString> words{
        QStringLiteral("WHERE"),  QStringLiteral("JOIN"),   QStringLiteral("INNER"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("FULL"),   QStringLiteral("CROSS"),     QStringLiteral("NATURAL"),
        QStringLiteral("ON"),     QStringLiteral("USING"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"),  QStringLiteral("OFFSET"),    QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"), QStringLiteral("FOR"),
        QStringLiteral("FETCH"),  QStringLiteral("AS"),     QStringLiteral("OUTER"),     QStringLiteral("LATERAL")};
    return words;
}

// Where a SELECT's FROM list ends and what follows it: the words after
// which its WHERE clause, or the place a WHERE clause would stand, ends.
const QSet<QString> &afterWhereWords()
{
    static const QSet<QString> words{QStringLiteral("GROUP"),  QStringLiteral("HAVING"),    QStringLiteral("WINDOW"),
                                     QStringLiteral("ORDER"),  QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),
                                     QStringLiteral("FETCH"),  QStringLiteral("FOR"),       QStringLiteral("UNION"),
                                     QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT")};
    return words;
}

// One text put in at a place of the original statement, with the values of
// its placeholders.
struct Insert {
    // A character offset in the original text, not a token index and not an offset in the rebuilt
    // text.
    qsizetype at = 0;
    QString text;
    QVariantList args;
};

// A walk over the tokens by recursive descent: `query` handles WITH parts and set operators,
// `select` handles one SELECT, and each calls `query` for a nested query that supplies rows. It
// changes no text; it only notes sources and inserts for the caller to use after run().
class Ranger {
public:
    // Keeps a reference to the text and the pointer to the range, so both must outlive the object.
    // A null range means that sources are gathered and nothing is put in.
    Ranger(const QString &sql, const ReadRange *range) : sql_(sql), t_(tokens(sql)), range_(range) {}

    // Walks the statement; the relations read and what to put in.
    void run() { query(0, t_.size(), true); }

    // In the order the walk meets them: relations within WITH parts come before those of the main
    // SELECT. A relation read twice stands here twice, and the name of a WITH part is listed like
    // a table's when a SELECT reads from it.
    QStringList sources;
    bool reads = false; // the statement is a query (not a write with a WITH part)
    QVector<Insert> inserts;

private:
    // A query expression between tokens [b, e): WITH parts, then SELECTs
    // joined by set operators, then the order and limit of the whole.
    void query(qsizetype b, qsizetype e, bool whole = false)
    {
        qsizetype i = b;
        if (isWord(t_, i, "WITH")) {
            ++i;
            if (isWord(t_, i, "RECURSIVE"))
                ++i;
            // One turn for each WITH part, entered with `i` on the part's name; a comma leads to
            // the next part, anything else ends the list.
            while (i < e) {
                // name [(columns)] AS [NOT] [MATERIALIZED] (body)
                ++i;
                if (i < e && t_.at(i).kind == Token::Open)
                    i = pastGroup(t_, i);
                if (isWord(t_, i, "AS"))
                    ++i;
                if (isWord(t_, i, "NOT"))
                    ++i;
                if (isWord(t_, i, "MATERIALIZED"))
                    ++i;
                if (i < e && t_.at(i).kind == Token::Open) {
                    const qsizetype past = pastGroup(t_, i);
                    // Only a body that begins as a query is walked; one that writes, such as an
                    // INSERT with RETURNING, is stepped over. The end passed on is the index of
                    // the body's closing parenthesis.
                    if (isWord(t_, i + 1, "SELECT") || isWord(t_, i + 1, "WITH"))
                        query(i + 1, past - 1);
                    i = past;
                }
                if (i < e && t_.at(i).kind == Token::Comma) {
                    ++i;
                    continue;
                }
                break;
            }
        }
        // Set for the outermost call alone, so that nested queries do not overwrite it. After WITH
        // parts followed by INSERT or UPDATE it stays false, and `ranged` then drops the inserts
        // noted within those parts.
        if (whole)
            reads = i < e && (isWord(t_, i, "SELECT") || t_.at(i).kind == Token::Open);
        // Each branch: a SELECT, or a parenthesised query.
        while (i < e) {
            if (t_.at(i).kind == Token::Open) {
                const qsizetype past = pastGroup(t_, i);
                if (isWord(t_, i + 1, "SELECT") || isWord(t_, i + 1, "WITH"))
                    query(i + 1, past - 1);
                i = past;
            } else if (isWord(t_, i, "SELECT")) {
                i = select(i, e);
            } else {
                return;
            }
            // For a SELECT from x UNION ALL a SELECT from y, the first `select` stops at UNION,
            // and the loop goes on with the second, which gets a range of its own.
            if (isWord(t_, i, "UNION") || isWord(t_, i, "INTERSECT") || isWord(t_, i, "EXCEPT")) {
                ++i;
                if (isWord(t_, i, "ALL") || isWord(t_, i, "DISTINCT"))
                    ++i;
                continue;
            }
            // What remains here is the ORDER BY or LIMIT of the whole, which reads no relation as
            // a row source.
            return;
        }
    }

    // The SELECT at `b`: its first relation ranged; answers where it ends
    // (a set operator, the order of the whole, the end).
    qsizetype select(qsizetype b, qsizetype e)
    {
        qsizetype i = b + 1;
        qsizetype from = -1;
        // Its FROM at its own depth.
        while (i < e) {
            const Token &k = t_.at(i);
            // Groups in the select list are jumped over, so the FROM in a scalar subquery or in
            // EXTRACT(YEAR FROM d) is not taken for this SELECT's own.
            if (k.kind == Token::Open) {
                i = pastGroup(t_, i);
                continue;
            }
            if (k.kind == Token::Close)
                return i;
            if (k.kind == Token::Word && k.word == QLatin1String("FROM")) {
                from = i;
                break;
            }
            // A SELECT without FROM, such as SELECT 1 UNION, ends here and adds neither a source
            // nor a range.
            if (k.kind == Token::Word && afterWhereWords().contains(k.word))
                return i;
            ++i;
        }
        if (from < 0)
            return i;
        // Its first item: a relation with its alias, or a derived table.
        qsizetype item = from + 1;
        QString relation, qualifier;
        if (item < e && t_.at(item).kind == Token::Open) {
            // The range goes inside the derived table, on the relation that its rows come from.
            // `relation` stays empty, so the outer SELECT gets no term of its own.
            const qsizetype past = pastGroup(t_, item);
            if (isWord(t_, item + 1, "SELECT") || isWord(t_, item + 1, "WITH"))
                query(item + 1, past - 1);
            item = past;
        } else if (item < e && t_.at(item).kind == Token::Word &&
                   !(item + 1 < e && t_.at(item + 1).kind == Token::Open)) {
            // Reached only when no parenthesis follows the word, so a function in FROM is neither
            // a source nor ranged. Names are cut from the original text to keep their spelling.
            relation = sql_.mid(t_.at(item).at, t_.at(item).end - t_.at(item).at);
            qualifier = relation;
            ++item;
            if (isWord(t_, item, "AS"))
                ++item;
            // The term must use the alias when there is one, since SQL hides the table's name
            // behind it: FROM Gy_Customer c gives the qualifier c, FROM Gy_Customer gives
            // Gy_Customer.
            if (item < e && t_.at(item).kind == Token::Word && !clauseWords().contains(t_.at(item).word)) {
                qualifier = sql_.mid(t_.at(item).at, t_.at(item).end - t_.at(item).at);
                ++item;
            }
        }
        // The rest of the SELECT: where its WHERE clause begins and ends.
        qsizetype where = -1, whereEnd = -1;
        i = item;
        while (i < e) {
            const Token &k = t_.at(i);
            // Jumping over groups keeps the WHERE of a subquery, in a join or in a condition, from
            // being taken for this SELECT's. Joined relations are passed without being ranged.
            if (k.kind == Token::Open) {
                i = pastGroup(t_, i);
                continue;
            }
            if (k.kind == Token::Close)
                break;
            if (k.kind == Token::Word && k.word == QLatin1String("WHERE") && where < 0) {
                where = i;
            } else if (k.kind == Token::Word && afterWhereWords().contains(k.word)) {
                break;
            }
            ++i;
        }
        // One past the last token of the condition, which may equal the token count. In a derived
        // table it is the closing parenthesis, so that the inserted text lands before it.
        whereEnd = i;
        if (!relation.isEmpty()) {
            sources << relation.toUpper();
            if (range_)
                rangeOf(relation, qualifier, where, whereEnd);
        }
        return i;
    }

    void rangeOf(const QString &relation, const QString &qualifier, qsizetype where, qsizetype whereEnd)
    {
        const RangedRelation *r = rangedRelation(relation);
        if (!r)
            return;
        const std::optional<QueryCondition> term = rangeTerm(*r, qualifier, *range_);
        if (!term)
            return;
        // Turns the token index into a character offset; with no token left, the text is added at
        // the very end of the statement.
        const qsizetype end = whereEnd < t_.size() ? t_.at(whereEnd).at : sql_.size();
        if (where >= 0) {
            // The existing condition is put in parentheses because AND binds tighter than OR.
            // WHERE a = 1 OR b = 2 becomes WHERE term AND ( a = 1 OR b = 2), and without them a
            // row with b = 2 would pass outside the range.
            inserts.append({t_.at(where).end, QStringLiteral(" %1 AND (").arg(term->sql), term->args});
            inserts.append({end, QStringLiteral(") "), {}});
        } else {
            // Placed after the joins and before GROUP, ORDER, LIMIT or a set operator, the one
            // spot where SQL accepts a WHERE clause.
            inserts.append({end, QStringLiteral(" WHERE %1 ").arg(term->sql), term->args});
        }
    }

    const QString &sql_;
    const QVector<Token> t_;
    const ReadRange *range_;
};

// An SQL comment, so it changes nothing in what the database runs. readsWhole looks for it at the
// very end, so text added after it would undo the mark.
const QLatin1String kWholeMark(" /* read whole on purpose */");

// Written once for both statement types; a Statement needs a default constructor and the members
// sql and args.
template <class Statement> Statement ranged(const Statement &statement, const ReadRange &range)
{
    if (range.isEmpty() || readsWhole(statement.sql) || (leftOut() && leftOut()(statement.sql)))
        return statement;
    Ranger r(statement.sql, &range);
    r.run();
    if (r.inserts.isEmpty() || !r.reads)
        return statement;
    // The rebuilding below goes through the text once, forwards, so the inserts must be in order
    // of place. The stable sort keeps two at the same place in the order they were noted.
    std::stable_sort(r.inserts.begin(), r.inserts.end(), [](const Insert &a, const Insert &b) { return a.at < b.at; });
    // The original's placeholders keep their values in order; each text put
    // in brings its own where it stands.
    const QVector<Token> t = tokens(statement.sql);
    Statement out;
    qsizetype copied = 0, token = 0, arg = 0;
    for (const Insert &in : std::as_const(r.inserts)) {
        // Hands over the original values whose placeholders stand before this insert, and then
        // come the insert's own. With SELECT ? FROM Gy_Customer c WHERE c.a = ?, the values x and
        // y and a term with the value o, the result is x, o, y.
        for (; token < t.size() && t.at(token).at < in.at; ++token)
            if (t.at(token).kind == Token::Param && arg < statement.args.size())
                out.args << statement.args.at(arg++);
        out.sql += QStringView(statement.sql).mid(copied, in.at - copied);
        out.sql += in.text;
        out.args += in.args;
        copied = in.at;
    }
    out.sql += QStringView(statement.sql).mid(copied);
    // Takes the values of the placeholders after the last insert, and any beyond the number of
    // placeholders, so that none of the caller's values is dropped.
    for (; arg < statement.args.size(); ++arg)
        out.args << statement.args.at(arg);
    return out;
}

} // namespace

QueryCondition withinRange(const QueryCondition &statement, const ReadRange &range)
{
    return ranged(statement, range);
}

StoredQuery withinRange(const StoredQuery &statement, const ReadRange &range)
{
    return ranged(statement, range);
}

QueryCondition readWhole(QueryCondition statement)
{
    // Tested first, so marking a statement twice leaves a single mark.
    if (!readsWhole(statement.sql))
        statement.sql += kWholeMark;
    return statement;
}

bool readsWhole(const QString &sql)
{
    return sql.endsWith(kWholeMark);
}

QStringList rowSources(const QString &sql)
{
    // Without a range rangeOf is not called, so the text is only read. A plain write gives an
    // empty list.
    Ranger r(sql, nullptr);
    r.run();
    return r.sources;
}

RecordSet readWithinRange(Connection &conn, const QueryCondition &statement, const ReadRange &range)
{
    const QueryCondition q = withinRange(statement, range);
    return conn.query(q.sql, q.args);
}

QVariant scalarWithinRange(Connection &conn, const QueryCondition &statement, const ReadRange &range)
{
    const QueryCondition q = withinRange(statement, range);
    return conn.scalar(q.sql, q.args);
}

ReadsWithinRange::ReadsWithinRange(Connection &conn, const ReadRange &range) : conn_(conn)
{
    // The range is captured by value, so the caller's object need not live on. The new filter does
    // not call the one it replaces; that one is kept for the destructor.
    previous_ = conn.setReadFilter([range](QString &sql, QVariantList &args) {
        // Text and values are replaced together, since the added conditions bring placeholders of
        // their own. A statement marked by readWhole comes back as it was.
        QueryCondition q = withinRange(QueryCondition{sql, args}, range);
        sql = std::move(q.sql);
        args = std::move(q.args);
    });
}

ReadsWithinRange::~ReadsWithinRange()
{
    // Puts back the filter found at construction, so nested guards on one connection must end in
    // the reverse order of their making, and the connection must outlive them.
    conn_.setReadFilter(std::move(previous_));
}

std::optional<QueryCondition> operatorCodeRange(Connection &conn, const QString &helpCode,
                                                const QString &operatorCode)
{
    const QVariant sql =
        conn.scalar(QStringLiteral("SELECT sql_string FROM Xt_tyhelp WHERE help_code = ?"), {helpCode.trimmed()});
    // An unknown help code, or one with no definition stored, gives no code range.
    if (!sql.isValid() || sql.isNull())
        return std::nullopt;
    const QStringList read = rowSources(sql.toString());
    // Only the first source decides, and it must be a master. A lookup that reads Xs_V_Contract is
    // ranged by customer but gives nothing here, as its rows are documents.
    const RangedRelation *relation = read.isEmpty() ? nullptr : rangedRelation(read.first());
    if (!relation || !relation->master)
        return std::nullopt;
    // Goes by kind, not by the relation the lookup reads: one over KF_V_WhLimit still gets its
    // codes from Gy_V_Warehouse.
    return codesInRange(relation->kind, ReadRange::of(operatorCode, ReadPurpose::Take));
}

void setRangeLeftOut(std::function<bool(const QString &sql)> leaveOut)
{
    // Replaces the earlier function; passing an empty one restores the range for the statements it
    // had left out.
    leftOut() = std::move(leaveOut);
}

} // namespace ly
