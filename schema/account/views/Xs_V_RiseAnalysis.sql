-- Dated facts of the growth analysis: the sales-structure facts reduced to
-- the four figures it compares: delivered money without tax, invoiced money
-- with and without tax, and the cost of what was invoiced (each invoice
-- line's linked quantity times its source delivery line's ConsultCost).
-- Audited documents only, voided invoices left out, as in its source.
-- depends: Xs_V_FrameAnalysis
SELECT AnalysisDate, DeptCode, DeptName, CusCode, CusName, PersonCode, PersonName,
       WareCode, MName, Model, SaleUnitName, AreaCode, AreaName, SellTypeCode,
       ConMoney, InvWholeMoney AS InvWhole, InvMoney, Cost
FROM Xs_V_FrameAnalysis
