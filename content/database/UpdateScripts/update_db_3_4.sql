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

UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';
