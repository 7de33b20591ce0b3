-- Version 10 to 11: the way into the bonus levels that had none. The scallop shell, buried in
-- deep_dig, fills the shells' first row of the collectibles screen, which then opens breeze_meet,
-- and the shelf's own button plays hot_dog.
INSERT OR IGNORE INTO CollectibleInfo (ID, BaseName, GroupTitle, RowID, HasFrame) VALUES
  (2, 'shell_scallop', 'COLLECTION_SHELLS', 0, 1);
INSERT OR IGNORE INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES
  (2, 'COLLECTION_SHELLS', 0, '/Dadez/Levels/breeze_meet');
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available, IsBonus) VALUES
  (403, 'hot_dog', '/Dadez/Levels/hot_dog', 'LP_BONUS', 1, 20, 0, 1, 1);

UPDATE Settings SET Value = 11 WHERE Name = 'DatabaseVersion';
