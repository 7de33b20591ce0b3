-- Version 15 to 16: the first dig holds three star seeds, one under each of the three plugs in its
-- bowl's floor, and its challenge asks for all three with three strokes at most.
UPDATE VexlerChallengeInfo SET LevelRequirements = 'seeds:3 touches:3'
  WHERE ID = 2 AND LevelName = '/Dadez/Levels/first_steps';

UPDATE Settings SET Value = 16 WHERE Name = 'DatabaseVersion';
