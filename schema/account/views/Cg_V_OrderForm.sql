-- One row per purchase order line: every column of the order's header and of
-- the line, the names of the codes both carry and the material's attributes.
-- The order window loads an order from it, the order list filters on it, and
-- receipts, invoices and the execution reports read the arrival and invoice
-- totals of the lines through it. A code that names nothing still lists the
-- order, its name then empty. Cess is the material's tax rate in percent;
-- IsCharge marks a charge item and ConVertFlag is the currency's conversion
-- flag, which the purchase invoice takes over when it is filled from an order.
-- The order material analysis reads Checker, OrderFormDate, OrderTypeCode,
-- MNumber, CloseMan, SupplierCode, SupplierName, Quantity and MoneyTotalBb.
-- The plan execution reports read PurPlanMainID, Checker, KjYear, Period,
-- MNumber and Quantity.
-- The order execution reports read Checker, OrderFormMainID, OrderFormSubID,
-- OrderFormNum, OrderFormDate, SupplierCode, SupplierName, DeptCode,
-- DeptName, PersonCode, PersonName, PurSortCode, MNumber, MName, Model,
-- PurUnitName, PayCode, TransferWayCode, ForeignCurrCode, OrderTypeCode,
-- Quantity, MoneyTotalBb, AddupArriveQuan, AddupArriveMoneyBb,
-- AddupInvoiceQuan and AddupInvoiceMoneyBb.
-- XsOrderBillMainId and XsOrderBillSubId name the sales order line a line
-- was bought for: the order execution report finds the purchases of an
-- order line by them.
SELECT m.OrderFormMainID, m.OrderFormNum, m.OrderFormDate, m.PurPlanMainID,
       m.PurPlanNum, m.OldOrderNum, m.SupplierCode, m.ElseSupplier, m.DeptCode,
       m.PersonCode, m.OrderTypeCode, m.SSCode, m.PayCode, m.TransferWayCode,
       m.ArriveAddress, m.ForeignCurrCode, m.AccRate, m.Earnest,
       m.TrafficCharge, m.Remark, m.KjYear, m.Period, m.Maker, m.Checker,
       m.CloseMan, m.lianxiren, m.Billto, m.Shipto, m.OrderCode, m.RowVer,
       s.OrderFormSubID, s.MNumber, s.Quantity, s.TaxPriceYb, s.PriceYb,
       s.MoneyYb, s.TaxMoneyYb, s.MoneyTotalYb, s.PlanArriveDate,
       s.ProcFactory, s.TaxPriceBb, s.PriceBb, s.MoneyBb, s.TaxMoneyBb,
       s.MoneyTotalBb, s.pinpai, s.fengzhuang, s.baozhuang, s.batch,
       s.miaoshu, s.RoHS, s.jiaohuotiaojian, s.AddupArriveQuan,
       s.AddupArriveMoneyBb, s.AddupInvoiceQuan, s.AddupInvoiceMoneyBb,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(es.SupplierName, '') AS ElseSupplierName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(ot.OrderTypeName, '') AS OrderTypeName,
       COALESCE(ss.SSName, '') AS SSName,
       COALESCE(pc.PayName, '') AS PayName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       COALESCE(fc.ForeignCurrName, '') AS ForeignCurrName,
       fc.ConvertFlag AS ConVertFlag,
       g.MName, g.model AS Model, g.purunitname AS PurUnitName, g.cess AS Cess,
       g.pursortcode AS PurSortCode, g.PurInvCon1, g.PurInvCon2,
       g.ispurchase AS IsPurchase, g.ischarge AS IsCharge, g.isbzqgl, g.ispcgl, g.ischeck,
       s.XsOrderBillMainId, s.XsOrderBillSubId
FROM Cg_OrderFormSub s
JOIN Cg_OrderFormMain m ON m.OrderFormMainID = s.OrderFormMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Gy_Supplier es ON es.SupplierCode = m.ElseSupplier
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Cg_OrderType ot ON ot.OrderTypeCode = m.OrderTypeCode
LEFT JOIN Gy_Settlement ss ON ss.SSCode = m.SSCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode
