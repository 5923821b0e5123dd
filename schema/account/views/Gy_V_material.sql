-- The material file's read side: every column of a material with the names
-- of its purchase class, stock class and default warehouse (empty when it
-- has none; the material keeps its row). The account names stay empty: the
-- account set keeps no chart of accounts. usestorage is the stock on hand
-- not reserved by requisitions, colligatestorage adds what is on order;
-- nothing is recorded as awaiting inspection yet. Both are rounded at the
-- quantity's 6 decimals, as SQLite adds them in binary floating point: a
-- condition on them compares the decimals shown.
SELECT m.*,
       COALESCE(p.PurSortName, '') AS pursortname,
       COALESCE(i.InvSortName, '') AS invsortname,
       COALESCE(w.WhName, '') AS whname,
       '' AS sellaccname,
       '' AS selltaxaccname,
       '' AS puraccname,
       '' AS purtaxaccname,
       ROUND(m.NowStorage + m.speakquan - m.AllocateStorage, 6) AS colligatestorage,
       ROUND(m.NowStorage - m.AllocateStorage, 6) AS usestorage,
       0 AS waitaccpetquan
FROM gy_material m
LEFT JOIN Cg_PurSort p ON p.PurSortCode = m.pursortcode
LEFT JOIN Kf_InvSort i ON i.InvSortCode = m.invsortcode
LEFT JOIN gy_warehouse w ON w.WhCode = m.whcode
