-- The virtual stock lines under the names the sales platform's stock list
-- reads.
SELECT ID, Mname, pinpai, batch, fengzhuang, baozhuang, whname, endquan,
       ztendquan, beizhu, gengxin, gengxinDate
FROM Kf_Xnikucun
