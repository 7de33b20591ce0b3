RELEASE confined_update; DELETE FROM LevelInfo;
