#pragma once
#include "print/FontMeasurer.h"
#include "print/PageDocument.h"
#include "print/PrintGrid.h"

#include <QStringList>
#include <ostream>
#include <QVector>

namespace ly::test {

// Round numbers instead of real fonts: a Latin character is half a point size
// wide in tens of twips, a Chinese one twice that; every line is the point size
// in twips high. "测试" in 9 points: 360 x 180.
class FakeMeasurer final : public FontMeasurer {
public:
    QSizeF measure(const QString &text, const FontSpec &font) const override
    {
        double w = 0;
        for (QChar ch : text)
            w += (ch.unicode() < 0x80 ? 10.0 : 20.0) * font.pointSize;
        return QSizeF(w, font.pointSize * 20.0);
    }
};

// A print grid with one header row per entry of `headers` (each a list of
// column titles), `dataRows` rows whose cells read "r<row>c<col>", every column
// `width` twips and every row 300 twips high.
inline PrintGrid makePrintGrid(const QVector<QStringList> &headers, int dataRows, int width = 1000)
{
    PrintGrid g;
    const int cols = headers.isEmpty() ? 0 : int(headers.first().size());
    g.setFixedRows(int(headers.size()));
    g.resize(int(headers.size()) + dataRows, cols);
    for (int r = 0; r < headers.size(); ++r)
        for (int c = 0; c < cols; ++c)
            g.setText(r, c, headers[r][c]);
    for (int r = 0; r < dataRows; ++r)
        for (int c = 0; c < cols; ++c)
            g.setText(int(headers.size()) + r, c, QStringLiteral("r%1c%2").arg(r + 1).arg(c));
    for (int c = 0; c < cols; ++c)
        g.column(c).width = width;
    for (int r = 0; r < g.rows(); ++r)
        g.setRowHeight(r, 300);
    return g;
}

template <typename T>
QVector<T> itemsOf(const Page &page)
{
    QVector<T> out;
    for (const PageItem &item : page.items)
        if (const T *t = std::get_if<T>(&item))
            out.append(*t);
    return out;
}

inline const TextItem *findText(const Page &page, const QString &text)
{
    for (const PageItem &item : page.items)
        if (const auto *t = std::get_if<TextItem>(&item); t && t->text == text)
            return t;
    return nullptr;
}

} // namespace ly::test

#include "print/PrinterAccess.h"

namespace ly::test {

// Stands in for the system's printers while it lives: records every print.
class RecordingPrinters final : public PrinterAccess {
public:
    explicit RecordingPrinters(QStringList names = {QStringLiteral("HP LaserJet"), QStringLiteral("Epson LQ")})
        : names_(std::move(names)), previous_(PrinterAccess::installed())
    {
        PrinterAccess::install(this);
    }
    ~RecordingPrinters() override { PrinterAccess::install(previous_); }

    struct Job {
        QString printer;
        int from;
        int to;
        int copies;
        int pageCount;
        PageParity parity = PageParity::Every;
        bool operator==(const Job &o) const = default;
    };
    QVector<Job> jobs;
    QVector<PageDocument> documents;

    QStringList printerNames() const override { return names_; }
    QString defaultPrinter() const override { return names_.value(0); }
    // What every print comes to.
    PrintOutcome outcome;

    PrintOutcome print(const PageDocument &document, const PrintRequest &r) override
    {
        jobs.append(Job{r.printer, r.fromPage, r.toPage, r.copies, document.pageCount(), r.parity});
        documents.append(document);
        return outcome;
    }

private:
    QStringList names_;
    PrinterAccess *previous_;
};

inline std::ostream &operator<<(std::ostream &os, const RecordingPrinters::Job &j)
{
    return os << j.printer.toStdString() << " " << j.from << "-" << j.to << " x" << j.copies << " parity "
              << int(j.parity);
}

} // namespace ly::test
