-- Supplier quotes by material for the sales platform: one row per quote of
-- Cg_BaojiaBill with the supplier who gave it, what the request line it
-- answers asked for (brand, date code, packing, package, lead time and
-- terms) and the request's contact, payment, currency and address. A quote
-- is dated by its own date, else by its request's; a quote whose request
-- has been deleted keeps its own columns and shows the request's empty.
SELECT b.BaojiaID, b.AskPriceMainID, b.AskPriceSubID, b.MNumber,
       COALESCE(b.BaojiaDate, m.AskPriceDate) AS AskPriceDate,
       b.SupplierCode, COALESCE(sp.SupplierName, '') AS SupplierName,
       COALESCE(m.lianxiren, '') AS lianxiren, b.Maker,
       g.MName, b.Quantity, b.Price, m.ForeignCurrName,
       s.pinpai, s.huoqi, s.batch, s.baozhuang, s.fengzhuang, s.Consent,
       COALESCE(pc.PayName, '') AS PayName, m.ArriveAddress
FROM Cg_BaojiaBill b
LEFT JOIN Cg_AskPriceMain m ON m.AskPriceMainID = b.AskPriceMainID
LEFT JOIN Cg_AskPriceSub s ON s.AskPriceMainID = b.AskPriceMainID AND s.AskPriceSubID = b.AskPriceSubID
LEFT JOIN Gy_Supplier sp ON sp.SupplierCode = b.SupplierCode
LEFT JOIN gy_material g ON g.MNumber = b.MNumber
LEFT JOIN Gy_Paycon pc ON pc.PayCode = m.PayCode
