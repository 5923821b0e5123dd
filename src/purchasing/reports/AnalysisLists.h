#pragma once
#include "templates/AnalysisReportWindow.h"

#include <functional>

namespace ly {

// The one window of every purchase analysis: its design, and from its
// condition dialog what the title strip shows and what a run returns. Both
// read the dialog of the type the window was made for; while none of that
// type holds the query, the strip is empty and a run gives nothing.
class PurchaseAnalysisList : public AnalysisReportWindow {
    Q_OBJECT
public:
    using Labels = std::function<QStringList(QueryDialog &)>;
    using Run = std::function<AnalysisResult(QueryDialog &, Connection &)>;
    PurchaseAnalysisList(const AnalysisWindowDesign &design, Labels labels, Run run, QWidget *parent = nullptr);

    // The window whose condition dialog is a Q.
    template <class Q>
    static PurchaseAnalysisList *make(const AnalysisWindowDesign &design, QStringList (*labels)(Q &),
                                      AnalysisResult (*run)(Q &, Connection &))
    {
        return new PurchaseAnalysisList(
            design,
            [labels](QueryDialog &d) {
                auto *q = qobject_cast<Q *>(&d);
                return q ? labels(*q) : QStringList();
            },
            [run](QueryDialog &d, Connection &conn) {
                auto *q = qobject_cast<Q *>(&d);
                return q ? run(*q, conn) : AnalysisResult();
            });
    }

protected:
    QStringList conditionLabelValues() override;
    AnalysisResult runAnalysis(Connection &conn) override;

private:
    Labels labels_;
    Run run_;
};

} // namespace ly
