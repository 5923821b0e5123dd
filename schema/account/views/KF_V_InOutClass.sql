-- The stock-moving lines with their receive/issue category and business
-- type, for the summaries that pivot by either. InOutFlag is the category's
-- direction (a line without a category, or whose category row is gone,
-- takes the line's own), OperFlag the line's: 1 receipt, 0 issue. A line
-- without a category reads '' for its code and name.
-- depends: kf_v_inout
SELECT v.WhCode, COALESCE(v.WhName, '') AS WhName, v.KjYear, v.Period, v.BillDate, v.BillCode, v.MNumber,
       v.InvSortCode, COALESCE(v.InOutClassCode, '') AS InOutClassCode,
       COALESCE(v.InOutClassName, '') AS InOutClassName,
       COALESCE(v.ClassFlag, v.InOutFlag) AS InOutFlag, v.OperType, v.InOutFlag AS OperFlag,
       v.FactReceiptQuan, v.FactIssueQuan
FROM kf_v_inout v
WHERE v.MovesStock = 1
