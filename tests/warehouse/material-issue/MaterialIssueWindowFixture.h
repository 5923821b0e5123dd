#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"

#include <QDate>
#include <QVector>

// What the material issue's window and list tests add to the issue fixture:
// department D1 (生产部) unless there is one, use U1 (生产领用), cost object C1 (主板), project P1
// (一期), every material purchasable; and requisitions written straight into
// their tables (an audited one reserves its open quantities).
struct RequisitionLine {
    const char *material;
    const char *asked;
    const char *issued = "0";
    const char *costObject = "";
    const char *project = "";
};

inline void addMaterialIssueCodes(ly::Connection &c)
{
    c.execute(QStringLiteral("UPDATE gy_material SET isPurchase = 1"));
    if (!c.scalar(QStringLiteral("SELECT 1 FROM Gy_Department WHERE DeptCode = 'D1'")).isValid())
        c.insertRow(QStringLiteral("Gy_Department"),
                    {{QStringLiteral("DeptCode"), QStringLiteral("D1")}, {QStringLiteral("DeptName"), QStringLiteral("生产部")}});
    c.insertRow(QStringLiteral("KF_IssueUse"),
                {{QStringLiteral("IssueUse"), QStringLiteral("U1")}, {QStringLiteral("IssueUseName"), QStringLiteral("生产领用")}});
    c.insertRow(QStringLiteral("KF_CostObject"), {{QStringLiteral("CostObjectCode"), QStringLiteral("C1")},
                                                  {QStringLiteral("CostObjectName"), QStringLiteral("主板")}});
    c.insertRow(QStringLiteral("KF_Project"), {{QStringLiteral("ProjectCode"), QStringLiteral("P1")},
                                               {QStringLiteral("ProjectName"), QStringLiteral("一期")},
                                               {QStringLiteral("CodeLevel"), 1}});
}

// A requisition of department D1 for use U1 from warehouse 01.
inline void writeRequisition(ly::Connection &c, long long id, const char *number, const QVector<RequisitionLine> &lines,
                             bool audited = true)
{
    c.insertRow(QStringLiteral("Kf_IssueMain"), {{QStringLiteral("IssueMainId"), id},
                                                 {QStringLiteral("BillCode"), QStringLiteral("1209")},
                                                 {QStringLiteral("BillNum"), QString::fromLatin1(number)},
                                                 {QStringLiteral("Whcode"), QStringLiteral("01")},
                                                 {QStringLiteral("BillDate"), QDate(2024, 4, 10)},
                                                 {QStringLiteral("Kjyear"), 2024},
                                                 {QStringLiteral("Period"), 4},
                                                 {QStringLiteral("DeptCode"), QStringLiteral("D1")},
                                                 {QStringLiteral("IssueUse"), QStringLiteral("U1")},
                                                 {QStringLiteral("Maker"), QStringLiteral("李文员")},
                                                 {QStringLiteral("Checker"), audited ? QStringLiteral("王主管") : QString()}});
    int n = 0;
    for (const RequisitionLine &l : lines) {
        const auto code = [](const char *s) { return *s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
        c.insertRow(QStringLiteral("Kf_IssueSub"), {{QStringLiteral("IssueMainId"), id},
                                                    {QStringLiteral("IssueSubId"), ++n},
                                                    {QStringLiteral("MNumber"), QString::fromLatin1(l.material)},
                                                    {QStringLiteral("IssueQuan"), QString::fromLatin1(l.asked)},
                                                    {QStringLiteral("factIssueQuan"), QString::fromLatin1(l.issued)},
                                                    {QStringLiteral("CostobjectCode"), code(l.costObject)},
                                                    {QStringLiteral("ProjectCode"), code(l.project)}});
        const ly::Decimal open = *ly::Decimal::parse(QString::fromLatin1(l.asked)) -
                                 *ly::Decimal::parse(QString::fromLatin1(l.issued));
        if (audited && open > ly::Decimal())
            c.execute(QStringLiteral("UPDATE gy_material SET AllocateStorage = AllocateStorage + ? WHERE MNumber = ?"),
                      {open.toString(), QString::fromLatin1(l.material)});
    }
}
