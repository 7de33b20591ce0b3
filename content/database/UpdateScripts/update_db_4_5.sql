-- Version 4 to 5: the first pack takes its lasting id, LP_LEMONS (it was LP_TUTORIAL). The pack row,
-- its levels with the player's stars, scores and unlocks, and every row that names the pack move
-- to the new id in place, so nothing the player earned is lost. The pack's title texts take the
-- matching ids. Running the script a second time changes nothing.
UPDATE LevelPackInfo SET PackName = 'LP_LEMONS' WHERE PackName = 'LP_TUTORIAL';
UPDATE LevelPackInfo SET TitleText = 'LP_LEMONS_TITLE' WHERE TitleText = 'LP_TUTORIAL_TITLE';
UPDATE LevelPackInfo SET SubtitleText = 'LP_LEMONS_SUBTITLE' WHERE SubtitleText = 'LP_TUTORIAL_SUBTITLE';
UPDATE LevelInfo SET PackName = 'LP_LEMONS' WHERE PackName = 'LP_TUTORIAL';
UPDATE LOWInfo SET PackName = 'LP_LEMONS' WHERE PackName = 'LP_TUTORIAL';
UPDATE InspiredByLevelInfo SET PackName = 'LP_LEMONS' WHERE PackName = 'LP_TUTORIAL';
UPDATE VoiceInfo SET AppearFromPack = 'LP_LEMONS' WHERE AppearFromPack = 'LP_TUTORIAL';
UPDATE HubInfo SET TextLine1 = 'LP_LEMONS_TITLE' WHERE TextLine1 = 'LP_TUTORIAL_TITLE';
UPDATE HubInfo SET TextLine2 = 'LP_LEMONS_SUBTITLE' WHERE TextLine2 = 'LP_TUTORIAL_SUBTITLE';

UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';
