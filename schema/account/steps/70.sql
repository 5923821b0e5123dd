-- Grid columns whose lookup listed rows their cell refuses take the lookup of
-- what the cell accepts: materials in use, goods that are no charge, sales
-- departments, suppliers in use. The client writes only widths, order and
-- visibility of these rows, so the lookup is set whatever the users did to
-- those.
UPDATE Xt_Grid SET Help_Code = 'KF_ActiveMaterial' WHERE Help_Code = 'KF_Material' AND ColIndex = '001'
    AND Grid_Code IN ('KF_FrmIssueApply', 'KF_FrmPDD', 'KF_FrmDBD', 'KF_StartInput');
UPDATE Xt_Grid SET Help_Code = 'KF_GoodsMaterial' WHERE Help_Code = 'KF_Material'
    AND Grid_Code = 'KF_HandBalanceBottom' AND ColIndex = '010';
UPDATE Xt_Grid SET Help_Code = 'Xs_CZ_SalesDept' WHERE Help_Code = 'Gy_Department' AND ColIndex = '001'
    AND Grid_Code IN ('Xs_P_CustomerPlan', 'Xs_P_WarePlan');
UPDATE Xt_Grid SET Help_Code = 'Cg_CZ_ActiveSupplier' WHERE Help_Code = 'Xs_CZ_Supplier'
    AND Grid_Code = 'Cg_PlanSplit' AND ColIndex = '005';
-- Their records of what was installed no longer describe them: without one,
-- the installation rows that follow take a row over again when it equals
-- the corrected row, and leave one a user changed as it is. The key's two
-- codes are lower case and joined by a tab (the "_" before "=").
DELETE FROM Xt_InstalledRow WHERE TableName = 'Xt_Grid' AND (
    RowKey LIKE '=kf!_frmissueapply_=001' ESCAPE '!' OR RowKey LIKE '=kf!_frmpdd_=001' ESCAPE '!'
    OR RowKey LIKE '=kf!_frmdbd_=001' ESCAPE '!' OR RowKey LIKE '=kf!_startinput_=001' ESCAPE '!'
    OR RowKey LIKE '=kf!_handbalancebottom_=010' ESCAPE '!' OR RowKey LIKE '=xs!_p!_customerplan_=001' ESCAPE '!'
    OR RowKey LIKE '=xs!_p!_wareplan_=001' ESCAPE '!' OR RowKey LIKE '=cg!_plansplit_=005' ESCAPE '!');
