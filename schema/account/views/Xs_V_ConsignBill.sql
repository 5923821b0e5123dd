-- One row per delivery (or return) line: every header column under its own
-- name, every line column (its remark as remarksub), the names of the codes
-- both carry (empty when a code names nothing), and the material's name,
-- model and sales unit. CapitalMoney is the line's amount in the standard
-- currency. The delivery window loads from it; lists, guards and the
-- delivery execution report filter on it (the warehouse also as StorageCode,
-- the customer's sales area as AreaCode, NULL for none).
SELECT m.ConsignBillMainID, m.ConsignCode, m.ConsignDate, m.kjyear, m.period,
       m.BillType, m.PreFlag, m.ConsignFlag, m.kdflag, m.OrderBillMainID,
       m.OrderCode, m.SellTypeCode, m.cusCode, m.deptCode, m.personCode,
       m.TransferWayCode, m.TranCompanyCode, m.payCode, m.consignAddress,
       m.fetchperson, m.foreigncurrcode, m.exchrate, m.ConVertFlag,
       m.storagecode AS WhCode, m.storagecode AS StorageCode, m.maker, m.makedate, m.Checker, m.remark,
       m.BillTo, m.ShipTo, m.KehuDD, m.ShouKuanCode, m.ShouLiaoRen,
       m.ReceiveFlag, m.returnsource, m.returnsourceCode, m.AccountOpt,
       m.returnmoneyflag, m.RowVer,
       s.ConsignBillSubID, s.OrderBillSubId, s.wareCode, s.quantity,
       s.Recquantity, s.taxUnitPrice, s.taxMoney, s.wholeMoney,
       s.consignMoney, s.remark AS remarksub, s.taxrate, s.losecause,
       s.unitPrice, s.consultcost, s.CapitalTaxUnitPrice, s.capitalUnitPrice,
       s.capitalTax, s.capitalWhole, s.capitalMoney AS CapitalMoney,
       s.capitalDiscount, s.pinpai, s.fengzhuang, s.baozhuang, s.batch,
       s.miaoshu, s.RoHS, s.jiaohuotiaojian, s.CusPN, s.EmergeQuantity,
       s.InvQuantity, s.invoiceMoney, s.CapInvoiceMoney, s.ReturnMoney,
       s.CapReturnMoney, s.settleallflag, s.SourceConsignMainID, s.SourceConsignSubID,
       COALESCE(st.SellTypeName, '') AS SellTypename,
       COALESCE(c.CusName, '') AS cusname, COALESCE(c.TaxCode, '') AS TaxCode, c.AreaCode,
       COALESCE(d.DeptName, '') AS deptname,
       COALESCE(p.PersonName, '') AS personname,
       COALESCE(tw.TransferWayName, '') AS TransferWayname,
       COALESCE(tc.TranCompanyName, '') AS TranCompanyname,
       COALESCE(pc.PayName, '') AS payname,
       COALESCE(fc.ForeignCurrName, '') AS foreigncurrname,
       COALESCE(w.WhName, '') AS Whname,
       COALESCE(sk.SSName, '') AS ShouKuanName,
       g.MName, g.model AS Model, g.saleunitname AS saleUnitName
FROM Xs_ConsignBillSub s
JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID
LEFT JOIN gy_material g ON g.MNumber = s.wareCode
LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode
LEFT JOIN Gy_Customer c ON c.CusCode = m.cusCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.deptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.personCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.payCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.foreigncurrcode
LEFT JOIN gy_warehouse w ON w.WhCode = m.storagecode
LEFT JOIN Gy_Settlement sk ON sk.SSCode = m.ShouKuanCode
