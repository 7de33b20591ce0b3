-- 7 to 8: the version is written first, then a statement that fails (no such table); the step
-- must be reverted to 7.
UPDATE Settings SET Value = 8 WHERE Name = 'DatabaseVersion';
INSERT INTO SecretScores (Player, Score) VALUES ('ada', 99);
INSERT INTO Settings (Name, Value) VALUES ('AfterFailure', 1);
