-- One row per delivery (or return) line with the header's codes and date and
-- the line's running totals, under the names Xs_V_ConsignBill gives them,
-- and no names: a report that sums the lines by one code joins that code's
-- name alone (SQLite joins every table a view names for each line it reads,
-- whether the statement reads its columns or not). LineDate is the line's
-- own copy of the header's date, by which a report reaches one year's lines
-- through their index.
SELECT m.ConsignBillMainID, m.ConsignCode, m.ConsignDate, m.SellTypeCode,
       m.cusCode, m.deptCode, m.personCode, m.storagecode AS WhCode,
       s.ConsignBillSubID, s.wareCode, s.quantity, s.Recquantity,
       s.capitalWhole, s.CapReturnMoney, s.InvQuantity, s.CapInvoiceMoney,
       s.settleallflag, s.ConsignDate AS LineDate
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
