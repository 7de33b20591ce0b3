-- 4 to 5: a new table.
CREATE TABLE IF NOT EXISTS Extras (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL);
INSERT INTO Extras (Name) VALUES ('lantern');
UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';
