-- One row per purchase invoice line with every column of its header, the
-- names of the codes both carry and the currency's conversion flag. The
-- invoice window loads an invoice from it, the invoice lists and reports
-- filter on it. A code that names nothing still lists the invoice, its name
-- then empty.
-- The purchase analyses read Checker, InvoiceDate, SupplierCode,
-- SupplierName, PurSortCode, MNumber, MName, Model, PurUnitName, DeptCode,
-- PersonCode, PayCode, TransferWayCode, ForeignCurrCode, Quantity, MoneyYb,
-- MoneyBb, DistributeCharge and ConsultCost (the material's reference cost).
-- The four invoice lists read InvoiceMainID, InvoiceSubID, PeriodStarFlag,
-- InvoiceSort, InvoiceKind, KjYear, Period, InvoiceDate, InvoiceNum,
-- InvoiceNumZs, InvoiceName, SupplierCode, SupplierName, DeptCode, DeptName,
-- PersonCode, PersonName, OrderFormMainID, OrderFormNum, PurTypeName, SSCode,
-- SSName, Payname, TransferWayName, ForeignCurrName, AccRate, ChargeDeptName,
-- Remark, Maker, Checker, BanlanceDate, PurSortCode, PurSortName (added for
-- them), MNumber, MName, Model, PurUnitName, TaxRate, Quantity, PriceYb,
-- MoneyYb, TaxMoneyYb, TotalMoneyYb, PriceBb, MoneyBb, TaxMoneyBb, TotalMoneyBb.
-- The invoice detail, totals and charge reports read Checker, InvoiceMainID,
-- InvoiceSubID, InvoiceNum, InvoiceNumZs, InvoiceDate, InvoiceSort,
-- InvoiceKind, BanlanceDate, SupplierCode, SupplierName, DeptCode, DeptName,
-- PersonCode, PersonName, PayCode, TransferWayCode, ForeignCurrCode,
-- ForeignCurrName, AccRate, OrderFormNum, Maker, Remark, PurSortCode, MNumber,
-- MName, Model, PurUnitName, IsCharge, Quantity, PriceBb, MoneyBb, TaxMoneyBb
-- and TotalMoneyBb.
SELECT m.InvoiceMainID, m.InvoiceNum, m.InvoiceDate, m.InvoiceNumZs,
       m.InvoiceCode, m.OrderFormMainID, m.OrderFormNum, m.SupplierCode,
       m.PurTypeCode, m.DeptCode, m.PersonCode, m.SSCode, m.PayCode,
       m.TransferWayCode, m.ForeignCurrCode, m.AccRate, m.ChargeDept,
       m.PeriodStarFlag, m.InvoiceSort, m.InvoiceKind, m.InvoiceFlag, m.Remark,
       m.KjYear, m.Period, m.Maker, m.Checker, m.ApAccCode, m.NowValueFor,
       m.NowValue, m.ChalkitupMan, m.ApbookFlag, m.BanlanceDate,
       m.BanlanKjYear, m.BanlanPeriod, m.RowVer,
       s.InvoiceSubID, s.PurAccCODE, s.PurTaxAccCode, s.Mnumber AS MNumber,
       s.IsCharge, s.TaxRate, s.Quantity, s.PriceYb, s.MoneyYb, s.TaxMoneyYb,
       s.TotalMoneyYb, s.PriceBb, s.MoneyBb, s.TaxMoneyBb, s.TotalMoneyBb,
       s.DistributeCharge, s.InreasonWasteQuan, s.NotinreasonWasteQuan,
       s.NotinreasonWasteMoney, s.OrderFormSubID,
       s.OrderFormMainID AS SourceOrderMainID,
       COALESCE(it.InvoiceName, '') AS InvoiceName,
       COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(pt.PurTypeName, '') AS PurTypeName,
       COALESCE(d.DeptName, '') AS DeptName,
       COALESCE(p.PersonName, '') AS PersonName,
       COALESCE(ss.SSName, '') AS SSName,
       COALESCE(pc.PayName, '') AS Payname,
       COALESCE(tw.TransferWayName, '') AS TransferWayName,
       COALESCE(fc.ForeignCurrName, '') AS ForeignCurrName,
       fc.ConvertFlag AS ConVertFlag,
       COALESCE(cd.DeptName, '') AS ChargeDeptName,
       g.MName, g.model AS Model, g.purunitname AS PurUnitName,
       g.pursortcode AS PurSortCode, g.consultcost AS ConsultCost,
       COALESCE(ps.PurSortName, '') AS PurSortName
FROM Cg_InvoiceSub s
JOIN Cg_InvoiceMain m ON m.InvoiceMainID = s.InvoiceMainID
LEFT JOIN gy_material g ON g.MNumber = s.Mnumber
LEFT JOIN Cg_InvoiceType it ON it.InvoiceCode = m.InvoiceCode
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = m.SupplierCode
LEFT JOIN Cg_PurType pt ON pt.PurTypeCode = m.PurTypeCode
LEFT JOIN Gy_Department d ON d.DeptCode = m.DeptCode
LEFT JOIN Gy_Person p ON p.PersonCode = m.PersonCode
LEFT JOIN Gy_Settlement ss ON ss.SSCode = m.SSCode
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
LEFT JOIN Gy_TransferWay tw ON tw.TransferWayCode = m.TransferWayCode
LEFT JOIN Gy_ForeignCurrency fc ON fc.ForeignCurrCode = m.ForeignCurrCode
LEFT JOIN Gy_Department cd ON cd.DeptCode = m.ChargeDept
LEFT JOIN Cg_PurSort ps ON ps.PurSortCode = g.pursortcode
