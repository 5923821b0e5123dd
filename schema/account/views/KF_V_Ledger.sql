-- The stock ledger's rows with the names of their warehouse and material:
-- per warehouse, storage area, material, batch and period, the quantity at
-- the period's start and, once the period is closed, what it received and
-- issued. A period's opening is the sum of StartQuan over its rows; an open
-- period's movements are still in kf_v_inout only.
SELECT l.WhCode, COALESCE(w.WhName, '') AS WhName, l.KjYear, l.Period, l.MNumber,
       COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, l.MArea, l.BatchNum, g.invsortcode AS InvSortCode,
       l.StartQuan, l.ReceiptQuan, l.IssueQuan
FROM KF_Ledger l
LEFT JOIN gy_warehouse w ON w.WhCode = l.WhCode
LEFT JOIN gy_material g ON g.MNumber = l.MNumber
