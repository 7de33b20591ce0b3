-- Version 5 to 6: the first-generation hub's own entries. HubInfo holds two screens' rows: a row
-- with a DisplayOrder above 0 is a page of the main menu (at that place), a row with DisplayOrder 0
-- or below is an entry of the first-generation hub. The hub gets one entry of each kind it draws:
-- the main story (counters for stars and found collectibles, a what's-new note), the second story
-- (locked until the first star), the demo level (ID 80) and the gift offer (button text GIFT).
-- The counters' statements only read, as the hub requires.
INSERT OR IGNORE INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1,
  TextLine2, StarCharacter, ItemCharacter, StarSQL1, StarSQL2, ItemSQL1, ItemSQL2, TextButton, AlertText,
  Unlocked, DisplayOrder) VALUES
  (10, 1000, 'MM_title_dadez.webp', 'titlecard_tutorial.png', 'panel.png', '255 255 255', 'LP_LEMONS_TITLE',
   'HUB_LEMONS_LINE', '*', '+', '', '', 'SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked = 1',
   'SELECT COUNT(*) FROM CollectibleInfo', 'PLAY', 'HUB_WHATS_NEW_LEMONS', 1, 0),
  (11, 1001, 'MM_title_wompel.webp', 'MM_2_wompel.webp', 'panel.png', '255 240 200', 'HUB_WOMPEL_TITLE',
   'HUB_WOMPEL_LINE', '*', '', '', '', '', '', 'PLAY', '', 1, 0),
  (80, -1, '', 'MM_DadezShort_TitleCard.webp', 'panel.png', '255 255 255', 'HUB_DEMO_TITLE', 'HUB_DEMO_LINE',
   '', '', '', '', '', '', 'HUB_DEMO_BUTTON', '', 1, 0),
  (90, -1, '', 'MM_CrossSell_Bogwick.webp', 'panel.png', '255 255 255', 'HUB_GIFT_TITLE', '', '', '', '', '',
   '', '', 'GIFT', '', 1, 0);

UPDATE Settings SET Value = 6 WHERE Name = 'DatabaseVersion';
