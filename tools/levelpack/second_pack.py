#!/usr/bin/env python3
"""Writes the second pack's levels, the canyon pack, which is not shipped: it arrives by download.

    python3 tools/levelpack/second_pack.py [content/packs/canyon/levels]

The levels are drawn with the first pack's shapes (tools/levelpack/first_pack.py) on the same 90 x 120
map: mirrored or shifted layouts of the first pack's lessons, so that a player meets them again on
the other side of the screen, with the solution strokes moved with them. The output is committed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_pack as fp  # noqa: E402

PACK_TAG = "LevelTag=canyonpack"


def mirrored(level, name, comment, seed):
    """The level reflected left to right: the map, the objects and the solution cells."""
    level.name = name
    level.comment = comment
    level.seed = seed
    level.rows = [list(reversed(row)) for row in level.rows]
    level.objects = [(n, (fp.WIDTH - 1 - c[0], c[1]), t, f, p) for n, c, t, f, p in level.objects]
    steps = []
    for line in level.solution:
        words = line.split()
        cells = []
        for word in words[1:]:
            if "," in word:
                column, row = word.split(",")
                cells.append("%d,%s" % (fp.WIDTH - 1 - int(column), row))
            else:
                cells.append(word)
        steps.append(" ".join([words[0]] + cells))
    level.solution = steps
    return retagged(level, seed)


def retagged(level, seed):
    level.generator = "tools/levelpack/second_pack.py"
    level.properties = "RandomSeed=%d EnvironmentType=beach BonusLevel=0 %s" % (seed, PACK_TAG)
    return level


LEVELS = []


def level(fn):
    LEVELS.append(fn)
    return fn


@level
def canyon_drop():
    lv = fp.Level("canyon_drop", "Dig a path, left of centre: the bowl hangs over the funnel's left slope.\n"
                  "Cut its plug; the water runs down the slope past the star seed to the drain.", 201)
    lv.frame()
    fp.basin(lv, 20, 50, 40, 6, 29, 41)
    lv.spout((35, 14), 160)
    lv.star("star1", (35, 62))
    lv.goal((45, 105))
    lv.wait(1.5)
    for column in (31, 35, 39):
        lv.stroke((column, 34), (column, 46))
    return retagged(lv, 201)


@level
def canyon_shaft():
    lv = fp.Level("canyon_shaft", "Dig a long path, right of centre: a bed of dirt lies under the bowl.\n"
                  "Cut one wide shaft through the plug and the whole bed.", 202)
    lv.frame()
    lv.rect("d", fp.WALL_LEFT, 44, fp.WALL_RIGHT - 1, 66)
    fp.basin(lv, 40, 70, 36, 4, 49, 61)
    lv.spout((55, 12), 160)
    lv.star("star1", (55, 72))
    lv.goal((45, 105), converter=(16, 74), portal=(74, 30))
    lv.wait(1.5)
    for column in (51, 55, 59):
        lv.stroke((column, 30), (column, 72))
    return retagged(lv, 202)


@level
def canyon_ledge():
    return mirrored(fp.side_tunnel(), "canyon_ledge",
                    "Guide the water: a rock ledge under the dirt on the right stops a straight\n"
                    "shaft. Dig a sloping tunnel down to the open end of the ledge.", 203)


@level
def canyon_spring():
    return mirrored(fp.hidden_pool(), "canyon_spring",
                    "Guide the water: a spring lies sealed in the dirt on the right. Open it and\n"
                    "lead the water down and across to the star seed and the drain.", 204)


@level
def canyon_acid():
    return mirrored(fp.acid_neighbour(), "canyon_acid",
                    "Avoid acid: acid waits in a bowl on the left. Dig only under the water and\n"
                    "leave the acid's dirt floor alone.", 205)


@level
def canyon_pocket():
    return mirrored(fp.acid_pocket(), "canyon_pocket",
                    "Avoid acid: a pocket of acid hides in the dirt on the right. Dig the shaft\n"
                    "beside it, never through it.", 206)


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for fn in LEVELS:
        fn().write(folder)


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..",
                                                                   "content", "packs", "canyon", "levels"))
