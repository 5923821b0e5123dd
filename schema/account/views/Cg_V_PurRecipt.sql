-- One row per receipt or return notice line with its header, the names of
-- every code, the material's attributes and, for a notice made from a
-- purchase order, that order's currency and its stored rate (OrderAccRate,
-- OrderConvertFlag): lists and reports convert the notice's order-currency
-- amounts with them in their one query. A notice without an order has rate 1.
-- PriceBb and MoneyBb are price and amount in the standard currency, NULL for
-- a notice without an order (or whose order's rate is 0).
-- Nothing records inspection results yet: GradeName and CheckResult are
-- empty texts.
-- The integrated statistics read Checker, PurReciptDate, SupplierCode,
-- PurSortCode, MNumber, DeptCode, PersonCode, TransferWayCode, Quantity,
-- MoneyBb and PurReciptMoney (for a notice without an order).
-- The plan execution reports read PurPlanMainID, Checker, KjYear, Period,
-- MNumber and Quantity (return notices hold negative quantities).
SELECT m.PurReciptMainID, m.PurReciptNum, m.PurReciptDate, m.BillCode,
       m.PurPlanMainID, m.PurPlanNum, m.OrderFormMainID, m.OrderFormNum,
       m.SupplierCode, m.PurTypeCode, m.DeptCode, m.PersonCode, m.WhCode,
       m.InOutClassCode, m.TransferWayCode, m.TranCompanyCode, m.NotCheck,
       m.Remark, m.KjYear, m.Period, m.Maker, m.Checker, m.ChalkitupMan,
       m.ReturnRource, m.ReturnSourceNum, m.ReturnReason, m.RowVer,
       s.PurReciptSubID, s.MNumber, s.BatchNum, s.Quantity, s.Price,
       s.PurReciptMoney, s.InvaildDate, s.VehicleNum, s.GradeCode, s.pinpai,
       s.fengzhuang, s.baozhuang, s.OrderFormSubID, s.factreceiptquan,
       s.ReturnMainID, s.ReturnSubID,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(pt.PurTypeName, '') AS PurTypeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(w.WhName, '') AS WhName,
       COALESCE(ic.InOutClassName, '') AS InOutClassName,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       COALESCE(tc.TranCompanyName, '') AS TranCompanyName,
       COALESCE(g.MName, '') AS MName, COALESCE(g.model, '') AS Model,
       COALESCE(g.purunitname, '') AS PurUnitName, g.ischeck AS IsCheck,
       g.ispcgl AS Ispcgl, g.pursortcode AS PurSortCode,
       COALESCE(ps.PurSortName, '') AS PurSortName,
       '' AS GradeName, '' AS CheckResult,
       COALESCE(o.ForeignCurrCode, '') AS ForeignCurrCode,
       COALESCE(fc.ForeignCurrName, '') AS ForeignCurrName,
       COALESCE(o.AccRate, 1) AS OrderAccRate,
       COALESCE(fc.ConvertFlag, 0) AS OrderConvertFlag,
       CASE WHEN o.OrderFormMainID IS NULL THEN NULL
            WHEN COALESCE(fc.ConvertFlag, 0) = 1 THEN s.Price * 1.0 / NULLIF(o.AccRate, 0)
            ELSE s.Price * o.AccRate END AS PriceBb,
       CASE WHEN o.OrderFormMainID IS NULL THEN NULL
            WHEN COALESCE(fc.ConvertFlag, 0) = 1 THEN s.PurReciptMoney * 1.0 / NULLIF(o.AccRate, 0)
            ELSE s.PurReciptMoney * o.AccRate END AS MoneyBb
FROM Cg_PurReciptSub s
JOIN Cg_PurReciptMain m ON m.PurReciptMainID = s.PurReciptMainID
LEFT JOIN gy_material g ON g.MNumber = s.MNumber
LEFT JOIN Cg_PurSort ps ON ps.PurSortCode = g.pursortcode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Cg_PurType pt ON pt.PurTypeCode = m.PurTypeCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN gy_warehouse w ON w.WhCode = m.WhCode
LEFT JOIN Gy_InOutClass ic ON ic.InOutClassCode = m.InOutClassCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_TransferCompany tc ON tc.TranCompanyCode = m.TranCompanyCode
LEFT JOIN Cg_OrderFormMain o ON o.OrderFormMainID = m.OrderFormMainID
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = o.ForeignCurrCode
