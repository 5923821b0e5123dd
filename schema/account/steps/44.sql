-- Calendars written before the closed flags had a default may hold NULL
-- flags; every close, undo and document save reads a NULL as "open", so it
-- is stored as 0 and the flags have one form for "not closed".
UPDATE gy_kjrlb SET xsjzbz = 0 WHERE xsjzbz IS NULL;
UPDATE gy_kjrlb SET kfjzbz = 0 WHERE kfjzbz IS NULL;
UPDATE gy_kjrlb SET cgjzbz = 0 WHERE cgjzbz IS NULL;
UPDATE gy_kjrlb SET ChhsJzbz = 0 WHERE ChhsJzbz IS NULL;
UPDATE gy_kjrlb SET cwzzjzbz = 0 WHERE cwzzjzbz IS NULL;
