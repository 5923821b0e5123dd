#pragma once
#include "app/InstalledDocumentWindows.h"
#include "core/AccountOptions.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/DocumentWindowDriving.h"
#include "templates/DocumentEntryGrid.h"
#include "templates/DocumentWindow.h"
#include "widgets/EntryField.h"

#include <QMap>

#include <functional>
#include <utility>

// The installed document windows on the materials KM1 and KM2, which every
// one of them takes, with stock of both in the operator's warehouses (in
// area A1 of 002 too), KM3 on file only, and what their new documents name
// besides: order type 01 and the operator as salesperson. Storage areas are
// not kept unless a document asks for them.
class InstalledDocumentEntryTest : public InstalledDocumentWindowsTest {
protected:
    void SetUp() override
    {
        InstalledDocumentWindowsTest::SetUp();
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.StockOptions[ly::KF_Area] = 0;
        ly::Connection &o = owner();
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
        ui_->answer(ly::ResultOk, 100000);
    }

    ly::DocumentWindow &open(const QString &kind, const ly::DocumentOpen &how)
    {
        auto *w = dynamic_cast<ly::DocumentWindow *>(registry_.instance(kind));
        EXPECT_NE(w, nullptr) << kind.toStdString();
        return showWithParams(*w, how);
    }

    // A new document as the operator enters it: the warehouses, the source
    // document `source` into field `sourceField` (which fills the document
    // from it), every required header field still empty (by what its lookup
    // lists), and line 1 with KM1 in column `material` and A1 in column
    // `area` (when given and shown) where the source left them empty, and 2
    // in each other required column.
    void enterNewDocument(ly::DocumentWindow &w, const QString &material = QStringLiteral("001"), const QString &area = {},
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
            ly::EntryField *f = w.LrText(i);
            if (!f || f->fieldLayout().required == ly::Required::No || !f->text().trimmed().isEmpty())
                continue;
            const QString code = byLookup.value(f->fieldLayout().helpCode, QStringLiteral("2"));
            f->setValue(code, code);
            f->markUnchecked();
            w.CheckHeaderField(i);
        }
        if (!w.description().hasLines)
            return;
        ly::EntryGrid &e = *w.entry;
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
    std::pair<QString, qint64> auditedDocument(const QString &kind) { return savedDocument(kind, true); }
    // The same saved, audited when `audit` says so.
    std::pair<QString, qint64> savedDocument(const QString &kind, bool audit = false)
    {
        ly::DocumentWindow &w = open(kind, {});
        enterNewDocument(w);
        const qsizetype told = ui_->texts().size();
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_GT(w.billId(), 0) << kind.toStdString() << ' ' << ui_->texts().mid(told).join(u'|').toStdString();
        if (audit) {
            w.runToolbarAction(QStringLiteral("shsh"));
            EXPECT_FALSE(w.headerText(w.description().checkerField).trimmed().isEmpty())
                << kind.toStdString() << ' ' << ui_->texts().mid(told).join(u'|').toStdString();
        }
        const std::pair<QString, qint64> made{w.headerText(w.description().numberField).trimmed(), w.billId()};
        registry_.release(kind);
        return made;
    }

    // 修改, `enter`, then 保存: the state the window is left in and what it told.
    QString editAndSave(ly::DocumentWindow &w, const std::function<void()> &enter)
    {
        const qsizetype told = ui_->texts().size();
        w.runToolbarAction(QStringLiteral("xg"));
        enter();
        w.runToolbarAction(QStringLiteral("bc"));
        return w.operStatus() + u' ' + ui_->texts().mid(told).join(u'|');
    }
};

