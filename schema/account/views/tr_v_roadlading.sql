-- One row per road lading: every column of the lading and, for display, the
-- names of its supplier, material and carrier (empty when a code names
-- nothing). The lading window loads from it; its list reads and filters it.
SELECT r.roadladingId, r.sendDate, r.roadladingnum, r.sourceCode, r.mnumber,
       r.quantity, r.returndate, r.receivecode, r.Trucksign, r.driver, r.remark,
       r.Maker, r.Checker, r.RowVer,
       COALESCE(s.SupplierName, '') AS sourceName,
       COALESCE(m.MName, '') AS mName,
       COALESCE(m.model, '') AS model,
       COALESCE(t.TranCompanyName, '') AS TranCompanyName
FROM Tr_roadlading r
LEFT JOIN Gy_Supplier s ON s.SupplierCode = r.sourceCode
LEFT JOIN gy_material m ON m.MNumber = r.mnumber
LEFT JOIN Gy_TransferCompany t ON t.TranCompanyCode = r.receivecode
