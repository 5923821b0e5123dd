#pragma once
#include "basedata/WarehouseAccessField.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "templates/WarehouseDocumentWindow.h"
#include "warehouse/posting/StockServices.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseLineCells.h"
#include "warehouse/posting/WarehouseLookups.h"
#include "warehouse/posting/WarehouseWindowSteps.h"

#include <QLineEdit>
#include <QVariantList>
#include <optional>
#include <type_traits>
#include <utility>

namespace ly {

// What tells one Gy_InOutMain document from another in its description.
struct InOutDocumentNames {
    QString windowName;
    QString billCode;
    QString rightEdit;
    QString rightCheck;
    QString view; // one row per line, for the list's condition and the header's names
};
// The header fields the frame addresses; `source` is the source document's number.
struct InOutDocumentFields {
    int number = 0;
    int date = 0;
    int maker = 0;
    int checker = 0;
    int warehouse = 0;
    int source = -1;
};

// The description every Gy_InOutMain document shares: its tables, audit
// column and toolbar (no 打开 or 关闭), and the grid's area, plan-price,
// material and quantity columns.
WarehouseDocumentDescription inOutDescription(const InOutDocumentNames &names, const InOutDocumentFields &fields);

// Traits for InOutDocumentWindow (below): store `S`, draft `D`, line `L`,
// `Source`, the line's member holding its source document line, and
// `Stored`, where the line keeps one besides, its member holding the stored
// line it shows (nullptr: none).
template <class S, class D, class L, auto Source, auto Stored = nullptr>
struct InOutTraits {
    using Store = S;
    using Draft = D;
    using Line = L;
    static constexpr long long L::*sourceLine = Source;
    static constexpr auto storedLine = Stored;
};

// A warehouse document kept in Gy_InOutMain and Gy_InoutSub, worked through
// its store. `Traits` names the store (built on a connection and a
// WarehouseContext: load, save, remove, editable, audit, unaudit), its draft
// (id, rowVer, red, number, maker, lines) and its line, and `sourceLine`, the
// line's member holding the source document line it was copied from (kept in
// the grid row's data, with the stored line the row shows where the traits
// name a `storedLine`).
//
// The copy gives the draft as its window shows it, the header of a loaded
// draft, and the fill from its source document (the source field's check
// runs it); loading, saving, deleting, auditing, the operator's rules and
// the stock query of the cursor's line are the same for every copy.
template <class Traits>
class InOutDocumentWindow : public WarehouseDocumentWindow {
public:
    using Store = typename Traits::Store;
    using Draft = typename Traits::Draft;
    using Line = typename Traits::Line;

    using WarehouseDocumentWindow::WarehouseDocumentWindow;

    // The document as the window shows it.
    virtual Draft draft() const = 0;
    // Copies the source document of the source field into the window.
    virtual void FillFromSource() = 0;

    // A line shown with the names read before.
    void showLoadedLine(int row, const Line &line, const WarehouseLineNames &names)
    {
        showWarehouseLine(*entry, row, line, names);
        if constexpr (keepsStoredLine)
            keepRowLines(row, line.*Traits::sourceLine, line.*Traits::storedLine);
        else
            keepRowLines(row, line.*Traits::sourceLine, 0);
    }

protected:
    // A line copied from the source whose material the operator typed over is
    // a line typed by hand from then on: it no longer names its source line.
    // `materialOfLine` reads a source line's material, bound to the source's
    // id and the line's.
    void keepSourceLineOfMaterial(int row, const QString &material, long long sourceId, const QString &materialOfLine)
    {
        const long long sub = rowSourceLine(row);
        if (sub == 0)
            return;
        const QVariant own = connection().scalar(materialOfLine, {sourceId, sub});
        if (!own.isValid() || RecordSet::variantText(own).trimmed().compare(material.trimmed(), Qt::CaseInsensitive) != 0)
            keepRowLines(row, 0, rowStoredLine(row));
    }

    // Whether a row keeps the stored line it shows beside its source line.
    static constexpr bool keepsStoredLine =
        !std::is_null_pointer_v<std::remove_cv_t<decltype(Traits::storedLine)>>;
    // What a row keeps: its source line and, where the traits keep one, the
    // stored line it shows (0: a line entered).
    void keepRowLines(int row, long long source, long long stored)
    {
        if constexpr (keepsStoredLine)
            WglrGrid->setRowData(row, QVariantList{source, stored});
        else
            WglrGrid->setRowData(row, source);
    }
    long long rowSourceLine(int row) const
    {
        const QVariant data = WglrGrid->RowData(row);
        return keepsStoredLine ? data.toList().value(0).toLongLong() : data.toLongLong();
    }
    long long rowStoredLine(int row) const
    {
        return keepsStoredLine ? WglrGrid->RowData(row).toList().value(1).toLongLong() : 0;
    }

    // The issues' batch lookup lists the batches of the line's material: it
    // starts from the material, whatever the batch cell holds.
    void lookUpBatchesOfLineMaterial()
    {
        entry->lookupText = [this](int row, int col) {
            return entry->layout.col(col).Texts.Help_Code.trimmed().compare(kStockBatchHelp, Qt::CaseInsensitive) == 0
                       ? entry->cell(row, u"001").trimmed()
                       : entry->Ydtext->text().trimmed();
        };
    }

    // Any change of the warehouse the operator makes (typed or looked up)
    // empties every line's storage area, which belonged to the warehouse
    // before. Connected once, however often the rules are applied.
    void clearAreasOnWarehouseChange()
    {
        if (std::exchange(areasFollowWarehouse_, true))
            return;
        if (EntryField *f = LrText(warehouseField())) {
            QObject::connect(f, &QLineEdit::textEdited, this, [this] { clearLineAreas(); });
            QObject::connect(f, &EntryField::lookupChosen, this, [this] { clearLineAreas(); });
        }
    }
    void clearLineAreas()
    {
        for (int row = WglrGrid->FixedRows(); row < WglrGrid->Rows(); ++row) {
            entry->setCell(row, u"005", QString());
            entry->setCell(row, kLineAreaCode, QString());
        }
    }

    // The names a view shows beside the codes of one row, '' when there is
    // no such row.
    class RowNames {
    public:
        explicit RowNames(RecordSet rs) : rs_(std::move(rs)) {}
        QString operator()(QStringView column) const { return rs_.eof() ? QString() : rs_.trimmed(column); }

    private:
        RecordSet rs_;
    };
    // `sql` selects the names of the row whose id is its one placeholder.
    static RowNames namesOf(const QString &sql, qint64 id)
    {
        return RowNames(connection().query(sql + Dialect::limit(1), {id}));
    }

    // The document's lines as loaded or last saved, which its save compares
    // the lines with to write only those changed (the drafts' loadedLines).
    const QVector<Line> &loadedLines() const { return loadedLines_; }
    void keepLoadedLines(const QVector<Line> &lines) { loadedLines_ = lines; }

    static Connection &connection() { return Session::current().DataConnect(); }
    Store store() const { return Store(connection(), ctx_); }

    // The header fields of a loaded document: the names they show read
    // with it, then what shows them (DocumentWindow::readDocument).
    virtual DocumentShowing readHeader(const Draft &draft) = 0;

    // The line grid row `row` holds, with its source line and, where the
    // traits keep one, the stored line it shows.
    virtual Line lineAtRow(int row) const
    {
        Line l;
        static_cast<WarehouseLine &>(l) = readWarehouseLine(*entry, row);
        l.*Traits::sourceLine = rowSourceLine(row);
        if constexpr (keepsStoredLine)
            l.*Traits::storedLine = rowStoredLine(row);
        return l;
    }
    // The grid's lines in order.
    QVector<Line> gridLines() const
    {
        QVector<Line> lines;
        readShownLines(lines, [this](int row) { return lineAtRow(row); });
        return lines;
    }

    // The lines the window shows as its store's save posts them (each with
    // the stored line it shows), with the line of row `row` among them: what
    // a quantity's stock check judges it with. Only the rows of the material
    // judged (and row `row`) are read into lines, as the judgement asks.
    ShownStockLines shownStockLines(int row) const
    {
        ShownStockLines shown;
        shown.line = row - WglrGrid->FixedRows() + 1;
        shown.linesOf = [this, row](const QString &material) {
            const bool red = isRed();
            return shownLinesOfMaterial(*entry, row, material, [&](int line, int r) {
                const Line l = lineAtRow(r);
                return warehouseStockLine(l, line, red, 0, l.storedSubId);
            });
        };
        return shown;
    }

    // The draft filled from source document `id` (none: `notFound` is told),
    // or nothing when the store refused it (told).
    template <class Fill>
    std::optional<Draft> filledDraft(const std::optional<long long> &id, const QString &notFound, Fill fill)
    {
        if (!id) {
            ShowMsg(notFound, MsgOk, IconStop);
            return std::nullopt;
        }
        Draft d = draft();
        Store s = store();
        const BillOutcome o = fill(s, *id, d);
        if (!o) {
            showOutcome(o);
            return std::nullopt;
        }
        return d;
    }

    // A source document's lines read with what shows them: each line's
    // names in warehouse `warehouse`, and the columns that warehouse keeps.
    struct SourceLines {
        QVector<Line> lines;
        QVector<WarehouseLineNames> names;
        WarehouseColumns warehouse;
    };
    static SourceLines readSourceLines(QVector<Line> lines, const QString &warehouse)
    {
        SourceLines read;
        read.names = readWarehouseLineNames(connection(), warehouse, lines);
        read.lines = std::move(lines);
        read.warehouse = readWarehouseColumns(warehouse);
        return read;
    }
    // Those lines in place of the grid's, every cell blank first; no statement.
    void replaceLines(const SourceLines &read)
    {
        entry->clearRows();
        for (qsizetype i = 0; i < read.lines.size(); ++i)
            showLoadedLine(entry->appendLine(), read.lines[i], read.names[i]);
        entry->PadGridRows();
        for (int c = entry->beginCol(); c <= entry->lastCol(); ++c)
            UpdateColumnTotal(c);
        showWarehouseColumns(read.warehouse);
    }

    DocumentShowing readDocument(qint64 id) override
    {
        std::optional<Draft> d = store().load(id);
        if (!d)
            return {};
        DocumentShowing header = readHeader(*d);
        QVector<WarehouseLineNames> names = readWarehouseLineNames(connection(), d->warehouse, d->lines);
        const WarehouseColumns warehouse = readWarehouseColumns(d->warehouse);
        return [this, d = std::move(*d), header = std::move(header), names = std::move(names), warehouse] {
            setLoadedRowVersion(d.rowVer);
            keepLoadedLines(d.loadedLines);
            header();
            showLoadedColour(d.red);
            for (qsizetype i = 0; i < d.lines.size(); ++i)
                showLoadedLine(entry->appendLine(), d.lines[i], names[i]);
            showWarehouseColumns(warehouse);
        };
    }

    // Gy_InOutMain holds every kind of warehouse document: a new entry goes
    // through the business date's documents of this bill code.
    QVector<qint64> navigationIds(OpenMode mode) override
    {
        if (mode != OpenMode::New)
            return DocumentWindow::navigationIds(mode);
        return navigationIdsOf(connection(),
                               QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? "
                                              "AND BillDate = ? ORDER BY InOutMainID"),
                               {description().billCode, Session::current().ctx.Dat_BusinessDate});
    }

    void applyOperatorRules() override
    {
        ctx_ = sessionWarehouseContext();
        ShowStockOptionColumns(connection(), *WglrGrid, design.gridCode, entry->layout, ctx_.stockOptions);
        // The layout's check knows every warehouse; a warehouse typed by hand
        // is taken only among the operator's, as the lookup offers them.
        if (EntryField *f = LrText(warehouseField()))
            limitToOperatorWarehouses(*f);
    }

    void warehouseFieldChecked(int index) override
    {
        if (index == sourceField() && operStatus() != u"1" && !headerText(index).trimmed().isEmpty())
            FillFromSource();
    }

    QString currentStockMessage(int row) override
    {
        const StockKey key{warehouseCode(), entry->cell(row, kLineAreaCode).trimmed(),
                           entry->cell(row, u"001").trimmed(), entry->cell(row, u"006").trimmed()};
        return CurrentStockMessage(connection(), key, headerText(warehouseField()), entry->cell(row, u"005"),
                                   entry->cell(row, u"002"), billId());
    }

    bool saveDocument() override
    {
        if (!warehouseHeaderReadyForSave(*this))
            return false;
        Draft d = draft();
        if (!saveShownDraft(*this, store(), d))
            return false;
        keepLoadedLines(d.loadedLines);
        setHeaderValue(description().numberField, d.number);
        setHeaderValue(description().makerField, d.maker);
        // The rows show the lines as the save wrote them, numbered from 1.
        if constexpr (keepsStoredLine)
            for (int n = 1, count = entry->lineCount(); n <= count; ++n)
                keepRowLines(entry->rowOfLine(n), rowSourceLine(entry->rowOfLine(n)), n);
        return true;
    }

    DeleteResult deleteDocument(qint64 id) override
    {
        return deleteOutcome(store().remove(id), kWarehouseDocumentVanished);
    }

    bool documentEditable(qint64 id) override { return tellOutcome(store().editable(id)); }

    bool runStateAction(StateAction action) override
    {
        if (action != StateAction::Audit && action != StateAction::Unaudit)
            return false;
        return tellOutcome(action == StateAction::Audit ? store().audit(billId()) : store().unaudit(billId()));
    }

    WarehouseContext ctx_;

private:
    bool areasFollowWarehouse_ = false;
    QVector<Line> loadedLines_;
};

} // namespace ly
