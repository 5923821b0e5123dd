-- One row per stock row of one warehouse with that row's own limits, its
-- storage area and its material class, under the names the stock alerts read
-- (endquan the stock, safequan/highquan/lowquan the row's limits).
-- depends: KF_V_NowQuan
SELECT n.WhCode AS whcode, n.WhName AS whname, n.MArea, n.MAreaName,
       n.MNumber AS mnumber, n.MName AS mname, n.Model AS model,
       n.PrimaryUnitName, n.InvSortCode AS invsortcode, n.BatchNum AS batchnum,
       n.EndQuan AS endquan, n.SafeQuan AS safequan, n.HighQuan AS highquan, n.LowQuan AS lowquan
FROM KF_V_NowQuan n
