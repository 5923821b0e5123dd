#include "app/InstalledDocumentWindows.h"
#include "core/AccountOptions.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The installed document windows on the materials KM1 and KM2, which every
// one of them takes, with stock of both in the operator's warehouses, and
// what their new documents name besides: order type 01 and the operator as
// salesperson. Storage areas are not kept.
class DbDocumentsEditedAfterSave : public InstalledDocumentWindowsTest {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.StockOptions[KF_Area] = 0;
        Connection &o = owner();
        for (const char *m : {"KM1", "KM2"}) {
            o.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                         {QStringLiteral("MName"), QStringLiteral("保留件") + QString::fromLatin1(m)},
                         {QStringLiteral("stopflag"), 0}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1},
                         {QStringLiteral("isinthemill"), 0}, {QStringLiteral("ispcgl"), 0}, {QStringLiteral("isbzqgl"), 0}});
            for (const char *wh : {"001", "002"})
                o.insertRow(QStringLiteral("Kf_NowQuan"),
                            {{QStringLiteral("WhCode"), QString::fromLatin1(wh)}, {QStringLiteral("MArea"), QString()},
                             {QStringLiteral("MNumber"), QString::fromLatin1(m)}, {QStringLiteral("BatchNum"), QString()},
                             {QStringLiteral("EndQuan"), 100}});
        }
        o.insertRow(QStringLiteral("Cg_OrderType"), {{QStringLiteral("OrderTypeCode"), QStringLiteral("01")},
                                                     {QStringLiteral("OrderTypeName"), QStringLiteral("普通采购")}});
        if (!o.scalar(QStringLiteral("SELECT 1 FROM Gy_Person WHERE PersonCode = '001'")).isValid())
            o.insertRow(QStringLiteral("Gy_Person"),
                        {{QStringLiteral("PersonCode"), QStringLiteral("001")}, {QStringLiteral("PersonName"), QStringLiteral("销售甲")}});
        ui_->answer(ResultOk, 100000);
    }

    DocumentWindow &open(const QString &kind, const DocumentOpen &how)
    {
        auto *w = dynamic_cast<DocumentWindow *>(registry_.instance(kind));
        EXPECT_NE(w, nullptr) << kind.toStdString();
        return showWithParams(*w, how);
    }

    // A new document as the operator enters it: the warehouses, every
    // required header field still empty (by what its lookup lists), and
    // line 1 with KM1 and 2 in each other required column.
    void enterNewDocument(DocumentWindow &w)
    {
        static const QMap<QString, QString> byLookup{
            {QStringLiteral("Xs_CZ_CustomerS"), QStringLiteral("C001")}, {QStringLiteral("Xs_CZ_Supplier"), QStringLiteral("S001")},
            {QStringLiteral("Cg_CZ_OrderType"), QStringLiteral("01")},   {QStringLiteral("Xs_CZ_SellType"), QStringLiteral("01")},
            {QStringLiteral("Xs_CZ_Currency"), QStringLiteral("RMB")},   {QStringLiteral("KF_ActiveMaterial"), QStringLiteral("KM1")}};
        enterWarehouses(w);
        for (int i = 0; i < w.fieldCount(); ++i) {
            EntryField *f = w.LrText(i);
            if (!f || f->fieldLayout().required == Required::No || !f->text().trimmed().isEmpty())
                continue;
            const QString code = byLookup.value(f->fieldLayout().helpCode, QStringLiteral("2"));
            f->setValue(code, code);
            f->markUnchecked();
            w.CheckHeaderField(i);
        }
        if (!w.description().hasLines)
            return;
        EntryGrid &e = *w.entry;
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("KM1"));
        for (int c = e.beginCol(); c <= e.lastCol(); ++c) {
            const QString code = e.layout.col(c).Texts.ColIndex.trimmed();
            if (code != u"001" && e.layout.col(c).Specs.NotAllowEmpty_Type != 0 && e.editableShown(c))
                typeCell(w, 1, code, QStringLiteral("2"));
        }
        e.HideCellEditors();
    }

    // 修改, `enter`, then 保存: the state the window is left in and what it told.
    QString editAndSave(DocumentWindow &w, const std::function<void()> &enter)
    {
        const qsizetype told = ui_->texts().size();
        w.runToolbarAction(QStringLiteral("xg"));
        enter();
        w.runToolbarAction(QStringLiteral("bc"));
        return w.operStatus() + u' ' + ui_->texts().mid(told).join(u'|');
    }
};

} // namespace

// A document saved in each installed window whose line material (or, in the
// road lading, header material) is one its check confirmed: another
// workstation then stops the material or marks it not sold or not bought, so
// that the cell's check refuses it. Edited in another column on the same
// window (the quotation after an audit and an unaudit too), and again when
// reopened from its list, the document saves: the save confirms only what
// was entered since the window last saved or read the document. A material
// entered after that is confirmed again: KM2, changed in the same way
// inside the save's transaction, is refused in the cell's own words.
TEST_F(DbDocumentsEditedAfterSave, ASavedDocumentEditedInAnotherColumnSavesWhateverItsMaterialBecameSince)
{
    const QString sale = QStringLiteral("此存货编码不存在!");
    const QString notForSale = QStringLiteral("此货物不具销售属性或被停用!");
    const QString stock = QStringLiteral("此物料编码不存在!");
    struct Case {
        const char *kind;
        const char *change;  // what another workstation sets on the material
        const char *edited;  // the line's column edited (empty: the quantity field of a window without lines)
        QString words;       // what the material's cell or field refuses the change with
        bool auditFirst = false;
    };
    const QVector<Case> cases{
        {"Xs_O_OrderBill", "issale = 0", "005", sale},
        {"Xs_Q_Quotation", "issale = 0", "005", sale, true},
        {"Xs_C_Contract", "issale = 0", "005", sale},
        {"Xs_C_ConsignBill", "stopflag = 1", "005", notForSale},
        {"Xs_Q_QuitWare", "issale = 0", "006", notForSale},
        {"KF_FrmSellOut", "issale = 0", "011", stock},
        {"KF_FrmMateOut", "ispurchase = 0", "011", stock},
        {"KF_FrmPDD", "stopflag = 1", "008", stock},
        {"KF_FrmMateIn", "stopflag = 1", "005", stock},
        {"Balance_KF_MateIn", "stopflag = 1", "005", stock},
        {"Tr_RoadLading", "stopflag = 1", "", QStringLiteral("此物料不存在!")},
    };
    // The road lading's material and quantity fields, and the field its
    // quantity is left for.
    constexpr int ladingMaterial = 3, ladingQuantity = 5, ladingReturnDate = 6;
    Connection &o = owner();
    Connection &c = Session::current().DataConnect();
    const QString set = QStringLiteral("UPDATE gy_material SET %1 WHERE MNumber = '%2'");
    for (const Case &k : cases) {
        const QString kind = QString::fromLatin1(k.kind);
        SCOPED_TRACE(kind.toStdString());
        const auto edit = [&](DocumentWindow &w, const QString &quantity) {
            return editAndSave(w, [&] {
                if (*k.edited)
                    typeCell(w, 1, QString::fromLatin1(k.edited), quantity);
                else
                    type(w, ladingQuantity, quantity, ladingReturnDate);
            });
        };
        o.execute(QStringLiteral("UPDATE gy_material SET stopflag = 0, issale = 1, ispurchase = 1 "
                                 "WHERE MNumber IN ('KM1', 'KM2')"));
        DocumentWindow *w = &open(kind, {});
        qsizetype told = ui_->texts().size();
        enterNewDocument(*w);
        ASSERT_EQ(ui_->texts().mid(told), QStringList());
        told = ui_->texts().size();
        w->runToolbarAction(QStringLiteral("bc"));
        ASSERT_EQ(w->operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
        const qint64 id = w->billId();
        o.execute(set.arg(QString::fromLatin1(k.change), QStringLiteral("KM1")));

        if (k.auditFirst) {
            told = ui_->texts().size();
            w->runToolbarAction(QStringLiteral("shsh"));
            w->runToolbarAction(QStringLiteral("shqs"));
            EXPECT_EQ(ui_->texts().mid(told), (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("弃审完毕!")}));
        }
        const QString saved3 = edit(*w, QStringLiteral("3"));
        EXPECT_TRUE(saved3.startsWith(QStringLiteral("1 单据存盘完毕!"))) << saved3.toStdString();
        registry_.release(kind);

        w = &open(kind, {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
        const QString saved4 = edit(*w, QStringLiteral("4"));
        EXPECT_TRUE(saved4.startsWith(QStringLiteral("1 单据存盘完毕!"))) << saved4.toStdString();

        // KM2 entered now, changed on another workstation as the save's
        // transaction begins: that change goes with the save's rollback.
        bool changed = false;
        const QString result = editAndSave(*w, [&] {
            if (*k.edited)
                typeCell(*w, 1, QStringLiteral("001"), QStringLiteral("KM2"));
            else
                type(*w, ladingMaterial, QStringLiteral("KM2"), ladingQuantity);
            c.setStatementTrace([&](const TracedStatement &) {
                if (!changed && c.inTransaction()) {
                    changed = true;
                    c.execute(set.arg(QString::fromLatin1(k.change), QStringLiteral("KM2")));
                }
            });
        });
        c.setStatementTrace({});
        EXPECT_TRUE(changed);
        EXPECT_EQ(result, QStringLiteral("3 ") + k.words);
        registry_.release(kind);
    }
}
