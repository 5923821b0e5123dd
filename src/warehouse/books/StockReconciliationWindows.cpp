/*
 * Puts a window and a condition dialog around StockReconciliation. The dialog turns its one period
 * and optional warehouse into SummaryConditions with equal ends; the report window hands the
 * reconciliation to the summary template, which calls back for labels and printed heading. The two
 * meet through registered kinds: the report names its dialog by queryKind, and a cancelled dialog
 * looks up an existing report to switch its page keys off. The state of the page keys is set first
 * by setConditionLabels and then adjusted by afterPaging after each page key.
 */
#include "warehouse/books/StockReconciliationWindows.h"

#include "core/Session.h"
#include "print/TextWidth.h"
#include "warehouse/books/StockReconciliation.h"
#include "warehouse/posting/WarehouseQueryFields.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace ly {

// --- the dialog ----------------------------------------------------------------------

SummaryQueryDesign KF_FrmCollateCxtj::queryDesign()
{
    SummaryQueryDesign d;
    d.query.name = QStringLiteral("KF_FrmCollateCxtj");
    d.query.fieldGroup = QStringLiteral("KF_CollateCxtj");
    d.query.caption = QStringLiteral("帐簿分析_库存对帐表查询条件");
    d.query.enterLimit = 30;
    d.query.fields = {QueryFieldDesign{.index = 0, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true,
                                       .source = QueryValueSource::Tag}};
    // The template's period range is off because the constructor adds a single period box of its
    // own; -1 marks the class and material fields this dialog does not have.
    d.periodRange = false;
    d.warehouseField = 0;
    d.classField = -1;
    d.materialField = -1;
    d.codedFields = {0};
    return d;
}

KF_FrmCollateCxtj::KF_FrmCollateCxtj(QWidget *parent) : SummaryQueryDialog(queryDesign(), parent)
{
    auto *grid = qobject_cast<QGridLayout *>(Frame1->layout());
    auto *caption = new QLabel(QStringLiteral("会计期间:"), Frame1);
    Combo_Kjqj1 = new QComboBox(Frame1);
    Combo_Kjqj1->setObjectName(QStringLiteral("Combo_Kjqj1"));
    // The period stands above the warehouse.
    QVector<QPair<QWidget *, int>> moved;
    // The widgets of row 0 are collected first and moved afterwards, so the grid is not changed
    // while it is being read.
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QLayoutItem *item = grid->itemAtPosition(0, c); item && item->widget())
            moved.append({item->widget(), c});
    for (const auto &[w, c] : moved) {
        grid->removeWidget(w);
        grid->addWidget(w, 1, c);
    }
    grid->addWidget(caption, 0, 0);
    grid->addWidget(Combo_Kjqj1, 0, 1);
    connect(this, &QueryDialog::conditionsCancelled, this, [] {
        // The dialog can stand without a registry, and then there is no report to look for.
        if (!WindowRegistry::hasCurrent())
            return;
        if (auto *report = WindowRegistry::current().existing<KF_FrmCollate>(KF_FrmCollateKind.id()))
            report->setPageKeysEnabled(false);
    });
}

void KF_FrmCollateCxtj::applyPresets()
{
    SummaryQueryDialog::applyPresets();
    const Session &s = Session::current();
    const PeriodChoices periods = lastPeriodChoices(s.ctx.Int_AccYear, s.ctx.Int_AccPeriod);
    // Cleared first, so that applying the presets again does not list the periods twice.
    Combo_Kjqj1->clear();
    Combo_Kjqj1->addItems(periods.items);
    Combo_Kjqj1->setCurrentIndex(periods.selected);
    narrowWarehouseQueryFields(*this, 0, -1, false);
}

SummaryConditions KF_FrmCollateCxtj::conditions()
{
    SummaryConditions c = SummaryQueryDialog::conditions();
    // Both ends get the same period, as StockReconciliation reads c.to. If the text does not
    // parse, from and to keep what the base dialog gave them, while the texts still show the box's
    // entry.
    c.fromText = c.toText = Combo_Kjqj1->currentText().trimmed();
    if (const std::optional<YearPeriod> p = parsePeriodItem(c.toText))
        c.from = c.to = *p;
    return c;
}

// --- the report ------------------------------------------------------------------------

SummaryReportDesign KF_FrmCollate::design()
{
    SummaryReportDesign d;
    d.name = QStringLiteral("KF_FrmCollate");
    d.caption = QStringLiteral("帐簿分析_库存对帐表");
    d.title = QStringLiteral("库存对帐表");
    d.reportCode = QStringLiteral("KF_Collate");
    // Must equal the name in KF_FrmCollateCxtjKind, under which the dialog is registered.
    d.queryKind = QStringLiteral("KF_FrmCollateCxtj");
    d.helpContext = 5001;
    d.keys = {QStringLiteral("ymsz"), QStringLiteral("dy"),   QStringLiteral("yl"),   QStringLiteral("cx"),
              QStringLiteral("first"), QStringLiteral("prev"), QStringLiteral("next"), QStringLiteral("last"),
              QStringLiteral("bz"),   QStringLiteral("fh")};
    d.labels = {{QStringLiteral("Label1"), QStringLiteral("仓库:")},
                {QStringLiteral("Label2"), QStringLiteral("会计期间:")}};
    return d;
}

KF_FrmCollate::KF_FrmCollate() : SummaryReportWindow(design(), std::make_unique<StockReconciliation>())
{
    // After the template has paged: a step past either end keeps the page
    // and turns off the two keys of its direction.
    for (const char *key : {"first", "prev", "next", "last"}) {
        const QString k = QString::fromLatin1(key);
        if (QAction *a = action(k))
            connect(a, &QAction::triggered, this, [this, k] { afterPaging(k); });
    }
}

void KF_FrmCollate::afterPaging(const QString &key)
{
    // With nothing to page, or one chosen warehouse, the keys stay off as setConditionLabels left
    // them.
    if (pager().isEmpty() || (conditions() && !conditions()->whCode.isEmpty()))
        return;
    const auto set = [this](const char *a, const char *b, bool on) {
        for (const char *k : {a, b})
            if (QAction *x = action(QString::fromLatin1(k)))
                x->setEnabled(on);
    };
    const bool backward = key == u"first" || key == u"prev";
    set(backward ? "next" : "first", backward ? "last" : "prev", true);
    // With three pages, 下张 from position 1 reaches 2 and leaves its keys on; pressed again it
    // finds position 3, which is not below the size, and 下张 and 末张 go off. 首张 and 末张 turn their
    // own pair off at once.
    const bool atEnd = key == u"first" || key == u"last" || (key == u"prev" && pager().position() < 0) ||
                       (key == u"next" && pager().position() >= pager().size());
    set(backward ? "first" : "next", backward ? "prev" : "last", !atEnd);
}

void KF_FrmCollate::setPageKeysEnabled(bool enabled)
{
    for (const char *key : {"first", "prev", "next", "last"})
        if (QAction *a = action(QString::fromLatin1(key)))
            a->setEnabled(enabled);
}

void KF_FrmCollate::setConditionLabels(const SummaryConditions &c, const SummaryKey *key)
{
    // A run without pages has no key, so the labels fall back to the conditions; an empty code
    // leaves the bare caption.
    const QString code = key ? key->code : c.whCode;
    const QString name = key ? key->name : c.whName;
    if (QLabel *l = label(QStringLiteral("Label1")))
        l->setText(code.isEmpty() ? QStringLiteral("仓库:")
                                  : QStringLiteral("仓库:   ") + code.trimmed() + QStringLiteral("--") + name.trimmed());
    if (QLabel *l = label(QStringLiteral("Label2")))
        l->setText(QStringLiteral("会计期间:") + c.toText.trimmed());
    // A chosen warehouse is the one page; a run that found nothing has none.
    setPageKeysEnabled(key && c.whCode.isEmpty());
}

QVector<ReportLine> KF_FrmCollate::printedHeading() const
{
    // The heading is read back from the window's labels, so it prints what setConditionLabels last
    // wrote there; a missing label prints as blanks.
    const auto caption = [this](const char *name) {
        const QLabel *l = label(QString::fromLatin1(name));
        return l ? l->text().trimmed() : QString();
    };
    const QString blanks(5, u' ');
    return {ReportLine{blanks + PadToWidth(caption("Label1"), 30) + PadToWidth(caption("Label2"), 30), 0},
            ReportLine{blanks + PadToWidth(QString(), 30) + PadToWidth(QString(), 30) + PadToWidth(QString(), 30), 0}};
}

void registerStockReconciliationWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmCollateKind, [] { return new KF_FrmCollate; });
    registry.registerKind(KF_FrmCollateCxtjKind, [] { return new KF_FrmCollateCxtj; });
}

} // namespace ly
