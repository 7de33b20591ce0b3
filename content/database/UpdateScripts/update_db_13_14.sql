-- Version 13 to 14: a trophy for each pack on the chooser: every level finished ("ACH_" and the
-- pack's name) and every level with all three stars ("ACH_DERIZAD_" and the pack's name), the names
-- the play screen reports when a win completes them. The first two trophies are earned by the first
-- won level and the first level won with all three stars. A player who has already done it holds it.
INSERT OR IGNORE INTO Achievements (RowID, ID, Hidden, PreEarnedDescription, EarnedDescription, Image, Points,
  SortingGroup, FacebookDescription) VALUES
  (3, 'ACH_LP_LEMONS', 0, 'ACH_LP_LEMONS_HOWTO', 'ACH_LP_LEMONS_HOWTO', 'ach_lp_lemons.png', 10, 3, 'ACH_LP_LEMONS_HOWTO'),
  (4, 'ACH_DERIZAD_LP_LEMONS', 0, 'ACH_DERIZAD_LP_LEMONS_HOWTO', 'ACH_DERIZAD_LP_LEMONS_HOWTO', 'ach_derizad_lp_lemons.png', 20, 4, 'ACH_DERIZAD_LP_LEMONS_HOWTO'),
  (5, 'ACH_LP_WORLD', 0, 'ACH_LP_WORLD_HOWTO', 'ACH_LP_WORLD_HOWTO', 'ach_lp_world.png', 10, 5, 'ACH_LP_WORLD_HOWTO'),
  (6, 'ACH_DERIZAD_LP_WORLD', 0, 'ACH_DERIZAD_LP_WORLD_HOWTO', 'ACH_DERIZAD_LP_WORLD_HOWTO', 'ach_derizad_lp_world.png', 20, 6, 'ACH_DERIZAD_LP_WORLD_HOWTO'),
  (7, 'ACH_LP_FLAMES', 0, 'ACH_LP_FLAMES_HOWTO', 'ACH_LP_FLAMES_HOWTO', 'ach_lp_flames.png', 10, 7, 'ACH_LP_FLAMES_HOWTO'),
  (8, 'ACH_DERIZAD_LP_FLAMES', 0, 'ACH_DERIZAD_LP_FLAMES_HOWTO', 'ACH_DERIZAD_LP_FLAMES_HOWTO', 'ach_derizad_lp_flames.png', 20, 8, 'ACH_DERIZAD_LP_FLAMES_HOWTO'),
  (9, 'ACH_LP_GROWING', 0, 'ACH_LP_GROWING_HOWTO', 'ACH_LP_GROWING_HOWTO', 'ach_lp_growing.png', 10, 9, 'ACH_LP_GROWING_HOWTO'),
  (10, 'ACH_DERIZAD_LP_GROWING', 0, 'ACH_DERIZAD_LP_GROWING_HOWTO', 'ACH_DERIZAD_LP_GROWING_HOWTO', 'ach_derizad_lp_growing.png', 20, 10, 'ACH_DERIZAD_LP_GROWING_HOWTO'),
  (11, 'ACH_LP_GOAT', 0, 'ACH_LP_GOAT_HOWTO', 'ACH_LP_GOAT_HOWTO', 'ach_lp_goat.png', 10, 11, 'ACH_LP_GOAT_HOWTO'),
  (12, 'ACH_DERIZAD_LP_GOAT', 0, 'ACH_DERIZAD_LP_GOAT_HOWTO', 'ACH_DERIZAD_LP_GOAT_HOWTO', 'ach_derizad_lp_goat.png', 20, 12, 'ACH_DERIZAD_LP_GOAT_HOWTO'),
  (13, 'ACH_LP_VENICE', 0, 'ACH_LP_VENICE_HOWTO', 'ACH_LP_VENICE_HOWTO', 'ach_lp_venice.png', 10, 13, 'ACH_LP_VENICE_HOWTO'),
  (14, 'ACH_DERIZAD_LP_VENICE', 0, 'ACH_DERIZAD_LP_VENICE_HOWTO', 'ACH_DERIZAD_LP_VENICE_HOWTO', 'ach_derizad_lp_venice.png', 20, 14, 'ACH_DERIZAD_LP_VENICE_HOWTO'),
  (15, 'ACH_LP_ARTIST', 0, 'ACH_LP_ARTIST_HOWTO', 'ACH_LP_ARTIST_HOWTO', 'ach_lp_artist.png', 10, 15, 'ACH_LP_ARTIST_HOWTO'),
  (16, 'ACH_DERIZAD_LP_ARTIST', 0, 'ACH_DERIZAD_LP_ARTIST_HOWTO', 'ACH_DERIZAD_LP_ARTIST_HOWTO', 'ach_derizad_lp_artist.png', 20, 16, 'ACH_DERIZAD_LP_ARTIST_HOWTO'),
  (17, 'ACH_LP_XL', 0, 'ACH_LP_XL_HOWTO', 'ACH_LP_XL_HOWTO', 'ach_lp_xl.png', 10, 17, 'ACH_LP_XL_HOWTO'),
  (18, 'ACH_DERIZAD_LP_XL', 0, 'ACH_DERIZAD_LP_XL_HOWTO', 'ACH_DERIZAD_LP_XL_HOWTO', 'ach_derizad_lp_xl.png', 20, 18, 'ACH_DERIZAD_LP_XL_HOWTO'),
  (19, 'ACH_LP_SHIPWRECK', 0, 'ACH_LP_SHIPWRECK_HOWTO', 'ACH_LP_SHIPWRECK_HOWTO', 'ach_lp_shipwreck.png', 10, 19, 'ACH_LP_SHIPWRECK_HOWTO'),
  (20, 'ACH_DERIZAD_LP_SHIPWRECK', 0, 'ACH_DERIZAD_LP_SHIPWRECK_HOWTO', 'ACH_DERIZAD_LP_SHIPWRECK_HOWTO', 'ach_derizad_lp_shipwreck.png', 20, 20, 'ACH_DERIZAD_LP_SHIPWRECK_HOWTO');

UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_LEMONS'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_LEMONS')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_LEMONS' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_LEMONS'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_LEMONS') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_LEMONS')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_LEMONS');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_WORLD'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_WORLD')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_WORLD' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_WORLD'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_WORLD') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_WORLD')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_WORLD');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_FLAMES'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_FLAMES')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_FLAMES' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_FLAMES'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_FLAMES') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_FLAMES')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_FLAMES');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_GROWING'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_GROWING')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_GROWING' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_GROWING'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_GROWING') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_GROWING')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_GROWING');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_GOAT'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_GOAT')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_GOAT' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_GOAT'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_GOAT') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_GOAT')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_GOAT');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_VENICE'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_VENICE')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_VENICE' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_VENICE'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_VENICE') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_VENICE')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_VENICE');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_ARTIST'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_ARTIST')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_ARTIST' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_ARTIST'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_ARTIST') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_ARTIST')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_ARTIST');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_XL'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_XL')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_XL' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_XL'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_XL') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_XL')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_XL');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_SHIPWRECK'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_SHIPWRECK')
  AND NOT EXISTS (SELECT 1 FROM LevelInfo WHERE PackName = 'LP_SHIPWRECK' AND TimesFinished <= 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DERIZAD_LP_SHIPWRECK'
  AND (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_SHIPWRECK') > 0
  AND (SELECT TOTAL(Stars) FROM LevelInfo WHERE PackName = 'LP_SHIPWRECK')
      >= 3 * (SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_SHIPWRECK');
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_FIRST_DIG'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE TimesFinished > 0);
UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_THREE_STARS'
  AND EXISTS (SELECT 1 FROM LevelInfo WHERE Stars >= 3);

UPDATE Settings SET Value = 14 WHERE Name = 'DatabaseVersion';
