-- Salesperson plans against what was invoiced, one row per plan month or
-- invoice line, for the salesperson plan execution report: the month rows
-- (periods 1 to 12) of the salesperson plans (PlanKind 4) bring the plan
-- amount (PlanMoney) and quantity (PlanAmount) under their salesperson,
-- material and the department the plan was made for; every line of an
-- audited, not voided sales invoice its amount with tax in the standard
-- currency (CapitalWhole) and its quantity (Quantity) under the invoice's
-- salesperson, the line's material and the invoice's year and period, with
-- the salesperson's own department (the invoice's when he has none), the
-- one his plans carry, so that plan and sales meet on one report row. Red
-- lines are stored negative. The plans' year rows (period 0) and the other
-- kinds' rows are left out.
SELECT f.KjYear, f.Period, f.DeptCode, COALESCE(d.DeptName, '') AS DeptName,
       f.PersonCode, COALESCE(e.PersonName, '') AS PersonName,
       f.WareCode, COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.saleunitname, '') AS SaleUnitName,
       f.PlanMoney, f.PlanAmount, f.CapitalWhole, f.Quantity
FROM (
    SELECT p.KjYear, p.Period, p.DeptCode, p.PersonCode, p.WareCode, p.PlanMoney, p.PlanAmount,
           0 AS CapitalWhole, 0 AS Quantity
    FROM Xs_Plan p
    WHERE p.PlanKind = 4 AND p.Period BETWEEN 1 AND 12
    UNION ALL
    SELECT m.kjyear, m.period, COALESCE(sp.DeptCode, m.deptCode), m.personCode, s.wareCode, 0, 0,
           COALESCE(s.capitalWhole, 0), COALESCE(s.quantity, 0)
    FROM Xs_InvoiceBillSub s
    JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = s.InvoiceBillMainID
    LEFT JOIN Gy_Person sp ON sp.PersonCode = m.personCode
    WHERE m.Checker <> '' AND COALESCE(m.InvalideMaker, '') = ''
) f
LEFT JOIN Gy_Department d ON d.DeptCode = f.DeptCode
LEFT JOIN Gy_Person e ON e.PersonCode = f.PersonCode
LEFT JOIN gy_material g ON g.MNumber = f.WareCode
