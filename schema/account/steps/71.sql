-- Material columns whose lookup listed stopped materials their cell refuses
-- take the lookup of materials in use: the delivery's and the sales
-- return's sale materials, the material receipts' purchased ones. The client
-- writes only widths, order and visibility of these rows, so the lookup is
-- set whatever the users did to those.
UPDATE Xt_Grid SET Help_Code = 'Xs_CZ_ActiveMaterial' WHERE Help_Code = 'Xs_CZ_Material' AND ColIndex = '001'
    AND Grid_Code IN ('Xs_C_ConsignBill', 'Xs_Q_QuitWare');
UPDATE Xt_Grid SET Help_Code = 'Cg_CZ_ActiveMaterial' WHERE Help_Code = 'Cg_CZ_Material' AND ColIndex = '001'
    AND Grid_Code IN ('KF_FrmMateIn', 'Balance_KF_MateIn');
-- Their records of what was installed no longer describe them: without one,
-- the installation rows that follow take a row over again when it equals
-- the corrected row, and leave one a user changed as it is. The key's two
-- codes are lower case and joined by a tab (the "_" before "=").
DELETE FROM Xt_InstalledRow WHERE TableName = 'Xt_Grid' AND (
    RowKey LIKE '=xs!_c!_consignbill_=001' ESCAPE '!' OR RowKey LIKE '=xs!_q!_quitware_=001' ESCAPE '!'
    OR RowKey LIKE '=kf!_frmmatein_=001' ESCAPE '!' OR RowKey LIKE '=balance!_kf!_matein_=001' ESCAPE '!');
