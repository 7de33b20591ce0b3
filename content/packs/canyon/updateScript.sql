-- The canyon pack, which arrives by download: its row in the pack list and its six levels, the first
-- one open. Run once the pack's archive matched the digest its catalogue listed.
INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText,
  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName,
  LS_Unlocked, Sandbox_Level) VALUES
  (20, 1000, 'LP_CANYON', 0, 1, 0, 'LP_CANYON_TITLE', 'LP_CANYON_SUBTITLE', 'LOCKED',
   'panel.png', 'panel.png', 'icon_lock.png', 1, 'Canyon', 1, '/Dadez/Levels/canyon_drop');
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (201, 'canyon_drop', '/Dadez/Levels/canyon_drop', 'LP_CANYON', 1, 30, 0, 1),
  (202, 'canyon_shaft', '/Dadez/Levels/canyon_shaft', 'LP_CANYON', 0, 35, 0, 1),
  (203, 'canyon_ledge', '/Dadez/Levels/canyon_ledge', 'LP_CANYON', 0, 40, 0, 1),
  (204, 'canyon_spring', '/Dadez/Levels/canyon_spring', 'LP_CANYON', 0, 35, 0, 1),
  (205, 'canyon_acid', '/Dadez/Levels/canyon_acid', 'LP_CANYON', 0, 35, 0, 1),
  (206, 'canyon_pocket', '/Dadez/Levels/canyon_pocket', 'LP_CANYON', 0, 45, 0, 1);
