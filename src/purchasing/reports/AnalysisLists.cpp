/*
 * Answers the analysis window's two questions, what the title strip shows and what a run returns,
 * by handing the current condition dialog to the functions given at construction; without a dialog
 * both answers are empty.
 */
#include "purchasing/reports/AnalysisLists.h"

namespace ly {

PurchaseAnalysisList::PurchaseAnalysisList(const AnalysisWindowDesign &design, Labels labels, Run run, QWidget *parent)
    : AnalysisReportWindow(design, parent), labels_(std::move(labels)), run_(std::move(run))
{
}

QStringList PurchaseAnalysisList::conditionLabelValues()
{
    QueryDialog *d = queryDialog();
    return d ? labels_(*d) : QStringList();
}

AnalysisResult PurchaseAnalysisList::runAnalysis(Connection &conn)
{
    QueryDialog *d = queryDialog();
    return d ? run_(*d, conn) : AnalysisResult();
}

} // namespace ly
