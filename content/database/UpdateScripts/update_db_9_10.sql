-- Version 9 to 10: a level with two portals closes the world pack, a second bonus level is won with
-- the breeze against its par time, and the workshop levels can be won (their solutions beside them).
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (329, 'two_portals', '/Dadez/Levels/two_portals', 'LP_WORLD', 0, 40, 0, 1);
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available, IsBonus) VALUES
  (402, 'breeze_meet', '/Dadez/Levels/breeze_meet', 'LP_BONUS', 0, 20, 0, 1, 1);

UPDATE Settings SET Value = 10 WHERE Name = 'DatabaseVersion';
