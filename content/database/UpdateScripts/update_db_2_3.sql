-- Version 2 to 3: the rows the game's data code reads and writes by name, the rest of the first
-- pack, and the voice lines in their final form (Filename is the sound name, Location is NULL for
-- a line that fits anywhere, NextLine is the Filename of the follow-up or NULL).
INSERT OR IGNORE INTO Settings (Name, Value) VALUES ('AllowFacebookPublishing', -1);
INSERT OR IGNORE INTO Settings (Name, Value) VALUES ('SubtitlesOn', 1);

INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (2, 'dig_down', '/Dadez/Levels/dig_down', 'LP_TUTORIAL', 0, 25, 0, 1);
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (3, 'rain_cloud', '/Dadez/Levels/rain_cloud', 'LP_TUTORIAL', 0, 35, 0, 1);

UPDATE VoiceInfo SET Filename = 'vo_halvard_intro_01', Location = NULL, NextLine = NULL, AppearFromPack = 0,
  NextLineDelay = 0 WHERE ID = 1;
UPDATE VoiceInfo SET Filename = 'vo_halvard_win_01', Location = NULL, NextLine = NULL, AppearFromPack = 0,
  NextLineDelay = 0 WHERE ID = 2;
UPDATE VoiceInfo SET Filename = 'vo_brenck_idle_01', Location = NULL, NextLine = NULL, AppearFromPack = 0,
  NextLineDelay = 0 WHERE ID = 3;
UPDATE VoiceInfo SET Filename = 'vo_vexler_fail_01', Location = NULL, NextLine = NULL, AppearFromPack = 0,
  NextLineDelay = 0 WHERE ID = 4;
INSERT OR IGNORE INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply,
  AppearFromPack, NextLineDelay) VALUES
  (5, 'vo_halvard_fail_01', 'Halvard', 'LevelFail', NULL, 'TalkHalvardLoop', 'vo_brenck_reply_01', 0, 0, 0.5);
INSERT OR IGNORE INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply,
  AppearFromPack, NextLineDelay) VALUES
  (6, 'vo_halvard_fail_dry_01', 'Halvard', 'LevelFail', 'out_of_water', 'TalkHalvardLoop', NULL, 0, 0, 0);
INSERT OR IGNORE INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine, IsReply,
  AppearFromPack, NextLineDelay) VALUES
  (7, 'vo_brenck_reply_01', 'Brenck', 'LevelFail', NULL, 'TalkBrenckLoop', NULL, 1, 0, 0);

-- First pack: the first pack (LP_TUTORIAL) is the ten real-size levels below, in ID order, the
-- first one open. The test-sized levels it held move to the hidden workshop pack, still playable.
INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText,
  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName,
  LS_Unlocked, Sandbox_Level) VALUES
  (90, 1000, 'LP_WORKSHOP', 1, 1, 0, 'LP_WORKSHOP_TITLE', 'LP_WORKSHOP_SUBTITLE', 'LOCKED',
   'panel.png', 'panel.png', 'icon_lock.png', 1, 'Workshop', 1, '/Dadez/Levels/test');
UPDATE LevelInfo SET PackName = 'LP_WORKSHOP' WHERE Name IN ('test', 'dig_down', 'rain_cloud');
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (101, 'first_steps', '/Dadez/Levels/first_steps', 'LP_TUTORIAL', 1, 30, 0, 1),
  (102, 'deep_dig', '/Dadez/Levels/deep_dig', 'LP_TUTORIAL', 0, 35, 0, 1),
  (103, 'side_tunnel', '/Dadez/Levels/side_tunnel', 'LP_TUTORIAL', 0, 40, 0, 1),
  (104, 'hidden_pool', '/Dadez/Levels/hidden_pool', 'LP_TUTORIAL', 0, 35, 0, 1),
  (105, 'acid_neighbour', '/Dadez/Levels/acid_neighbour', 'LP_TUTORIAL', 0, 35, 0, 1),
  (106, 'acid_around', '/Dadez/Levels/acid_around', 'LP_TUTORIAL', 0, 45, 0, 1),
  (107, 'cloud_burst', '/Dadez/Levels/cloud_burst', 'LP_TUTORIAL', 0, 40, 0, 1),
  (108, 'cloud_bowl', '/Dadez/Levels/cloud_bowl', 'LP_TUTORIAL', 0, 40, 0, 1),
  (109, 'two_bowls', '/Dadez/Levels/two_bowls', 'LP_TUTORIAL', 0, 45, 0, 1),
  (110, 'acid_pocket', '/Dadez/Levels/acid_pocket', 'LP_TUTORIAL', 0, 45, 0, 1);

UPDATE Settings SET Value = 3 WHERE Name = 'DatabaseVersion';
