// The game root: the one object through which the platform shell drives the game. It names the
// player database, answers the version questions of the engine's database update, limits the frame
// time and runs the screen manager and the sound manager once per frame, draws the screens, resets
// the player database, and declares the platform operations (analytics, achievements, ads, web
// pages, cloud sync, movies, memory figures) that each platform's subclass answers.
#pragma once

#include <string>

#include "Flow/GameRoot.h"

namespace Dadez
{

class DadezGame : public GameRoot
{
public:
    static constexpr const char* kDatabaseName = "danto.db";
    // The longest frame the game advances by; longer frames are cut to it.
    static constexpr float kLongestFrame = 1.0f / 15.0f;

    // The live root: the platform shell makes it first thing at start-up (so that it is the first
    // receiver on the message bus); null before that and after it is gone.
    static DadezGame* getInstance();

    DadezGame();
    ~DadezGame() override;

    // Nothing runs while the loading thread does; otherwise dt is cut to 0..kLongestFrame (0 when it
    // is not a finite number) and the screens, then the sounds, advance.
    void update(float dt) override;
    // Every part of the screen manager's draw, unless the loading thread runs.
    void draw() override;

    // The "DatabaseVersion" row of table Settings in the database file at `path`; -1 when the file
    // cannot be opened or has no such row.
    int getDatabaseVersion(int databaseKey, const std::string& path) const override;
    void onDatabaseUpdatingComplete() override;
    // Writes `version` back after a failed update script.
    void revertDatabaseVersion(int databaseKey, int version) override;

    // The engine's reset (fresh copy of the seed database, opened), then cloud sync off.
    int resetUserDatabase(int databaseKey) override;

    // Graphics context rebuild: the shell calls it after the graphics context was lost and a new one
    // made current; everything that lived in the old one is made again (DadezGameContextRebuild.cpp).
    void recreateGraphicsContext();
};

} // namespace Dadez
