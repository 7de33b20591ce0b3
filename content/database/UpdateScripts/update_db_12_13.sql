-- Version 12 to 13: every pack on the pack chooser gets its own card art, which names the pack in
-- English (in other languages the card's title bar names it). Only cards still showing the plain
-- panel change, so art a later update gives a pack is kept.
UPDATE LevelPackInfo SET MainTexture = 'titlecard_world.png' WHERE PackName = 'LP_WORLD' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_flames.png' WHERE PackName = 'LP_FLAMES' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_growing.png' WHERE PackName = 'LP_GROWING' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_goat.png' WHERE PackName = 'LP_GOAT' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_venice.png' WHERE PackName = 'LP_VENICE' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_artist.png' WHERE PackName = 'LP_ARTIST' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_xl.png' WHERE PackName = 'LP_XL' AND MainTexture = 'panel.png';
UPDATE LevelPackInfo SET MainTexture = 'titlecard_shipwreck.png' WHERE PackName = 'LP_SHIPWRECK' AND MainTexture = 'panel.png';

UPDATE Settings SET Value = 13 WHERE Name = 'DatabaseVersion';
