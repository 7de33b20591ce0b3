-- Version 7 to 8: the world pack and the kinds of level beside the story levels.
-- The world pack (LP_WORLD) follows the first pack in the pack list: one level in each environment,
-- then the collectible level that hides the spiral shell, the first level open.
INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText,
  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName,
  LS_Unlocked, Sandbox_Level) VALUES
  (2, 1000, 'LP_WORLD', 0, 1, 0, 'LP_WORLD_TITLE', 'LP_WORLD_SUBTITLE', 'LOCKED',
   'panel.png', 'panel.png', 'icon_lock.png', 1, 'Around the World', 1, '/Dadez/Levels/test');
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (321, 'snow_steps', '/Dadez/Levels/snow_steps', 'LP_WORLD', 1, 30, 0, 1),
  (322, 'paris_tunnel', '/Dadez/Levels/paris_tunnel', 'LP_WORLD', 0, 40, 0, 1),
  (323, 'shipwreck_pool', '/Dadez/Levels/shipwreck_pool', 'LP_WORLD', 0, 35, 0, 1),
  (324, 'gorge_acid', '/Dadez/Levels/gorge_acid', 'LP_WORLD', 0, 35, 0, 1),
  (325, 'venice_canal', '/Dadez/Levels/venice_canal', 'LP_WORLD', 0, 45, 0, 1),
  (326, 'gallery_clouds', '/Dadez/Levels/gallery_clouds', 'LP_WORLD', 0, 40, 0, 1),
  (327, 'space_steam', '/Dadez/Levels/space_steam', 'LP_WORLD', 0, 40, 0, 1),
  (328, 'shell_steps', '/Dadez/Levels/shell_steps', 'LP_WORLD', 0, 40, 0, 1);

-- The bonus levels live in their own hidden pack. The shells' row of the collectibles screen opens
-- cloud_meet once every shell of the row is found.
INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText,
  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName,
  LS_Unlocked, Sandbox_Level) VALUES
  (91, 1000, 'LP_BONUS', 1, 1, 0, 'LP_BONUS_TITLE', 'LP_BONUS_SUBTITLE', 'LOCKED',
   'panel.png', 'panel.png', 'icon_lock.png', 1, 'Bonus', 0, '');
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available, IsBonus) VALUES
  (401, 'cloud_meet', '/Dadez/Levels/cloud_meet', 'LP_BONUS', 0, 20, 0, 1, 1);
UPDATE CollectionInfo SET LevelFile = '/Dadez/Levels/cloud_meet' WHERE GroupTitle = 'COLLECTION_SHELLS' AND RowID = 1
  AND LevelFile = '';

-- Challenges on first-pack levels, completing the first panel of three: the first dig with three
-- strokes at most and its star seed hatched, and the two bowls with both star seeds and six strokes.
INSERT OR IGNORE INTO VexlerChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
  (2, 1, '/Dadez/Levels/first_steps', 'seeds:1 touches:3', 'CHALLENGE_FIRST_STEPS_DESC'),
  (3, 1, '/Dadez/Levels/two_bowls', 'seeds:2 touches:6', 'CHALLENGE_TWO_BOWLS_DESC');

UPDATE Settings SET Value = 8 WHERE Name = 'DatabaseVersion';
