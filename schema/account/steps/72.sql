-- The batch columns of the sales issue and the other issue, whose check takes
-- only a batch of the line's material with a source line left in the
-- warehouse, take the issues' batch lookup, which lists those. The client
-- writes only widths, order and visibility of these rows, so the lookup is
-- set whatever the users did to those.
UPDATE Xt_Grid SET Help_Code = 'KF_BatchHelp' WHERE Help_Code = 'KF_WhBatch' AND ColIndex = '006'
    AND Grid_Code IN ('KF_FrmSellOut', 'KF_FrmOtherOut');
-- Their records of what was installed no longer describe them: without one,
-- the installation rows that follow take a row over again when it equals
-- the corrected row, and leave one a user changed as it is. The key's two
-- codes are lower case and joined by a tab (the "_" before "=").
DELETE FROM Xt_InstalledRow WHERE TableName = 'Xt_Grid' AND (
    RowKey LIKE '=kf!_frmsellout_=006' ESCAPE '!' OR RowKey LIKE '=kf!_frmotherout_=006' ESCAPE '!');
