-- Version 1 to 2: hints per level and the subtitles setting. A column that already exists makes
-- ALTER fail with SQLite's generic error, which the game's update step forgives.
ALTER TABLE LevelInfo ADD COLUMN HintsUnlocked INTEGER DEFAULT 0;
INSERT OR IGNORE INTO Settings (Name, Value) VALUES ('SubtitlesOn', 1);
UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
