-- The material ledger's rows with the names of their warehouse and
-- material, as KF_V_Ledger is for the stock ledger.
SELECT l.WhCode, COALESCE(w.WhName, '') AS WhName, l.KjYear, l.Period, l.MNumber,
       COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.primaryunitname, '') AS PrimaryUnitName, l.MArea, g.invsortcode AS InvSortCode,
       l.StartQuan, l.ReceiptQuan, l.IssueQuan
FROM KF_MateLedger l
LEFT JOIN gy_warehouse w ON w.WhCode = l.WhCode
LEFT JOIN gy_material g ON g.MNumber = l.MNumber
