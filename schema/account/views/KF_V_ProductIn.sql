-- One row per line of a finished-goods receipt (bill code 1202) with its header and
-- names, for its window, list and navigation. Such a document has no source
-- document: ReceiptID is NULL on every row.
-- depends: KF_V_InOutLine
SELECT v.*, CAST(NULL AS BIGINT) AS ReceiptID
FROM KF_V_InOutLine v
WHERE v.BillCode = '1202'
