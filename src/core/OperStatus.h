#pragma once
#include <QObject>
#include <QString>

namespace ly {

// The operation status shown in the main window's status bar (panel
// "OperStatus"). Long work writes its progress here; the main window shows
// what `changed` reports and reads `text()` when it is built, so a status set
// before it exists is not lost.
class OperStatus : public QObject {
    Q_OBJECT
public:
    static OperStatus &instance();
    QString text() const { return text_; }

signals:
    void changed(const QString &text);

private:
    friend void SetOperStatus(const QString &text);
    OperStatus() = default;
    QString text_;
};

// The status text for a request: "就绪" for an empty or blank text, otherwise
// the text as given (leading blanks kept).
QString operStatusText(const QString &text);
void SetOperStatus(const QString &text);

} // namespace ly
