-- The player database, version 1: every table the game names. Scripts are split at every
-- semicolon and run piece by piece, so no semicolon may stand inside a value or a comment, and a
-- comment always stands before a statement, never after the last one.
CREATE TABLE Settings (Name TEXT PRIMARY KEY NOT NULL, Value);

CREATE TABLE PlayerData (ID INTEGER PRIMARY KEY, EventName TEXT UNIQUE NOT NULL,
  EventValue INTEGER DEFAULT 0, EventStringValue TEXT DEFAULT '');

CREATE TABLE LevelPackInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER DEFAULT 1000,
  PackName TEXT UNIQUE NOT NULL, Hidden INTEGER DEFAULT 0, Unlocked INTEGER DEFAULT 0,
  StarsRequired INTEGER DEFAULT 0, TitleText TEXT DEFAULT '', SubtitleText TEXT DEFAULT '',
  LockedText TEXT DEFAULT '', MainTexture TEXT DEFAULT '', FrameTexture TEXT DEFAULT '',
  LockedTexture TEXT DEFAULT '', IsLevelPack INTEGER DEFAULT 1, FB_AlbumName TEXT DEFAULT '',
  LS_Unlocked INTEGER DEFAULT 0, SimulateUnlock INTEGER DEFAULT 0, Sandbox_Level TEXT DEFAULT '',
  LevelSelectXML TEXT DEFAULT '', SandboxLevelSelectXML TEXT DEFAULT '', iPadOnly INTEGER DEFAULT 0);

CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Filename TEXT NOT NULL,
  PackName TEXT NOT NULL, Stars INTEGER DEFAULT 0, Unlocked INTEGER DEFAULT 0,
  TimesPlayed INTEGER DEFAULT 0, TimesFinished INTEGER DEFAULT 0, ParTime INTEGER DEFAULT 0,
  BestScore INTEGER DEFAULT 0, CollectibleFound TEXT DEFAULT '', PlayTime REAL DEFAULT 0,
  TimesRetried INTEGER DEFAULT 0, IgnoreInStarCount INTEGER DEFAULT 0, Type INTEGER DEFAULT 0,
  StartDate TEXT DEFAULT '', EndDate TEXT DEFAULT '', Available INTEGER DEFAULT 1,
  IsBonus INTEGER DEFAULT 0, ForceVO INTEGER DEFAULT 0);

CREATE TABLE CollectionInfo (ID INTEGER PRIMARY KEY, GroupTitle TEXT DEFAULT '',
  RowID INTEGER DEFAULT 0, LevelFile TEXT DEFAULT '');

CREATE TABLE CollectibleInfo (ID INTEGER PRIMARY KEY, Unlocked INTEGER DEFAULT 0,
  HasViewed INTEGER DEFAULT 0, BaseName TEXT UNIQUE NOT NULL, GroupTitle TEXT DEFAULT '',
  RowID INTEGER DEFAULT 0, HasFrame INTEGER DEFAULT 0);

CREATE TABLE Achievements (RowID INTEGER PRIMARY KEY, HasViewed INTEGER DEFAULT 0,
  ID TEXT UNIQUE NOT NULL, Progress INTEGER DEFAULT 0, PercentComplete REAL DEFAULT 0,
  Hidden INTEGER DEFAULT 0, PreEarnedDescription TEXT DEFAULT '', EarnedDescription TEXT DEFAULT '',
  Image TEXT DEFAULT '', Points INTEGER DEFAULT 0, SortingGroup INTEGER DEFAULT 0,
  FacebookDescription TEXT DEFAULT '');

CREATE TABLE VexlerChallengeInfo (ID INTEGER PRIMARY KEY, Available INTEGER DEFAULT 0,
  Completed INTEGER DEFAULT 0, LevelName TEXT DEFAULT '', LevelRequirements TEXT DEFAULT '',
  TimesPlayed INTEGER DEFAULT 0, TimesCompleted INTEGER DEFAULT 0, Desc TEXT DEFAULT '');

CREATE TABLE VoiceInfo (ID INTEGER PRIMARY KEY, Filename TEXT NOT NULL, Character TEXT DEFAULT '',
  LineType TEXT DEFAULT '', Location TEXT DEFAULT '', Animation TEXT DEFAULT '',
  NextLine INTEGER DEFAULT -1, IsReply INTEGER DEFAULT 0, AppearFromPack TEXT DEFAULT '',
  NextLineDelay REAL DEFAULT 0);

CREATE TABLE LOWInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER DEFAULT 1000,
  PackName TEXT DEFAULT '', DisplayOrder INTEGER DEFAULT 0, LevelName TEXT DEFAULT '',
  ExpirationDate TEXT DEFAULT '', PortalTexture TEXT DEFAULT '', PlayButtonTexture TEXT DEFAULT '',
  BannerTexture TEXT DEFAULT '', levelStoryline INTEGER DEFAULT 1000);

CREATE TABLE HubInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER DEFAULT 1000,
  TitleTexture TEXT DEFAULT '', MainTexture TEXT DEFAULT '', FrameTexture TEXT DEFAULT '',
  TextColor TEXT DEFAULT '', TextLine1 TEXT DEFAULT '', TextLine2 TEXT DEFAULT '',
  StarCharacter TEXT DEFAULT '', ItemCharacter TEXT DEFAULT '', StarSQL1 TEXT DEFAULT '',
  StarSQL2 TEXT DEFAULT '', ItemSQL1 TEXT DEFAULT '', ItemSQL2 TEXT DEFAULT '',
  TextButton TEXT DEFAULT '', AlertText TEXT DEFAULT '', Unlocked INTEGER DEFAULT 0,
  DisplayOrder INTEGER DEFAULT 0);

CREATE TABLE TimebasedEventInfo (ID INTEGER PRIMARY KEY, EventName TEXT NOT NULL,
  StartDate TEXT DEFAULT '', EndDate TEXT DEFAULT '');

CREATE TABLE InspiredByLevelInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER DEFAULT 1000,
  PackName TEXT DEFAULT '', DisplayOrder INTEGER DEFAULT 0, LevelName TEXT DEFAULT '',
  ShortsInfoName TEXT DEFAULT '', IsNew INTEGER DEFAULT 0);

CREATE TABLE InspiredByShortsInfo (ID INTEGER PRIMARY KEY, Name TEXT DEFAULT '',
  Title TEXT DEFAULT '', URL TEXT DEFAULT '', Texture TEXT DEFAULT '', DisplayOrder INTEGER DEFAULT 0);

CREATE TABLE IAPInfo (ID INTEGER PRIMARY KEY, Internal TEXT UNIQUE NOT NULL,
  Storyline INTEGER DEFAULT 1000, Downloaded INTEGER DEFAULT 0);

CREATE TABLE CommandURI (HeldPushCommand TEXT NOT NULL);

INSERT INTO Settings (Name, Value) VALUES ('DatabaseVersion', 1);
