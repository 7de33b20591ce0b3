-- Version 3 to 4.

-- First pack: the steam, switch and door levels (steam_rise, switch_spout, door_gate) close the
-- first pack as levels 111 to 113, locked until the level before them is won.
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (111, 'steam_rise', '/Dadez/Levels/steam_rise', 'LP_TUTORIAL', 0, 40, 0, 1),
  (112, 'switch_spout', '/Dadez/Levels/switch_spout', 'LP_TUTORIAL', 0, 40, 0, 1),
  (113, 'door_gate', '/Dadez/Levels/door_gate', 'LP_TUTORIAL', 0, 45, 0, 1);

UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';
