// A salesperson's customers: what his customer lookup offers is what a field
// of that lookup takes typed by hand and what the save confirms of it.
#include "app/Procedures.h"
#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/KeptRows.h"
#include "core/OperatorReads.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "support/DbTest.h"

#include <algorithm>

using namespace ly;

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Management (001), a salesperson (002, his own customers C01, A10 and the
// stopped C03) and a code without an operator row (099); C02 is another
// salesperson's.
class DbOperatorCustomerRange : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerAllProcedures();
        for (const auto &[code, explain] : {std::pair("001", "管理层"), std::pair("002", "业务员")})
            owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), u8(code)},
                                                           {QStringLiteral("czymc"), u8(code)},
                                                           {QStringLiteral("Explain"), u8(explain)}});
        for (const char *person : {"002", "003"})
            conn().insertRow(QStringLiteral("Gy_Person"),
                             {{QStringLiteral("PersonCode"), u8(person)}, {QStringLiteral("PersonName"), u8(person)}});
        for (const auto &[code, name, person, stop] :
             {std::tuple("A10", "天津电子", "002", 0), std::tuple("C01", "北京电子", "002", 0),
              std::tuple("C02", "上海电子", "003", 0), std::tuple("C03", "深圳电子", "002", 1)})
            conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), u8(code)},
                                                             {QStringLiteral("CusName"), u8(name)},
                                                             {QStringLiteral("PersonCode"), u8(person)},
                                                             {QStringLiteral("stopflag"), stop}});
    }
    QStringList offered(const QString &op)
    {
        const auto def = LoadHelpDefinition(conn(), QStringLiteral("Xs_CZ_CustomerS"));
        QStringList out;
        for (RecordSet rs = runLookupQuery(conn(), lookupQueryFor(conn(), def->helpCode, *def, {}, op), {}); !rs.eof();
             rs.moveNext())
            out << rs.trimmed(u"CusCode");
        out.sort();
        return out;
    }
};

// The customer field of the sales order (installed, its check every
// customer's), typed by code and by name, and confirmed by the save inside
// its transaction in the check's one statement: a salesperson takes what his
// lookup offers, his own customers that are not stopped, and every other is
// told as one that does not exist; management and a code without an operator
// row keep the field's own check.
TEST_F(DbOperatorCustomerRange, ACustomerTypedIsTakenOnlyAsTheLookupOffersIt)
{
    FieldLayout field = *LoadTextInput(conn(), QStringLiteral("Xs_O_OrderBill")).field(4);
    ASSERT_EQ(field.helpCode, QStringLiteral("Xs_CZ_CustomerS"));
    const QStringList every{QStringLiteral("A10"), QStringLiteral("C01"), QStringLiteral("C02"), QStringLiteral("C03")};
    struct Case {
        const char *op;
        QStringList taken;
    };
    for (const Case &c : {Case{"001", every}, Case{"002", {QStringLiteral("A10"), QStringLiteral("C01")}},
                          Case{"099", every}}) {
        const QString op = QString::fromLatin1(c.op);
        SCOPED_TRACE(c.op);
        field.range = ReadRange::of(op, ReadPurpose::Take);
        QStringList taken;
        for (const QString &code : every) {
            const QString name = conn().scalar(QStringLiteral("SELECT CusName FROM Gy_Customer WHERE CusCode = ?"), {code})
                                     .toString();
            const FieldCheckOutcome byCode = checkFieldContent(conn(), field, code);
            const FieldCheckOutcome byName = checkFieldContent(conn(), field, name);
            EXPECT_EQ(byName.passed, byCode.passed) << code.toStdString();
            if (!byCode.passed) {
                EXPECT_EQ(byCode.message, kCustomerOutOfRangeMessage) << code.toStdString();
            } else {
                taken << code;
                EXPECT_EQ(byCode.tag, code);
            }
            KeptRows kept;
            kept.fields << KeptFieldRow{field, name, code, std::nullopt};
            const unsigned long long before = conn().statementCount();
            const BillOutcome confirmed = confirmKeptRows(conn(), kept);
            EXPECT_EQ(bool(confirmed), byCode.passed) << code.toStdString();
            if (confirmed) {
                // The range rides in the check's own statement.
                EXPECT_EQ(conn().statementCount() - before, 1u) << code.toStdString();
            } else {
                EXPECT_EQ(confirmed.message, kCustomerOutOfRangeMessage);
            }
        }
        EXPECT_EQ(taken, c.taken);
        if (op == u"002") {
            EXPECT_EQ(offered(op), c.taken);
        }
    }
    // The codes a lookup's cells take follow from what its definition
    // reads: the customers' lookup his own, a lookup of documents none of
    // its own (its rows are ranged where they are read), the warehouses' his
    // warehouses; in the one statement that reads the definition.
    const auto codes = [&](const char *help) {
        const unsigned long long before = conn().statementCount();
        const std::optional<QueryCondition> range = operatorCodeRange(conn(), QString::fromLatin1(help), QStringLiteral("002"));
        EXPECT_EQ(conn().statementCount() - before, 1u) << help;
        QStringList out;
        if (range) {
            const RecordSet rs = conn().query(range->sql, range->args);
            for (int r = 0; r < rs.recordCount(); ++r)
                out << rs.text(r, 0).trimmed();
        }
        out.sort();
        return range ? std::optional<QStringList>(out) : std::nullopt;
    };
    EXPECT_EQ(codes("Xs_CZ_CustomerS"), (QStringList{QStringLiteral("A10"), QStringLiteral("C01")}));
    EXPECT_EQ(codes("Xs_Cz_Choice"), std::nullopt);
    EXPECT_EQ(codes("Gy_Warehouse"), QStringList{});
    EXPECT_EQ(codes("xs_cz_nosuchhelp"), std::nullopt);
}
