-- 3 to 4: the player's copy already has the Stars column, so this ALTER fails with the generic
-- error and is forgiven; the new setting and the version follow.
ALTER TABLE LevelInfo ADD COLUMN Stars INTEGER DEFAULT 0;
INSERT INTO Settings (Name, Value) VALUES ('HintsOn', 1);
UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';
