#pragma once
#include "templates/ReportWindow.h"
#include "warehouse/stock/StockAlerts.h"

#include <functional>

namespace ly {

class WindowRegistry;

// The six stock alerts: report windows that read their hidden condition
// dialog, run their statement (the slow-moving one its procedure) and show
// the cells their writer makes; no totals row, and a double click opens
// nothing. Any number of rows is shown.
class StockAlertWindow : public ReportWindow {
    Q_OBJECT
public:
    StockAlertWindow(const char *name, const char *caption, const char *gridCode, const char *reportCode,
                     const char *queryKind, int keys, qint64 helpNumber, int warehouseField,
                     QWidget *parent = nullptr);

protected:
    // The rows as the result fill writes them: one field per column key.
    RecordSet cellRows(const QVector<AlertCells> &rows) const;
    // The rows of the statement, each as `cells` writes it.
    RecordSet statementRows(Connection &conn, const AlertStatement &statement,
                            const std::function<AlertCells(const RecordSet &, int)> &cells) const;
    template <class D> D *alertDialog() { return qobject_cast<D *>(queryDialog()); }
    void setColumnShown(const char16_t *key, bool shown);
    // The chosen warehouse as its field shows it, where the title strip
    // names one.
    QStringList conditionLabelValues() override;

private:
    QStringList keys_;
    int warehouseField_; // of the dialog; -1: the strip names no warehouse
};

class KF_AlertSafe : public StockAlertWindow {
    Q_OBJECT
public:
    explicit KF_AlertSafe(QWidget *parent = nullptr);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

class KF_AlertLimit : public StockAlertWindow {
    Q_OBJECT
public:
    KF_AlertLimit(LimitAlertKind kind, QWidget *parent = nullptr);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;

private:
    LimitAlertKind kind_;
};

class KF_AlertExceed : public KF_AlertLimit {
    Q_OBJECT
public:
    explicit KF_AlertExceed(QWidget *parent = nullptr) : KF_AlertLimit(LimitAlertKind::Over, parent) {}
};

class KF_AlertMin : public KF_AlertLimit {
    Q_OBJECT
public:
    explicit KF_AlertMin(QWidget *parent = nullptr) : KF_AlertLimit(LimitAlertKind::Under, parent) {}
};

class KF_AlertTime : public StockAlertWindow {
    Q_OBJECT
public:
    explicit KF_AlertTime(QWidget *parent = nullptr);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

class KF_AlertDzjy : public StockAlertWindow {
    Q_OBJECT
public:
    explicit KF_AlertDzjy(QWidget *parent = nullptr);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

class KF_AlertWareage : public StockAlertWindow {
    Q_OBJECT
public:
    explicit KF_AlertWareage(QWidget *parent = nullptr);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

inline constexpr WindowKind<ListWindowParams> KF_AlertSafeKind{"KF_AlertSafe"};
inline constexpr WindowKind<ListWindowParams> KF_AlertExceedKind{"KF_AlertExceed"};
inline constexpr WindowKind<ListWindowParams> KF_AlertMinKind{"KF_AlertMin"};
inline constexpr WindowKind<ListWindowParams> KF_AlertTimeKind{"KF_AlertTime"};
inline constexpr WindowKind<ListWindowParams> KF_AlertDzjyKind{"KF_AlertDzjy"};
inline constexpr WindowKind<ListWindowParams> KF_AlertWareageKind{"KF_AlertWareage"};

// The six windows and their dialogs.
void registerStockAlertWindows(WindowRegistry &registry);

} // namespace ly
