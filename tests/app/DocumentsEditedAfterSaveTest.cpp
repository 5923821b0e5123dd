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
// one of them takes, with stock of both in the operator's warehouses (in
// area A1 of 002 too), KM3 on file only, and what their new documents name
// besides: order type 01 and the operator as salesperson. Storage areas are
// not kept unless a document asks for them.
class DbDocumentsEditedAfterSave : public InstalledDocumentWindowsTest {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.StockOptions[KF_Area] = 0;
        Connection &o = owner();
        for (const char *m : {"KM1", "KM2", "KM3"}) {
            o.insertRow(QStringLiteral("gy_material"),
                        {{QStringLiteral("MNumber"), QString::fromLatin1(m)},
                         {QStringLiteral("MName"), QStringLiteral("保留件") + QString::fromLatin1(m)},
                         {QStringLiteral("stopflag"), 0}, {QStringLiteral("issale"), 1}, {QStringLiteral("ispurchase"), 1},
                         {QStringLiteral("isinthemill"), 0}, {QStringLiteral("ispcgl"), 0}, {QStringLiteral("isbzqgl"), 0}});
            if (QLatin1String(m) == "KM3")
                continue;
            for (const auto &[wh, area] : {std::pair{"001", ""}, {"002", ""}, {"002", "A1"}})
                o.insertRow(QStringLiteral("Kf_NowQuan"),
                            {{QStringLiteral("WhCode"), QString::fromLatin1(wh)}, {QStringLiteral("MArea"), QString::fromLatin1(area)},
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

    // A new document as the operator enters it: the warehouses, the source
    // document `source` into field `sourceField` (which fills the document
    // from it), every required header field still empty (by what its lookup
    // lists), and line 1 with KM1 in column `material` and A1 in column
    // `area` (when given and shown) where the source left them empty, and 2
    // in each other required column.
    void enterNewDocument(DocumentWindow &w, const QString &material = QStringLiteral("001"), const QString &area = {},
                          int sourceField = -1, const QString &source = {})
    {
        static const QMap<QString, QString> byLookup{
            {QStringLiteral("Xs_CZ_CustomerS"), QStringLiteral("C001")}, {QStringLiteral("Xs_CZ_Supplier"), QStringLiteral("S001")},
            {QStringLiteral("Cg_CZ_OrderType"), QStringLiteral("01")},   {QStringLiteral("Xs_CZ_SellType"), QStringLiteral("01")},
            {QStringLiteral("Xs_CZ_Currency"), QStringLiteral("RMB")},   {QStringLiteral("KF_ActiveMaterial"), QStringLiteral("KM1")}};
        enterWarehouses(w);
        if (sourceField >= 0)
            type(w, sourceField, source, sourceField + 1);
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
        if (cell(w, 1, material).isEmpty())
            typeCell(w, 1, material, QStringLiteral("KM1"));
        if (!area.isEmpty() && e.editableShown(e.colOf(area)) && cell(w, 1, area).isEmpty())
            typeCell(w, 1, area, QStringLiteral("A1"));
        for (int c = e.beginCol(); c <= e.lastCol(); ++c) {
            const QString code = e.layout.col(c).Texts.ColIndex.trimmed();
            if (code != material && e.layout.col(c).Specs.NotAllowEmpty_Type != 0 && e.editableShown(c))
                typeCell(w, 1, code, QStringLiteral("2"));
        }
        e.HideCellEditors();
    }

    // A document of `kind` entered as above, saved and audited: its number
    // and id.
    std::pair<QString, qint64> auditedDocument(const QString &kind)
    {
        DocumentWindow &w = open(kind, {});
        enterNewDocument(w);
        const qsizetype told = ui_->texts().size();
        w.runToolbarAction(QStringLiteral("bc"));
        w.runToolbarAction(QStringLiteral("shsh"));
        EXPECT_FALSE(w.headerText(w.description().checkerField).trimmed().isEmpty())
            << kind.toStdString() << ' ' << ui_->texts().mid(told).join(u'|').toStdString();
        const std::pair<QString, qint64> made{w.headerText(w.description().numberField).trimmed(), w.billId()};
        registry_.release(kind);
        return made;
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

// A document saved in each installed window, then its kept rows changed on
// another workstation: the line's material (in the road lading the
// header's) stopped, marked not sold or not bought or of no kind; the area
// it is stored in, where areas are kept, given areas below it; the plan or
// order the document was filled from closed. Where the row's cell or field
// takes no such row when it is entered, its check would refuse it now, but
// the save of a stored row applies none of these rules. Edited in another
// column on the same window (the quotation after an audit and an unaudit
// too), and again when reopened from its list, the document saves: the save
// confirms only what was entered since the window last saved or read the
// document. A material entered after that is confirmed again: KM2, changed
// inside the save's transaction as its cell no longer takes it, is refused
// in the cell's own words (KM3, on file only, deleted where the cell takes
// any material on file).
TEST_F(DbDocumentsEditedAfterSave, ASavedDocumentEditedInAnotherColumnSavesWhateverItsRowsBecameSince)
{
    const QString sale = QStringLiteral("此存货编码不存在!");
    const QString notForSale = QStringLiteral("此货物不具销售属性或被停用!");
    const QString stock = QStringLiteral("此物料编码不存在!");
    const QString purchase = QStringLiteral("此物料编码不存在或不具备采购属性!");
    const QString invoiced = QStringLiteral("此货物不存在!");
    const QString orderClosed = QStringLiteral("UPDATE Cg_OrderFormMain SET CloseMan = '王经理' WHERE OrderFormMainID = ?");
    const char *noKind = "issale = 0, isproduce = 0, isinthemill = 0";
    // The document a new one is filled from: made in its own window, saved
    // and audited, then `ready` run on it ('?' its id); its number goes into
    // the field `field` of the new document.
    struct Source {
        const char *kind = nullptr;
        int field = -1;
        QStringList ready = {};
    };
    struct Case {
        const char *kind;
        const char *kept;    // what another workstation sets on the saved line's material (KM1) after the save
        const char *edited;  // the line's column edited (empty: the quantity field of a window without lines)
        const char *entered; // what it sets on KM2 entered later, inside the save; nullptr: deletes KM3 entered
        QString words;       // what the material's cell or field refuses that change with
        const char *area = nullptr; // the storage area column: areas kept, the line's A1 given areas below it
        Source source = {};
        QStringList keptToo = {}; // what it changes on the source after the save ('?' the source's id)
        bool auditFirst = false;
        const char *material = "001";
    };
    const QVector<Case> cases{
        {"Xs_O_OrderBill", "issale = 0", "005", "issale = 0", sale},
        {"Xs_Q_Quotation", "issale = 0", "005", "issale = 0", sale, nullptr, {}, {}, true},
        {"Xs_C_Contract", "issale = 0", "005", "issale = 0", sale},
        {"Xs_C_ConsignBill", "stopflag = 1", "005", "stopflag = 1", notForSale},
        {"Xs_Q_QuitWare", "issale = 0", "006", "issale = 0", notForSale},
        {"KF_FrmSellOut", "issale = 0", "011", "issale = 0", stock, "005"},
        {"KF_FrmMateOut", "ispurchase = 0", "011", "ispurchase = 0", stock, "005"},
        {"KF_FrmPDD", "stopflag = 1", "008", "stopflag = 1", stock, "005"},
        {"KF_FrmMateIn", "stopflag = 1", "005", "stopflag = 1", stock},
        {"Balance_KF_MateIn", "stopflag = 1", "005", "stopflag = 1", stock},
        {"Tr_RoadLading", "stopflag = 1", "", "stopflag = 1", QStringLiteral("此物料不存在!")},
        {"KF_FrmIssueApply", "stopflag = 1", "005", "stopflag = 1", stock},
        {"KF_StartInput", "stopflag = 1", "007", "stopflag = 1", stock, "005"},
        {"KF_FrmProductIn", noKind, "007", noKind, stock, "005"},
        {"KF_FrmOtherIn", "stopflag = 1", "007", nullptr, stock, "005"},
        {"KF_FrmOtherOut", "stopflag = 1", "007", nullptr, stock, "005"},
        {"KF_FrmStockIn", "ispurchase = 0", "008", "ispurchase = 0", stock, "005", {"Cg_GoodsInput", 0}},
        {"KF_FrmStartStockIn", "stopflag = 1", "008", nullptr, stock, "005"},
        {"KF_FrmDBD", "stopflag = 1", "008", "stopflag = 1", stock, "005"},
        // The plan is issued on another workstation before the order takes it.
        {"Cg_orderinput", "stopflag = 1", "005", "ispurchase = 0", purchase, nullptr,
         {"Cg_planinput", 2, {QStringLiteral("UPDATE Cg_PurPlanMain SET transmitter = '张经理' WHERE PurPlanMainID = ?")}},
         {QStringLiteral("UPDATE Cg_PurPlanMain SET FinishFlag = 1 WHERE PurPlanMainID = ?")}},
        {"Cg_GoodsInput", "stopflag = 1", "006", "ispurchase = 0", purchase, nullptr, {"Cg_orderinput", 3}, {orderClosed}},
        {"Cg_GoodsOutput", "stopflag = 1", "006", "ispurchase = 0", purchase, nullptr, {"Cg_orderinput", 4}, {orderClosed}},
        {"Cg_InvoiceBill", "stopflag = 1", "005", "ispurchase = 0", purchase, nullptr, {"Cg_orderinput", 4}, {orderClosed}},
        {"Cg_planinput", "stopflag = 1", "005", "ispurchase = 0", purchase},
        {"Cg_AskPriceInput", "stopflag = 1", "005", "ispurchase = 0", purchase},
        {"Xs_I_InvoiceBill", "stopflag = 1, issale = 0", "005", nullptr, invoiced},
        {"Xs_I_RedInvoice", "stopflag = 1, issale = 0", "005", nullptr, invoiced},
        {"Xs_I_UseInvoice", "stopflag = 1, issale = 0", "004", nullptr, invoiced, nullptr, {}, {}, false, "013"},
        {"Xs_I_UseRedInvoice", "stopflag = 1, issale = 0", "004", nullptr, invoiced, nullptr, {}, {}, false, "013"},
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
        const QString material = QString::fromLatin1(k.material);
        const auto edit = [&](DocumentWindow &w, const QString &quantity) {
            return editAndSave(w, [&] {
                if (*k.edited)
                    typeCell(w, 1, QString::fromLatin1(k.edited), quantity);
                else
                    type(w, ladingQuantity, quantity, ladingReturnDate);
            });
        };
        o.execute(QStringLiteral("UPDATE gy_material SET stopflag = 0, issale = 1, ispurchase = 1, isproduce = 0, "
                                 "isinthemill = 0 WHERE MNumber IN ('KM1', 'KM2', 'KM3')"));
        o.execute(QStringLiteral("DELETE FROM KF_MArea WHERE MArea = 'A101'"));
        o.execute(QStringLiteral("UPDATE KF_MArea SET EndFlag = 1 WHERE MArea = 'A1'"));
        session_.params.StockOptions[KF_Area] = k.area ? 1 : 0;
        std::pair<QString, qint64> source;
        if (k.source.kind) {
            source = auditedDocument(QString::fromLatin1(k.source.kind));
            for (const QString &ready : k.source.ready)
                o.execute(ready, {source.second});
        }

        DocumentWindow *w = &open(kind, {});
        qsizetype told = ui_->texts().size();
        enterNewDocument(*w, material, QString::fromLatin1(k.area ? k.area : ""), k.source.field, source.first);
        ASSERT_EQ(ui_->texts().mid(told), QStringList());
        told = ui_->texts().size();
        w->runToolbarAction(QStringLiteral("bc"));
        ASSERT_EQ(w->operStatus(), QStringLiteral("1")) << ui_->texts().mid(told).join(u'|').toStdString();
        const qint64 id = w->billId();
        o.execute(set.arg(QString::fromLatin1(k.kept), QStringLiteral("KM1")));
        if (k.area) {
            o.execute(QStringLiteral("UPDATE KF_MArea SET EndFlag = 0 WHERE MArea = 'A1'"));
            o.execute(QStringLiteral("INSERT INTO KF_MArea (WhCode, MArea, MAreaName, ParentCode, CodeLevel, EndFlag) "
                                     "VALUES ('002', 'A101', '一号货区一', 'A1', 2, 1)"));
        }
        for (const QString &change : k.keptToo)
            o.execute(change, {source.second});

        if (k.auditFirst) {
            told = ui_->texts().size();
            w->runToolbarAction(QStringLiteral("shsh"));
            w->runToolbarAction(QStringLiteral("shqs"));
            EXPECT_EQ(ui_->texts().mid(told), (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("弃审完毕!")}));
        }
        const QString saved3 = edit(*w, QStringLiteral("3"));
        EXPECT_TRUE(saved3.startsWith(QStringLiteral("1 单据存盘完毕"))) << saved3.toStdString();
        registry_.release(kind);

        w = &open(kind, {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
        const QString saved4 = edit(*w, QStringLiteral("4"));
        EXPECT_TRUE(saved4.startsWith(QStringLiteral("1 单据存盘完毕"))) << saved4.toStdString();

        // KM2 (or KM3) entered now, changed on another workstation as the
        // save's transaction begins: that change goes with the save's rollback.
        const QString entered = k.entered ? QStringLiteral("KM2") : QStringLiteral("KM3");
        const QString change = k.entered ? set.arg(QString::fromLatin1(k.entered), entered)
                                         : QStringLiteral("DELETE FROM gy_material WHERE MNumber = 'KM3'");
        bool changed = false;
        const QString result = editAndSave(*w, [&] {
            if (*k.edited)
                typeCell(*w, 1, material, entered);
            else
                type(*w, ladingMaterial, entered, ladingQuantity);
            c.setStatementTrace([&](const TracedStatement &) {
                if (!changed && c.inTransaction()) {
                    changed = true;
                    c.execute(change);
                }
            });
        });
        c.setStatementTrace({});
        EXPECT_TRUE(changed);
        EXPECT_EQ(result, QStringLiteral("3 ") + k.words);
        registry_.release(kind);
    }
}
