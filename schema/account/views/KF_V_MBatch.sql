-- The stock-moving lines that carry a batch, keyed as KF_Ledger keys its
-- batches, for the batch summaries.
-- depends: kf_v_inout
SELECT v.WhCode, v.BatchNum, v.MNumber, v.KjYear, v.Period, v.BillDate, v.MArea, v.InvSortCode,
       v.FactReceiptQuan, v.FactIssueQuan
FROM kf_v_inout v
WHERE v.MovesStock = 1 AND v.BatchNum <> ''
