#pragma once
#include <QString>

namespace ly {

struct PaperSpec;

// The three status panels of the preview window.
struct PreviewStatus {
    QString printer;     // "打印机:" and the printer
    QString paper;       // paper 1 to 68 by name, any other by its height " x " its width in twips
    QString orientation;
};
PreviewStatus previewStatus(const QString &printer, const PaperSpec &paper);

} // namespace ly
