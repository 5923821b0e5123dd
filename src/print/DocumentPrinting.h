#pragma once
#include <QHash>
#include <QString>

class QDialog;
class QWidget;

namespace ly {

class Grid;

// What a document window hands to the printer of its print layouts.
struct DocumentPrintRequest {
    const Grid *entryGrid = nullptr; // nullptr: a document without lines (its header fields alone)
    QHash<int, QString> fieldTexts;  // header field texts by field index
    QString title;                   // the bill title: a document without lines prints it; one with lines where its layout has none
    double titleWidth = 0;           // twips; 0 measures the title
    QString gridCode;                // the bill design's grid, field group and print codes
    QString textGroupCode;
    QString reportCode;
    bool printNow = false;           // "打印" prints at once, "预览" previews
};

// The printing services a document window uses: its own page-settings window
// for its report code, and the document printer. The printing library
// implements them (print/DocumentPrintService.h) and the program installs
// them at start; the windows library cannot depend on the printing one, which
// is built on it. Without an installed service a window has no page settings
// and its default print does nothing.
class DocumentPrinting {
public:
    virtual ~DocumentPrinting() = default;
    // The page-settings window of a report code, loaded and kept hidden while
    // the document window is open (owned by `parent`).
    virtual QDialog *loadPageSetup(const QString &reportCode, QWidget *parent) = 0;
    virtual void print(const DocumentPrintRequest &request, QWidget *parent) = 0;

    static DocumentPrinting *installed(); // nullptr when none
    static void install(DocumentPrinting *printing); // not owned; nullptr uninstalls
};

} // namespace ly
