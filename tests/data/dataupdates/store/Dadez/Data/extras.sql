-- Rows that arrive with the downloaded content.
INSERT INTO Extras (Name) VALUES ('lantern');
INSERT INTO Extras (Name) VALUES ('kite');
