#!/usr/bin/env python3
"""Writes the levels that put the other kinds of level in play, in the first pack's shapes:

- `shell_steps`, a collectible level: the first dig, with the spiral shell buried in a patch of
  dirt beside the bowl. Dig it out and it is picked up; finding it opens the shells' bonus level
  on the collectibles screen.
- `cloud_meet`, a bonus level: two clouds sealed in rock, kept apart by a wall of dirt, a fan
  blowing at the left one. Cut the wall and the wind drives the clouds together; one cloud wins.
- `breeze_meet`, a bonus level without a fan: two clouds in a rock box with open air between them.
  A finger in open air blows a breeze; taps beside the outer side of each cloud blow them into one.
- `hot_dog`, the bonus level the collectibles screen's own button opens: cloud_meet's design on a
  canyon's rock.
- `two_portals`, a level with two goal portals: two bowls, each pouring into its own pit whose
  drain feeds its own converter, each converter filling the door of its own portal. The level is
  won when both portals are full.

    python3 tools/levelpack/kind_levels.py [content/levels]

The output (`<name>.level`, `.solution`, `.hints`) is committed like the first pack's; run this
again after a change here or in first_pack.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import first_pack  # noqa: E402
from first_pack import Level, WALL_LEFT, WALL_RIGHT, PORTAL, basin  # noqa: E402

COLLECTIBLE = "/Dadez/Objects/collectible.hs"
FAN = "/Dadez/Objects/fan.hs"


def shell_steps():
    lv = Level("shell_steps", "A collectible: the first dig again, with the spiral shell buried in a\n"
               "patch of dirt right of the bowl. Dig it out to pick it up, then dig the plug.", 301)
    lv.properties = lv.properties.replace("LevelTag=firstpack", "LevelTag=worldpack")
    lv.frame()
    basin(lv, 30, 60, 40, 6, 39, 51)
    lv.rect("d", 64, 18, 78, 28)
    lv.spout((45, 14), 160)
    lv.star("star1", (45, 62))
    lv.obj("shell", (71, 23), "collectible", COLLECTIBLE, CollectibleID="shell_spiral")
    lv.goal((45, 105))
    lv.wait(1.5)
    for row in range(20, 27, 2):
        lv.stroke((65, row), (77, row))
    lv.stroke((45, 34), (45, 46))
    lv.stroke((41, 34), (41, 46))
    lv.stroke((49, 34), (49, 46))
    return lv


def _sealed_clouds(lv):
    """Two clouds sealed in a rock box, a wall of dirt between them and a fan blowing at the left
    one, with the solution that cuts the wall."""
    lv.walls()
    lv.rect("r", WALL_LEFT, 0, WALL_RIGHT - 1, 39)
    lv.rect("r", WALL_LEFT, 71, WALL_RIGHT - 1, first_pack.FLOOR)
    # The wall is four cells (3.2 units) thick: the clouds start further apart than cloud particles
    # reach (2.5 units), and swell across that once it is cut.
    lv.rect("k", 16, 44, 42, 66)
    lv.rect("d", 43, 40, 46, 70)
    lv.rect("k", 47, 44, 75, 66)
    # Clouds at rest keep their distance; the fan's wind drives the left one into the right one.
    lv.obj("fan", (11, 55), "windgenerator", FAN, Angle=0)
    # A tap ends the bonus intro; the countdown then runs 2 s before a finger reaches the level.
    lv.wait(1.5)
    lv.tap((45, 20))
    lv.wait(3)
    for column in range(43, 47):
        lv.stroke((column, 41), (column, 69))
    return lv


def cloud_meet():
    lv = Level("cloud_meet", "Bonus: two clouds sealed in a rock box, a wall of dirt between them and a\n"
               "fan blowing at the left one. Cut the wall; the wind drives the clouds into one.", 302)
    lv.properties = "RandomSeed=302 EnvironmentType=beach BonusLevel=1 LevelTag=bonus"
    return _sealed_clouds(lv)


def hot_dog():
    lv = Level("hot_dog", "Bonus: the shelf's own level. Two clouds in canyon rock, a wall of dirt between\n"
               "them and a fan blowing at the left one. Cut the wall; the wind drives the clouds into one.", 305)
    lv.properties = "RandomSeed=305 EnvironmentType=canyon BonusLevel=1 LevelTag=bonus"
    return _sealed_clouds(lv)


def breeze_meet():
    lv = Level("breeze_meet", "Bonus: two clouds in a rock box with open air between them. A finger in open\n"
               "air blows a breeze: tap beside the outer side of each cloud to blow them into one.", 304)
    lv.properties = "RandomSeed=304 EnvironmentType=beach BonusLevel=1 LevelTag=bonus"
    lv.walls()
    lv.rect("r", WALL_LEFT, 0, WALL_RIGHT - 1, 39)
    lv.rect("r", WALL_LEFT, 71, WALL_RIGHT - 1, first_pack.FLOOR)
    # Open air on both outer sides (where the fingers blow) and a gap of open air between the
    # clouds, wider than cloud particles reach, so that they stay apart until blown together.
    lv.rect("k", 20, 46, 41, 64)
    lv.rect("k", 47, 46, 68, 64)
    # A tap ends the bonus intro; the countdown then runs 2 s before a finger reaches the level.
    lv.wait(1.5)
    lv.tap((45, 20))
    lv.wait(3)
    for _ in range(BREEZE_ROUNDS):
        for row in (50, 55, 60):
            lv.tap((12, row))
            lv.tap((76, row))
        lv.wait(0.2)
    return lv


def two_portals():
    lv = Level("two_portals", "Two portals: two bowls, each over a pit with its own drain. The left\n"
               "drain fills the upper portal's door, the right one the lower portal's. Open both plugs.", 303)
    lv.properties = lv.properties.replace("LevelTag=firstpack", "LevelTag=worldpack")
    lv.frame(pits=((26, 6), (64, 6)))
    basin(lv, 12, 40, 40, 6, 21, 31)
    basin(lv, 50, 78, 40, 6, 59, 69)
    lv.spout((26, 14), 160, name="spout_left")
    lv.spout((64, 14), 160, name="spout_right")
    lv.star("star1", (26, 62))
    lv.star("star2", (64, 62))
    # Each pit's drain feeds its own converter; each converter fills the door of its own portal.
    # The portals' doors are numbered in the order the portals stand in the level file.
    lv.drain("drain_left", (26, 105), "converter_left")
    lv.drain("drain_right", (64, 105), "converter_right")
    lv.converter("converter_left", (45, 62), "PORTAL_DOOR_0")
    lv.converter("converter_right", (45, 74), "PORTAL_DOOR_1")
    lv.obj("portal_upper", (45, 18), "portal", PORTAL)
    lv.obj("portal_lower", (45, 34), "portal", PORTAL)
    lv.wait(1.5)
    for column in (22, 26, 30):
        lv.stroke((column, 34), (column, 46))
    for column in (60, 64, 68):
        lv.stroke((column, 34), (column, 46))
    return lv


BREEZE_ROUNDS = 12

LEVELS = [shell_steps, cloud_meet, breeze_meet, two_portals, hot_dog]


def write_all(folder):
    for fn in LEVELS:
        lv = fn()
        lv.generator = "tools/levelpack/kind_levels.py"
        lv.write(folder)


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..",
                                                                   "content", "levels"))
