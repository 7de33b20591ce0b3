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

UPDATE Settings SET Value = 3 WHERE Name = 'DatabaseVersion';
