-- Goods plans against what was invoiced, by year, period, department and
-- material, for the goods plan execution report: the month rows (periods 1
-- to 12) of the goods plans (PlanKind 3) bring the plan amount (PlanMoney)
-- and quantity (PlanAmount) under their department and material; the lines
-- of audited, not voided sales invoices bring their amount with tax in the
-- standard currency (CapitalWhole) and their quantity (Quantity) under the
-- invoice's department, the line's material and the invoice's year and
-- period, red lines stored negative. The lines are summed per period before
-- the names are joined, so that a year's report names thousands of rows
-- rather than a million; a condition on the year, period, department or
-- material still reaches both branches. The plans' year rows (period 0) and
-- the other kinds' rows are left out.
-- The lines' sums are exact (SQLite adds binary floating point, whose error
-- grows with the count of lines): whole ten-thousandths of the amount and
-- millionths of the quantity, added as integers; a figure whose units an
-- integer cannot hold fails with SQLite's "integer overflow" (abs of the
-- smallest integer) rather than be cut.
SELECT f.KjYear, f.Period, f.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       f.WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.PlanMoney, f.PlanAmount, f.CapitalWhole, f.Quantity
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.WareCode, p.PlanMoney, p.PlanAmount,
           0 AS CapitalWhole, 0 AS Quantity
    FROM Xs_Plan p
    WHERE p.PlanKind = 3 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, m.deptCode, s.wareCode, 0, 0,
           SUM(CASE WHEN abs(s.capitalWhole) * 10000 >= 9223372036854775808.0 THEN abs(-9223372036854775807 - 1)
                    ELSE CAST(ROUND(COALESCE(s.capitalWhole, 0) * 10000) AS INTEGER) END) / 10000.0,
           SUM(CASE WHEN abs(s.quantity) * 1000000 >= 9223372036854775808.0 THEN abs(-9223372036854775807 - 1)
                    ELSE CAST(ROUND(COALESCE(s.quantity, 0) * 1000000) AS INTEGER) END) / 1000000.0
    FROM Xs_InvoiceBillSub s JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    WHERE m.Checker <> '' AND m.InvalideMaker = ''
    GROUP BY m.kjyear, m.period, m.deptCode, s.wareCode
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
