-- One row per sales order line: every column of the order's header under its
-- own name, every column of the line (its remark as Remarksub), and the names
-- of the codes both carry. Windows load an order from it, the order list and
-- later documents filter on it. A code that names nothing (or none) still
-- lists the order, its name then empty.
-- The customer platform lists a customer's order lines from it.
SELECT m.OrderBillMainId, m.KjYear, m.Period, m.OrderCode, m.OrderDate,
       m.QuotationMainID, m.QuotationCode, m.ConTractMainID, m.ContractCode,
       m.CusCode, m.SellTypeCode, m.DeptCode, m.PersonCode, m.ForeignCurrCode,
       m.exchrate, m.ConVertFlag, m.BuyerSigner, m.SellerSigner, m.SignAddress,
       m.ConsignAddress, m.PayCode, m.TransferWayCode, m.BillTo, m.ShipTo,
       m.linkmanName, m.linkmanName1, m.kehudd, m.ShouKuanCode, m.caigou,
       m.Ernest, m.Remark, m.Maker, m.Makerdate, m.Checker, m.Closer,
       m.CloseDate, m.CloseCause, m.changqi, m.haiwai, m.jiliao, m.cdown,
       m.Xs_ck, m.Cg_ck, m.caigouhuifu,
       s.OrderBillSubId, s.WareCode, s.Quantity, s.TaxUnitPrice, s.TaxMoney,
       s.TaxRate, s.WholeMoney, s.UnitPrice, s.OrderMoney, s.PrepareDate,
       s.Remark AS Remarksub, s.capitalTaxUnitPrice, s.capitalUnitPrice,
       s.capitalTax, s.capitalWholeMoney, s.capitalMoney, s.batch,
       s.fengzhuang, s.pinpai, s.baozhuang, s.Cgdj, s.Cgje, s.gongyingshang,
       s.RoHS, s.jiaohuotiaojian, s.miaoshu, s.G_chrq, s.G_chfs, s.G_beizhu,
       s.CusPN, s.ConsignQuantity, s.ConsignMoney, s.CapConsignMoney,
       s.InvoiceQuantity, s.InvoiceMoney, s.CapInvoiceMoney, s.ReturnMoney,
       s.CapReturnMoney,
       c.CusName, st.SellTypeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       fc.ForeignCurrName,
       COALESCE(pc.PayName, '') AS PayName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       COALESCE(sk.SSName, '') AS ShouKuanName,
       g.MName, g.model AS Model, g.saleunitname AS SaleUnitName,
       g.consultcost AS ConsultCost
FROM XS_OrderBillSub s
JOIN XS_OrderBillMain m ON m.OrderBillMainId = s.OrderBillMainId
LEFT JOIN Gy_Customer c ON c.CusCode = m.CusCode
LEFT JOIN gy_material g ON g.MNumber = s.WareCode
LEFT JOIN Xs_SellType st ON st.SellTypeCode = m.SellTypeCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_Settlement sk ON sk.SSCode = m.ShouKuanCode
