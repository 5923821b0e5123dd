// Every installed window's header field whose lookup lists warehouses or a
// salesperson's customers takes typed by hand exactly what its lookup
// offers the operator: what he cannot pick he cannot type either.
#include "app/InstalledDocumentWindows.h"

#include "core/OperatorRange.h"
#include "templates/QueryDialog.h"
#include "support/Waiting.h"
#include "widgets/CodeLookupWindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace ly;

namespace {

// Windows and fields on the installed rows, with a salesperson (S01, outside
// management) whose one customer is the lowest-coded one.
class DbOperatorRangeEveryField : public InstalledDocumentWindowsTest {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("S01")},
                                                       {QStringLiteral("czymc"), QStringLiteral("赵业务")},
                                                       {QStringLiteral("AuthorityID"), QString(1000, u'1')},
                                                       {QStringLiteral("Explain"), QStringLiteral("业务员")}});
        conn().insertRow(QStringLiteral("Gy_Person"),
                         {{QStringLiteral("PersonCode"), QStringLiteral("S01")}, {QStringLiteral("PersonName"), QStringLiteral("赵业务")}});
        own_ = conn().scalar(QStringLiteral("SELECT MIN(CusCode) FROM Gy_Customer")).toString();
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET PersonCode = CASE WHEN CusCode = ? THEN 'S01' ELSE NULL END"),
                       {own_});
    }

    // The codes the field's lookup lists as F2 opens it; nothing opened: null.
    std::optional<QStringList> listedBy(EntryField &f)
    {
        QStringList listed;
        ui_->onDialog([&listed](QDialog &d) {
            auto &lookup = dynamic_cast<XT_TybmczFrm &>(d);
            EXPECT_TRUE(waitUntil([&lookup] { return !lookup.Timer1->isActive(); }));
            for (int r = 0; r < lookup.list().rowCount(); ++r)
                listed << lookup.list().code(r);
            return int(QDialog::Rejected);
        });
        QApplication::setActiveWindow(f.window());
        f.setFocus();
        QTest::keyClick(&f, Qt::Key_F2);
        if (ui_->pendingDialogs() > 0) { // the lookup did not open: a fresh responder
            ui_.reset();
            ui_ = std::make_unique<ScriptedResponder>();
            ui_->answer(ResultOk, 100000);
            return std::nullopt;
        }
        return listed;
    }

    // Each field of a kind the rule keeps to the operator's range, in every
    // document window (a new document) and query dialog: `f` with the window's
    // check of that field.
    void eachRangeField(const std::function<bool(const FieldLayout &)> &kept,
                        const std::function<void(const QString &where, EntryField &f,
                                                 const std::function<bool()> &check)> &f)
    {
        for (const QString &kind : registry_.registeredKinds()) {
            QWidget *w = registry_.instance(kind);
            auto *doc = dynamic_cast<DocumentWindow *>(w);
            auto *query = dynamic_cast<QueryDialog *>(w);
            if (doc)
                showWithParams(*doc, DocumentOpen{});
            else if (query)
                query->show();
            if (doc || query) {
                const int count = doc ? doc->fieldCount() : int(query->LrText.size());
                for (int i = 0; i < count; ++i) {
                    EntryField *field = doc ? doc->LrText(i) : query->field(i);
                    if (!field || !field->fieldLayout().hasLookup ||
                        field->fieldLayout().lookupKind != LookupKind::CodeLookup || !kept(field->fieldLayout()))
                        continue;
                    const QString where = kind + u' ' + QString::number(i);
                    f(where, *field, [doc, query, i] { return doc ? doc->CheckHeaderField(i) : query->CheckHeaderField(i); });
                }
                w->hide();
            }
            registry_.release(kind);
        }
    }

    // Typed by hand, each of `codes` is taken exactly when the lookup listed
    // it, and refused in the field's own words otherwise.
    void expectTypedAsListed(const QString &where, EntryField &f, const std::function<bool()> &check,
                             const QStringList &codes, QStringList &compared)
    {
        const std::optional<QStringList> listed = listedBy(f);
        if (!listed)
            return;
        compared << where;
        for (const QString &code : codes) {
            f.clearValue();
            f.setText(code);
            f.markUnchecked();
            const qsizetype told = ui_->texts().size();
            const bool taken = check();
            EXPECT_EQ(taken, listed->contains(code, Qt::CaseInsensitive))
                << where.toStdString() << " " << code.toStdString() << " listed " << listed->join(u',').toStdString();
            if (!taken) {
                EXPECT_EQ(ui_->texts().mid(told), QStringList{f.fieldLayout().errorMessage})
                    << where.toStdString() << " " << code.toStdString();
            }
            f.clearValue();
        }
    }

    QString own_;
};

} // namespace

// Operator 001 may use 001 and 002, another operator 009: each warehouse
// field takes typed what its lookup lists, the operator's own where the
// lookup keeps to them, every warehouse where it does not.
TEST_F(DbOperatorRangeEveryField, EveryWarehouseFieldTakesWhatItsLookupOffers)
{
    ui_->answer(ResultOk, 100000);
    QStringList compared;
    eachRangeField([](const FieldLayout &l) { return warehouseHelpCodes().contains(l.helpCode, Qt::CaseInsensitive); },
                   [&](const QString &where, EntryField &f, const std::function<bool()> &check) {
                       expectTypedAsListed(where, f, check,
                                           {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("009")}, compared);
                   });
    // The transfer's two sides are among them.
    EXPECT_TRUE(compared.contains(QStringLiteral("KF_FrmDBD 4")) && compared.contains(QStringLiteral("KF_FrmDBD 5")))
        << compared.join(u',').toStdString();
}

// A salesperson: each field of the customer lookup takes typed his own
// customer, which its lookup lists, and no other.
TEST_F(DbOperatorRangeEveryField, EveryCustomerFieldTakesOnlyTheSalespersonsOwn)
{
    session_.ctx.Str_OperatorCode = QStringLiteral("S01");
    ui_->answer(ResultOk, 100000);
    QStringList customers;
    for (RecordSet rs = conn().query(QStringLiteral("SELECT CusCode FROM Gy_Customer ORDER BY CusCode")); !rs.eof();
         rs.moveNext())
        customers << rs.trimmed(u"CusCode");
    ASSERT_GE(customers.size(), 2);
    QStringList compared;
    eachRangeField([](const FieldLayout &l) { return l.helpCode == QStringLiteral("Xs_CZ_CustomerS"); },
                   [&](const QString &where, EntryField &f, const std::function<bool()> &check) {
                       expectTypedAsListed(where, f, check, customers, compared);
                   });
    for (const char *kind : {"Xs_O_OrderBill", "Xs_C_ConsignBill", "Xs_Q_Quotation", "Xs_O_OrderQuery"})
        EXPECT_TRUE(std::any_of(compared.cbegin(), compared.cend(),
                                [kind](const QString &w) { return w.startsWith(QString::fromLatin1(kind) + u' '); }))
            << kind << ": " << compared.join(u',').toStdString();
}
