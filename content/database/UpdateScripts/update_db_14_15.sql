-- Version 14 to 15: the older pack select's tile frame is a border open in the middle, so that the
-- pack's picture under it shows (the opaque panel covered it).
UPDATE LevelPackInfo SET FrameTexture = 'pack_frame.png' WHERE FrameTexture = 'panel.png';

UPDATE Settings SET Value = 15 WHERE Name = 'DatabaseVersion';
