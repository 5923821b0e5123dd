-- The stock-moving lines with their document's customer, supplier and
-- department (null when the document names none) and money, for the
-- receipt and issue summaries. IssueMoney and EMoney are signed as stored.
-- depends: kf_v_inout
SELECT v.InOutFlag, v.BillCode, v.FactReceiptQuan, v.FactIssueQuan, v.EMoney, v.IssueMoney,
       v.MNumber, COALESCE(v.MName, '') AS MName, COALESCE(v.Model, '') AS Model,
       COALESCE(v.PrimaryUnitName, '') AS PrimaryUnitName,
       v.CusCode, v.CusName, v.SupplierCode, v.SupplierName, v.DeptCode, v.DeptName,
       v.KjYear, v.Period, v.WhCode, v.InvSortCode, v.BillDate
FROM kf_v_inout v
WHERE v.MovesStock = 1
