-- The virtual stock lines under the names the sales platform's stock list
-- reads, with the reference prices of the material of the same model (the
-- lowest, when several materials share the model; none when no material
-- has it: imported lines need not name a material on file).
SELECT x.ID, x.Mname, x.pinpai, x.batch, x.fengzhuang, x.baozhuang, x.whname, x.endquan,
       x.ztendquan, x.beizhu, x.gengxin, x.gengxinDate,
       (SELECT MIN(g.consultprice) FROM gy_material g WHERE g.MName = x.Mname) AS consultprice,
       (SELECT MIN(g.consultcost) FROM gy_material g WHERE g.MName = x.Mname) AS consultcost,
       (SELECT MIN(g.lowprice) FROM gy_material g WHERE g.MName = x.Mname) AS lowprice
FROM Kf_Xnikucun x
