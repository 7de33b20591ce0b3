-- The seed rows of version 1: settings, counters and the first content. Later content adds its
-- rows in an update script only: the seed build runs the scripts after this file, so the seed and
-- players' databases get the same rows.
INSERT INTO Settings (Name, Value) VALUES ('CloudSync', 0);
INSERT INTO Settings (Name, Value) VALUES ('AudioOn', 1);
INSERT INTO Settings (Name, Value) VALUES ('MusicOn', 1);
INSERT INTO Settings (Name, Value) VALUES ('VoiceOn', 1);
INSERT INTO Settings (Name, Value) VALUES ('RateAppAvailable', 1);
INSERT INTO Settings (Name, Value) VALUES ('PromotionSuffix', '');
INSERT INTO Settings (Name, Value) VALUES ('ThemeSuffix', '');

INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES
  ('PoisonWaterLosses', 0, ''), ('StarSeedsKilled', 0, ''), ('FirstCollectibleSighted', 0, ''),
  ('LastHourCount', 0, ''), ('BogwickTouched', 0, ''), ('CloudSyncPrompted', 0, ''),
  ('PreferredLanguage', -1, ''), ('DailyDose', 0, ''), ('HintCurrency', 3, ''),
  ('HintCurrencySet', 0, ''), ('PlayerSeenLOTW', 0, ''), ('LOTWBaseAssetsDownloaded', 0, ''),
  ('SpeedDemon_PreviousLevelPack', 0, ''), ('SpeedDemon_TimeStamp', 0, ''),
  ('SpeedDemon_LevelsCompleted', 0, ''), ('RateMePromptEligible', 0, ''),
  ('RateMePromptNumToPrompt', 5, '');

INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText,
  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName,
  LS_Unlocked, Sandbox_Level) VALUES
  (1, 1000, 'LP_TUTORIAL', 0, 1, 0, 'LP_TUTORIAL_TITLE', 'LP_TUTORIAL_SUBTITLE', 'LOCKED',
   'titlecard_tutorial.png', 'panel.png', 'icon_lock.png', 1, 'First Steps', 1, '/Dadez/Levels/test');

INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES
  (1, 'test', '/Dadez/Levels/test', 'LP_TUTORIAL', 1, 30, 0, 1);

INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES (1, 'COLLECTION_SHELLS', 1, '');
INSERT INTO CollectibleInfo (ID, BaseName, GroupTitle, RowID, HasFrame) VALUES
  (1, 'shell_spiral', 'COLLECTION_SHELLS', 1, 1);

INSERT INTO Achievements (RowID, ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points,
  SortingGroup, FacebookDescription) VALUES
  (1, 'ACH_FIRST_DIG', 0, 'ACH_FIRST_DIG_DESC', 'ACH_FIRST_DIG_DESC', 'ach_first_dig.png', 10, 1, 'ACH_FIRST_DIG_DESC'),
  (2, 'ACH_THREE_STARS', 0, 'ACH_THREE_STARS_DESC', 'ACH_THREE_STARS_DESC', 'ach_three_stars.png', 20, 2, 'ACH_THREE_STARS_DESC');

INSERT INTO VexlerChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
  (1, 0, 'test', 'steamgnomes', 'CHALLENGE_STEAM_DESC');

INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation, NextLine) VALUES
  (1, '/Dadez/Audio/VO/vo_halvard_intro_01.wav', 'Halvard', 'LevelIntro', 'test', 'TalkHalvardLoop', -1),
  (2, '/Dadez/Audio/VO/vo_halvard_win_01.wav', 'Halvard', 'LevelWin', 'test', 'TalkHalvardLoop', -1),
  (3, '/Dadez/Audio/VO/vo_brenck_idle_01.wav', 'Brenck', 'IdleBark', '', 'TalkBrenckLoop', -1),
  (4, '/Dadez/Audio/VO/vo_vexler_fail_01.wav', 'Vexler', 'Vexler_LevelFail', 'test', 'TalkVexlerLoop', -1);

INSERT INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1,
  TextLine2, Unlocked, DisplayOrder) VALUES
  (1, 1000, 'panel.png', 'panel.png', 'panel.png', '255 255 255', 'LP_TUTORIAL_TITLE', 'LP_TUTORIAL_SUBTITLE', 1, 1);

INSERT INTO TimebasedEventInfo (ID, EventName, StartDate, EndDate) VALUES
  (1, 'Christmas', '2026-12-18 00:00:00', '2026-12-27 00:00:00');

