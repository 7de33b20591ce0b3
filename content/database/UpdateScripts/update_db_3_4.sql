-- Version 3 to 4.
-- Front end: the main menu's pages after the main story (second story, shorts, cross-promotion),
-- the main story page's art, and the row that remembers the second story page was seen (the game
-- only updates that row, so without it the visit is never kept).
UPDATE HubInfo SET TitleTexture = 'MM_title_dadez.webp', FrameTexture = 'MM_1_dadez.webp' WHERE Storyline = 1000;
INSERT OR IGNORE INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, ItemSQL1, Unlocked,
  DisplayOrder) VALUES
  (2, 1001, 'MM_title_wompel.webp', '', 'MM_2_wompel.webp', '', 1, 2),
  (3, 1002, '', '', '', 'shorts', 1, 3),
  (4, 1003, '', '', '', 'sibling_game', 1, 4);
INSERT OR IGNORE INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('Player_Seen_Wompel', 0, '');

-- First pack: the steam, switch and door levels (steam_rise, switch_spout, door_gate) close the
-- first pack as levels 111 to 113, locked until the level before them is won.
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (111, 'steam_rise', '/Dadez/Levels/steam_rise', 'LP_TUTORIAL', 0, 40, 0, 1),
  (112, 'switch_spout', '/Dadez/Levels/switch_spout', 'LP_TUTORIAL', 0, 40, 0, 1),
  (113, 'door_gate', '/Dadez/Levels/door_gate', 'LP_TUTORIAL', 0, 45, 0, 1);

UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';
