#include "app/InstalledDocumentEntry.h"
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

// The installed windows' new documents, on both engines.
class DbDocumentsEditedAfterSave : public InstalledDocumentEntryTest {};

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
        // A return notice takes back what arrived of the order: more than any
        // return here takes.
        {"Cg_GoodsOutput", "stopflag = 1", "006", "ispurchase = 0", purchase, nullptr,
         {"Cg_orderinput", 4, {QStringLiteral("UPDATE Cg_OrderFormSub SET AddupArriveQuan = 1000 WHERE OrderFormMainID = ?")}},
         {orderClosed}},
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
