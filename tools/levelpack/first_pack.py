#!/usr/bin/env python3
"""Writes the first pack's levels and their solutions from the compact descriptions below.

    python3 tools/levelpack/first_pack.py [content/levels [content/database/UpdateScripts]]

Every level is 90 x 120 cells (the play camera shows 120 rows; a portrait screen shows the middle
80 columns, a wide one all 90), so everything that matters lies between columns 8 and 81. A level
is described by shapes drawn in order onto a map of empty cells: rectangles, the standard frame
(side walls, floor and a funnel leading down into a pit that holds the drain) and sloped fills.
The output is one `<name>.level` text map (see docs/content.md) and one `<name>.solution` per
level (see docs/levelpack.md). The generated files are committed; run this again after a change.
"""
import math
import os
import sys

WIDTH, HEIGHT = 90, 120
WALL_LEFT, WALL_RIGHT = 7, 82  # first open column, first rock column on the right
CELL = 0.8  # world units a cell on the play screen
FLOOR = 112                    # first rock row of the floor

DRAIN = "/Dadez/Objects/connected_drain.hs"
CONVERTER = "/Dadez/Objects/converter.hs"
PORTAL = "/Dadez/Objects/portal.hs"
SPOUT = "/Dadez/Objects/spout.hs"
STAR = "/Dadez/Objects/star.hs"
STAR_STEAM = "/Dadez/Objects/star_steam.hs"
SWITCH = "/Dadez/Objects/switch.hs"
GATE = "/Dadez/Objects/gate.hs"


class Level:
    def __init__(self, name, comment, seed):
        self.name = name
        self.comment = comment
        self.seed = seed
        self.rows = [["."] * WIDTH for _ in range(HEIGHT)]
        self.objects = []
        self.properties = "RandomSeed=%d EnvironmentType=beach BonusLevel=0 LevelTag=firstpack" % seed
        self.solution = []
        # A second recording: a plain win that leaves a star seed asleep (the straight way), read by
        # the level table test; None for a level that has none.
        self.plain = None
        self.generator = "tools/levelpack/first_pack.py"

    # ---- shapes ----
    def rect(self, material, c0, r0, c1, r1):
        for r in range(max(0, r0), min(HEIGHT - 1, r1) + 1):
            for c in range(max(0, c0), min(WIDTH - 1, c1) + 1):
                self.rows[r][c] = material

    def slope(self, material, r0, r1, left_from, left_to, right_from=None, right_to=None):
        """Fills from the left wall to a column moving from left_from (row r0) to left_to (row r1);
        likewise from a moving column to the right wall when right_from is given."""
        for r in range(r0, r1 + 1):
            t = (r - r0) / max(1, r1 - r0)
            edge = round(left_from + (left_to - left_from) * t)
            self.rect(material, 0, r, edge, r)
            if right_from is not None:
                edge = round(right_from + (right_to - right_from) * t)
                self.rect(material, edge, r, WIDTH - 1, r)

    def walls(self):
        """The side walls and the floor."""
        self.rect("r", 0, 0, WALL_LEFT - 1, HEIGHT - 1)
        self.rect("r", WALL_RIGHT, 0, WIDTH - 1, HEIGHT - 1)
        self.rect("r", 0, FLOOR, WIDTH - 1, HEIGHT - 1)

    def frame(self, pits=((45, 7),), pit_top=100, funnel_top=76, pit_floor=108):
        """Side walls, floor, and a funnel at 45 degrees down into each pit (centre, half width):
        whatever falls anywhere ends in a pit, where the drain sits."""
        self.walls()
        for c in range(WALL_LEFT, WALL_RIGHT):
            distance = min(max(0, p - h - c, c - (p + h - 1)) for p, h in pits)
            top = pit_floor if distance == 0 else max(funnel_top, pit_top - distance)
            self.rect("r", c, top, c, FLOOR)

    # ---- objects ----
    def obj(self, name, cell, type_, filename, **props):
        self.objects.append((name, cell, type_, filename, props))

    def spout(self, cell, count, fluid="water", angle=-90, name="spout"):
        self.obj(name, cell, "spout", SPOUT, Angle=angle, FluidType=fluid, NumberParticles=count)

    def goal(self, drain, converter=(16, 66), portal=(72, 62), fluid="water", drain_angle=0):
        """The goal chain: a drain, its converter and the portal whose door it fills."""
        self.drain("drain", drain, "converter", fluid, drain_angle)
        self.converter("converter", converter, "PORTAL_DOOR_0", fluid)
        self.obj("portal", portal, "portal", PORTAL)

    def drain(self, name, cell, converter, fluid="water", angle=0):
        self.obj(name, cell, "spout", DRAIN, ConnectedGenerator0=converter, AllowedFluids=fluid,
                 **({"Angle": angle} if angle else {}))

    def converter(self, name, cell, door, fluid="water"):
        self.obj(name, cell, "generator", CONVERTER, ConnectedDoor0=door, AllowedFluids=fluid)

    def star(self, name, cell, steam=False):
        self.obj(name, cell, "star", STAR_STEAM if steam else STAR)

    def switch(self, name, cell, driven):
        """A flip switch that water anywhere on its base turns on for good; it runs the motor of
        the object named `driven`."""
        self.obj(name, cell, "switch", SWITCH, SwitchType="flip", SpoutCollisionIndex=0,
                 ConnectedObject0=driven)

    # ---- solution ----
    def wait(self, seconds):
        self.solution.append("wait %g" % seconds)

    def stroke(self, *cells):
        self.solution.append("stroke " + " ".join("%d,%d" % c for c in cells))

    def tap(self, cell):
        self.solution.append("tap %d,%d" % cell)

    def hold(self, cell, seconds):
        self.solution.append("hold %d,%d %g" % (cell[0], cell[1], seconds))

    def plain_win(self, *lines):
        """The plain win: solution lines that win the level with fewer than all its stars."""
        self.plain = list(lines)

    # ---- output ----
    def write(self, folder):
        lines = ["# " + line for line in self.comment.strip().split("\n")]
        lines.append("# Generated by %s: edit the description there." % self.generator)
        lines.append("name " + self.name)
        lines.append("map")
        lines.extend("".join(row) for row in self.rows)
        lines.append("end")
        for name, cell, type_, filename, props in self.objects:
            # Placed in world units (the level's centre is 0 0): a screen narrower than the level
            # crops its columns, and world positions stay put where cells would not.
            x = (cell[0] + 0.5 - WIDTH / 2) * CELL
            y = (HEIGHT / 2 - cell[1] - 0.5) * CELL
            words = ["object", name, 'at="%g %g"' % (round(x, 2), round(y, 2)), "Type=" + type_,
                     "Filename=" + filename]
            words += [('%s="%s"' if " " in str(v) else "%s=%s") % (k, v) for k, v in props.items()]
            lines.append(" ".join(words))
        lines.append("property " + self.properties)
        with open(os.path.join(folder, self.name + ".level"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(folder, self.name + ".solution"), "w") as f:
            f.write("# The finger strokes that win %s (map cells, column,row; see docs/levelpack.md).\n"
                    % self.name)
            f.write("\n".join(self.solution) + "\n")
        if self.plain is not None:
            with open(os.path.join(folder, self.name + ".plain"), "w") as f:
                f.write("# A plain win of %s that leaves a star seed asleep (map cells; see docs/levelpack.md).\n"
                        % self.name)
                f.write("# Generated by %s: edit the description there.\n" % self.generator)
                f.write("\n".join(self.plain) + "\n")
        with open(os.path.join(folder, self.name + ".hints"), "w") as f:
            f.write("# The hint for %s, drawn from its solution (see docs/hints.md).\n" % self.name)
            f.write("# Generated by %s: edit the description there.\n" % self.generator)
            f.write("\n".join(self.hint_lines()) + "\n")

    def hint_lines(self):
        """The solution as hint steps: strokes become arrows, taps circles, and a finger held on a
        cloud the rain mark. A stretch of the solution between waits is split into steps in the
        order they are done (see `number_hint_steps`)."""
        lines, open_step = [], False
        for line in self.solution:
            words = line.split()
            if words[0] == "wait":
                open_step = False
                continue
            if not open_step:
                lines.append("step")
                open_step = True
            if words[0] == "stroke":
                lines.append("arrow " + " ".join(words[1:]))
            elif words[0] == "tap":
                lines.append("circle " + words[1])
            elif words[0] == "hold":
                lines.append("rain " + words[1])
        return number_hint_steps(lines)


# Rows between a hint mark's first cell and its number label (4 world units of 0.8-unit cells).
LABEL_ROWS_ABOVE = 5
# Strokes whose cells all lie within this many cells of the stroke before them go over the same
# ground (the two strokes of a tunnel, the strokes that widen a cut): they are one step.
SAME_GROUND_CELLS = 5


def _cells(words):
    return [tuple(int(v) for v in word.split(",")) for word in words[1:] if not word.startswith("label=")]


def _same_ground(previous, words):
    if previous is None or previous[0] != words[0]:
        return False
    if words[0] != "arrow":
        return True  # taps and held fingers of one stretch are one move
    a, b = _cells(previous), _cells(words)
    return len(a) == len(b) and all(max(abs(p[0] - q[0]), abs(p[1] - q[1])) <= SAME_GROUND_CELLS
                                    for p, q in zip(a, b))


def number_hint_steps(lines):
    """Splits each hint step into one step per move, in order, so the numbers count the moves
    1, 2, 3...: consecutive strokes over the same ground stay one move. The marks of one move
    share their number's place (the first mark's), so the number is drawn once, never "111"."""
    out, previous, label = [], None, None
    for line in lines:
        words = line.split()
        if not words or words[0].startswith("#"):
            out.append(line)
            continue
        if words[0] == "step":
            previous = None
            continue
        if not _same_ground(previous, words):
            out.append("step")
            explicit = [w for w in words if w.startswith("label=")]
            if explicit:
                label = explicit[0]
            else:
                col, row = _cells(words)[0]
                label = "label=%d,%d" % (col, max(0, row - LABEL_ROWS_ABOVE))
        previous = words
        out.append(" ".join([w for w in words if not w.startswith("label=")] + [label]))
    return out


def renumber_hint_file(path):
    """Rewrites a generated hint file with its steps numbered move by move."""
    with open(path) as f:
        lines = f.read().splitlines()
    with open(path, "w") as f:
        f.write("\n".join(number_hint_steps(lines)) + "\n")


def basin(level, c0, c1, floor_row, top_row, plug_c0, plug_c1):
    """A rock bowl (walls 3 cells thick) whose floor has a dirt plug between plug_c0 and plug_c1,
    from a row above the floor through it. Its walls rise above the spout's mouth, so that no
    splash leaves the bowl."""
    level.rect("r", c0, top_row, c0 + 2, floor_row + 2)
    level.rect("r", c1 - 2, top_row, c1, floor_row + 2)
    level.rect("r", c0, floor_row, c1, floor_row + 2)
    level.rect("d", plug_c0, floor_row - 1, plug_c1, floor_row + 2)


def bed(level, top, bottom, c0=WALL_LEFT, c1=WALL_RIGHT - 1):
    """A bed of dirt from row top through row bottom: the star seeds of the later levels sit in it,
    each in the little hollow it opens around itself, away from the straight way down."""
    level.rect("d", c0, top, c1, bottom)


def tunnel(level, points, rising=False):
    """Two strokes along a route through the dirt, just above the points (just below them for
    steam, which rises), the second a little higher (lower for steam): a tunnel about ten cells
    high, narrow enough that the legs of a winding route stay apart. A star seed placed at a point
    of the route sits in the hollow it opens around itself, a little below the tunnel's floor, where
    the water gathers round its body. The strokes run from the route's end back to its start, so
    the way is open before the fluid reaches it."""
    back = list(reversed(points))
    up = 1 if rising else -1
    for dy in (2 * up, 4 * up):
        level.stroke(*[(c, r + dy) for c, r in back])


LEVELS = []


def level(fn):
    LEVELS.append(fn)
    return fn


@level
def first_steps():
    lv = Level("first_steps", "Dig a path: the spout fills a bowl whose floor holds three plugs of dirt,\n"
               "a star seed under each. Cut one plug and the water falls past its seed into the drain;\n"
               "cut all three and every seed drinks.", 101)
    lv.frame()
    basin(lv, 28, 62, 40, 6, 43, 47)
    for c0 in (33, 53):
        lv.rect("d", c0, 39, c0 + 4, 42)
    lv.spout((45, 14), 180)
    lv.star("star1", (35, 60))
    lv.star("star2", (45, 60))
    lv.star("star3", (55, 60))
    lv.goal((45, 105))
    lv.wait(1.5)
    for column in (35, 45, 55):
        lv.stroke((column, 35), (column, 46))
    # The plain win: the middle plug only.
    lv.plain_win("wait 1.5", "stroke 45,35 45,46")
    return lv


@level
def deep_dig():
    lv = Level("deep_dig", "Dig a long path: under the bowl lies a thick bed of dirt. A straight shaft\n"
               "through the plug and the bed wins; the star seeds wake only for a path that swings left\n"
               "and then right through the bed and leaves it far right of the bowl. A scallop shell hides\n"
               "in the dirt right of the bowl.", 102)
    lv.frame()
    # The bed reaches up to the bowl's floor, so that the water leaving the plug stays in the way
    # dug for it rather than spreading over the bed.
    lv.rect("d", WALL_LEFT, 39, WALL_RIGHT - 1, 66)
    basin(lv, 30, 60, 36, 4, 39, 51)
    # The scallop shell lies buried in a patch of dirt right of the bowl; finding it opens the
    # shells' first row on the collectibles screen, breeze_meet.
    lv.rect("d", 64, 18, 78, 28)
    lv.spout((45, 12), 200)
    lv.star("star1", (28, 50))
    lv.star("star2", (56, 61))
    lv.star("star3", (64, 73))
    lv.obj("shell", (71, 23), "collectible", "/Dadez/Objects/collectible.hs", CollectibleID="shell_scallop")
    lv.goal((45, 105))
    lv.wait(1.5)
    for row in range(20, 27, 2):
        lv.stroke((65, row), (77, row))
    # Left past the first seed, back right well under the way in (so that the water does not fall
    # through) and gently down past the second, on level a little way, then out of the bed over the
    # third; a straight shaft meets none.
    tunnel(lv, [(45, 42), (28, 50), (28, 54), (56, 61), (64, 61), (64, 72)])
    for column in (41, 45, 49):
        lv.stroke((column, 30), (column, 42))
    lv.plain_win("wait 1.5", "stroke 45,30 45,70", "stroke 41,70 41,30", "stroke 49,30 49,70")
    return lv


@level
def side_tunnel():
    lv = Level("side_tunnel", "Guide the water: a rock shelf under the dirt stops a straight shaft.\n"
               "Dig a sloping tunnel past three star seeds to the open end of the shelf.", 103)
    lv.frame(pits=((60, 7),))
    bed(lv, 44, 66)
    lv.rect("r", WALL_LEFT, 62, 50, 66)
    basin(lv, 10, 34, 30, 4, 17, 27)
    lv.spout((22, 12), 200)
    lv.star("star1", (22, 50))
    lv.star("star2", (38, 56))
    lv.star("star3", (58, 63))
    lv.goal((60, 105), converter=(20, 72), portal=(72, 24))
    lv.wait(1.5)
    tunnel(lv, [(22, 40), (22, 50), (38, 56), (58, 63), (60, 72)])
    for column in (18, 22, 26):
        lv.stroke((column, 22), (column, 33))
    lv.plain_win("wait 1.5", "stroke 66,72 64,48 22,48 22,38", "stroke 66,72 64,46 22,46 22,38", "stroke 18,22 18,33", "stroke 22,22 22,33", "stroke 26,22 26,33")
    return lv


@level
def hidden_pool():
    lv = Level("hidden_pool", "Guide the water: a pool lies sealed in the dirt. Open it and lead the\n"
               "water down past three star seeds, back and forth, to the drain.", 104)
    lv.frame()
    bed(lv, 14, 70)
    lv.rect("r", 10, 14, 40, 16)
    lv.rect("r", 10, 14, 12, 38)
    lv.rect("r", 38, 14, 40, 30)
    lv.rect("w", 13, 17, 37, 35)
    lv.star("star1", (30, 46))
    lv.star("star2", (58, 56))
    lv.star("star3", (40, 66))
    lv.goal((45, 105), converter=(56, 7), portal=(72, 7))
    lv.wait(1.5)
    tunnel(lv, [(24, 34), (30, 46), (58, 56), (40, 66), (40, 76)])
    lv.plain_win("wait 1.5", "stroke 24,34 24,80")
    return lv


@level
def acid_neighbour():
    lv = Level("acid_neighbour", "Avoid acid: the acid beside the bowl would break the converter. Dig\n"
               "under the water past three star seeds; leave the acid's dirt alone.", 105)
    lv.frame()
    basin(lv, 26, 52, 40, 6, 33, 45)
    # The acid's own bowl, its dirt floor a few cells from the water's.
    lv.rect("r", 58, 24, 60, 44)
    lv.rect("r", 76, 24, 78, 44)
    lv.rect("r", 58, 42, 78, 44)
    lv.rect("d", 62, 40, 74, 44)
    lv.rect("x", 61, 27, 75, 39)
    # The bed reaches a few rows lower than the other levels', so that the hollow of the last seed
    # keeps a floor of dirt and holds the water that reaches it.
    bed(lv, 48, 79)
    lv.spout((39, 14), 200)
    lv.star("star1", (26, 56))
    lv.star("star2", (54, 65))
    lv.star("star3", (38, 73))
    lv.goal((45, 105), converter=(14, 30), portal=(70, 12))
    lv.wait(1.5)
    # Past the last seed the way runs on level before it drops, away from that seed's hollow, so
    # that the water fills the hollow rather than falling past it.
    tunnel(lv, [(39, 46), (26, 56), (54, 65), (38, 73), (30, 73), (30, 84)])
    lv.stroke((39, 34), (39, 46))
    lv.stroke((35, 34), (35, 46))
    lv.stroke((43, 34), (43, 46))
    lv.plain_win("wait 1.5", "stroke 39,34 39,80")
    return lv


@level
def acid_around():
    lv = Level("acid_around", "Avoid acid: acid sits in the middle of the dirt. Dig around it, down\n"
               "the left past the star seeds, then back under it to the drain.", 106)
    lv.frame(pits=((62, 7),))
    bed(lv, 44, 74)
    lv.rect("r", 40, 46, 72, 62)
    lv.rect("x", 43, 49, 69, 59)
    basin(lv, 10, 36, 30, 4, 17, 29)
    lv.spout((23, 12), 200)
    lv.star("star1", (22, 54))
    lv.star("star2", (36, 66))
    lv.star("star3", (60, 73))
    lv.goal((62, 105), converter=(20, 86), portal=(72, 24))
    lv.wait(1.5)
    tunnel(lv, [(23, 40), (22, 54), (36, 66), (60, 73), (62, 80)])
    for column in (19, 23, 27):
        lv.stroke((column, 22), (column, 33))
    lv.plain_win("wait 1.5", "stroke 23,36 23,80", "stroke 23,22 23,33")
    return lv


@level
def cloud_burst():
    lv = Level("cloud_burst", "Clouds: a cloud full of water hangs over a bed of dirt. Dig a way past\n"
               "the star seeds, then hold a finger on the cloud to make it rain.", 108)
    lv.frame()
    lv.rect("K", 30, 26, 60, 40)
    bed(lv, 50, 74)
    # The bed's top slopes down to where the way in is dug, so that the rain runs there.
    lv.slope("d", 40, 50, WALL_LEFT, 30, WALL_RIGHT - 1, 42)
    lv.walls()
    lv.star("star1", (46, 57))
    lv.star("star2", (53, 66))
    lv.star("star3", (66, 73))
    lv.goal((45, 105), converter=(14, 20), portal=(74, 20))
    lv.wait(1.5)
    tunnel(lv, [(36, 48), (46, 57), (53, 66), (66, 73), (66, 80)])
    lv.hold((45, 33), 8)
    lv.hold((38, 33), 4)
    lv.hold((52, 33), 4)
    lv.plain_win("wait 1.5", "stroke 36,44 36,80", "hold 45,33 8")
    return lv


@level
def two_bowls():
    lv = Level("two_bowls", "Star seeds: two bowls, two plugs, a star seed under each, and a third\n"
               "where their tunnels meet. Lead both bowls' water to it.", 109)
    lv.frame()
    basin(lv, 10, 38, 40, 6, 19, 29)
    basin(lv, 52, 80, 40, 6, 61, 71)
    bed(lv, 48, 74)
    lv.spout((24, 14), 140, name="spout_left")
    lv.spout((66, 14), 140, name="spout_right")
    lv.star("star1", (24, 56))
    lv.star("star2", (66, 56))
    lv.star("star3", (45, 70))
    lv.goal((45, 105), converter=(45, 22), portal=(45, 34))
    lv.wait(1.5)
    tunnel(lv, [(24, 44), (24, 56), (45, 70), (45, 80)])
    tunnel(lv, [(66, 44), (66, 56), (47, 68)])
    for column in (20, 24, 28):
        lv.stroke((column, 34), (column, 46))
    for column in (62, 66, 70):
        lv.stroke((column, 34), (column, 46))
    lv.plain_win("wait 1.5", "stroke 24,34 24,80")
    return lv


@level
def cloud_bowl():
    lv = Level("cloud_bowl", "Clouds and dirt: rain from the cloud fills a bowl; dig a way through the\n"
               "dirt below past three star seeds, then cut the bowl's plug.", 111)
    lv.frame()
    lv.rect("K", 28, 10, 62, 22)
    basin(lv, 22, 68, 44, 28, 38, 52)
    bed(lv, 50, 74)
    lv.star("star1", (55, 56))
    lv.star("star2", (61, 66))
    lv.star("star3", (73, 73))
    lv.goal((45, 105), converter=(12, 30), portal=(76, 30))
    lv.wait(1.5)
    lv.hold((45, 16), 8)
    lv.hold((36, 16), 4)
    lv.hold((54, 16), 4)
    tunnel(lv, [(45, 48), (55, 56), (61, 66), (73, 73), (73, 80)])
    for column in (41, 45, 49):
        lv.stroke((column, 38), (column, 46))
    lv.plain_win("wait 1.5", "hold 45,16 8", "hold 36,16 4", "hold 54,16 4", "stroke 45,38 45,82")
    return lv


@level
def acid_pocket():
    lv = Level("acid_pocket", "Avoid acid: a pocket of acid hides in the dirt bed under the bowl.\n"
               "Wind the shaft past three star seeds beside it, not through it.", 112)
    lv.frame()
    bed(lv, 44, 74)
    lv.rect("r", 20, 48, 40, 64)
    lv.rect("x", 23, 51, 37, 61)
    basin(lv, 40, 70, 36, 4, 49, 61)
    lv.spout((55, 12), 200)
    lv.star("star1", (68, 52))
    lv.star("star2", (47, 64))
    lv.star("star3", (66, 71))
    lv.goal((45, 105), converter=(16, 30), portal=(76, 24))
    lv.wait(1.5)
    # The last seed and the way past it as in acid_neighbour.
    tunnel(lv, [(55, 40), (68, 52), (47, 64), (66, 71), (72, 70), (72, 80)])
    for column in (51, 55, 59):
        lv.stroke((column, 30), (column, 40))
    lv.plain_win("wait 1.5", "stroke 55,30 55,82")
    return lv


@level
def steam_rise():
    lv = Level("steam_rise", "Steam: a steam spout fills a chamber under a lid of dirt. Steam rises:\n"
               "wind a way up through the dirt past the star seeds to the drain in the roof.", 107)
    lv.walls()
    # The roof: a funnel at 45 degrees up into the pit that holds the drain.
    for c in range(WALL_LEFT, WALL_RIGHT):
        distance = max(0, 38 - c, c - 51)
        lv.rect("r", c, 0, c, 10 if distance == 0 else min(40, 18 + distance))
    bed(lv, 44, 80)
    # The steam chamber on the floor, its roof a lid of dirt.
    lv.rect("r", 33, 84, 57, FLOOR)
    lv.rect(".", 36, 87, 54, 108)
    lv.rect("d", 38, 84, 52, 86)
    lv.spout((45, 104), 200, fluid="steam", angle=90)
    lv.star("star1", (30, 72), steam=True)
    lv.star("star2", (58, 60), steam=True)
    lv.star("star3", (40, 48), steam=True)
    lv.goal((45, 14), converter=(16, 96), portal=(74, 96), fluid="steam", drain_angle=180)
    lv.wait(1.5)
    tunnel(lv, [(45, 84), (30, 72), (58, 60), (40, 48), (40, 40)], rising=True)
    for column in (41, 45, 49):
        lv.stroke((column, 82), (column, 89))
    lv.plain_win("wait 1.5", "stroke 45,40 45,89")
    return lv


@level
def switch_spout():
    lv = Level("switch_spout", "Switches: the spout is shut in the rock. Let the water in the little\n"
               "pool fall onto the switch below it; the switch slides the spout out and it pours.", 110)
    lv.frame()
    # The spout's mouth lies in the rock roof until the switch runs it down its path.
    lv.rect("r", 30, 0, 60, 16)
    lv.obj("spout", (45, 9), "spout", SPOUT, Angle=-90, FluidType="water", NumberParticles=200,
           PathPos0="0 0", PathPos1="0 -8", MotorMoveSpeed=4)
    bed(lv, 52, 75)
    # A small pool sealed over the switch's cup, its floor a plug of dirt.
    lv.rect("r", 10, 18, 26, 50)
    lv.rect("w", 14, 23, 21, 28)
    lv.rect(".", 13, 33, 23, 46)
    lv.rect("d", 16, 29, 19, 32)
    lv.switch("switch", (18, 44), "spout")
    lv.star("star1", (55, 58))
    lv.star("star2", (60, 67))
    lv.star("star3", (72, 74))
    lv.goal((45, 105), converter=(72, 22), portal=(70, 40))
    lv.wait(1.5)
    tunnel(lv, [(45, 50), (55, 58), (60, 67), (72, 74), (72, 80)])
    lv.stroke((17, 27), (17, 34))
    lv.stroke((18, 34), (18, 27))
    lv.plain_win("wait 1.5", "stroke 45,50 45,82", "stroke 17,27 17,34")
    return lv


@level
def door_gate():
    lv = Level("door_gate", "Doors: a door in the floor of the bowl holds the water back. Let a little\n"
               "water down onto the door's switch; the door slides open and the rest falls to the drain.", 113)
    lv.frame()
    # The bowl's walls rise to the top of the level: no splash leaves the bowl.
    lv.rect("r", 24, 0, 26, 42)
    lv.rect("r", 62, 0, 64, 42)
    lv.rect("r", 24, 40, 64, 42)
    lv.rect(".", 36, 40, 42, 42)  # the doorway, under the door
    # The switch's cup under the bowl, reached through a plug of dirt down through the bowl's floor
    # and the cup's rock roof. A flip switch opens the dirt a little way above itself as the level
    # loads, so the plug lies to the side of that spot, where it stays shut until it is cut.
    lv.rect("r", 46, 43, 62, 56)
    lv.rect(".", 49, 46, 59, 53)
    lv.rect("d", 57, 39, 59, 45)
    bed(lv, 60, 75)
    lv.obj("door", (39, 39), "object", GATE, Angle=90, PathPos0="0 0", PathPos1="-10 0", MotorMoveSpeed=12)
    lv.switch("switch", (52, 51), "door")
    lv.spout((40, 14), 200)
    lv.star("star1", (39, 52))
    lv.star("star2", (30, 66))
    lv.star("star3", (20, 74))
    lv.goal((45, 105), converter=(14, 50), portal=(74, 30))
    lv.wait(1.5)
    tunnel(lv, [(39, 58), (30, 66), (20, 74), (20, 80)])
    lv.wait(2.5)
    lv.stroke((58, 36), (58, 47))
    # The plain win: the solution's way, dropping straight after the second seed.
    lv.plain_win("wait 1.5", "stroke 30,80 30,62 39,54", "stroke 30,78 30,60 39,52", "wait 2.5", "stroke 58,36 58,47")
    return lv


# Par times in seconds: each level's recorded solution's time (the play time the play-through test
# prints for it: tests/Screens/FirstPackPlayThroughTest.cpp), rounded up to whole seconds, with ten
# seconds to spare, so that the solution earns the whole time bonus and a slower player part of it.
# The first two levels keep the par times they were shipped with. These are the times the par times
# of database version 7 were written from (the levels copied into the prop packs keep them).
SOLUTION_SECONDS = {
    "side_tunnel": 7.87, "hidden_pool": 8.13, "acid_neighbour": 9.03, "acid_around": 7.97, "cloud_burst": 8.70,
    "cloud_bowl": 23.18, "two_bowls": 6.18, "acid_pocket": 9.58, "steam_rise": 12.97, "switch_spout": 11.10,
    "door_gate": 8.47,
}
# Solutions recorded again since, with the database version that brings their par times: the fluid
# solver's faster pair passes move the water a little differently, and acid_neighbour's way now runs
# on past its last seed before it drops (acid_pocket's time moved too, within the same whole second).
RECORDED_AGAIN = {
    12: {"acid_neighbour": 10.65},
}
PAR_SPARE = 10
# The update script that brings each version's par times, with the two header lines that explain it.
PAR_SCRIPTS = {
    7: ("update_db_6_7.sql",
        ["-- Version 6 to 7: the levels of the first pack after the first two hold three star seeds each and are",
         "-- won by a winding way past them, and their par times follow from their recorded solutions."]),
    12: ("update_db_11_12.sql",
         ["-- Version 11 to 12: first-pack solutions recorded again after the fluid solver's faster pair passes,",
          "-- the par times that moved with them."]),
}


def solution_seconds(name, version=None):
    """The recorded solution's time as of database `version` (the newest when None)."""
    seconds = SOLUTION_SECONDS[name]
    for since in sorted(RECORDED_AGAIN):
        if (version is None or since <= version) and name in RECORDED_AGAIN[since]:
            seconds = RECORDED_AGAIN[since][name]
    return seconds


def par_time(name, version=7):
    """The par time as of database `version`; 7 by default, the one the prop packs' copies keep."""
    return int(math.ceil(solution_seconds(name, version))) + PAR_SPARE


def write_par_times(folder):
    """The update scripts that give the reworked levels their par times, for the seed database and
    for players' databases alike: version 7 all of them, later versions those that moved."""
    for version, (script, header) in PAR_SCRIPTS.items():
        lines = header + ["-- Generated by %s: edit the times there." % "tools/levelpack/first_pack.py"]
        names = SOLUTION_SECONDS if version == 7 else RECORDED_AGAIN[version]
        for fn in LEVELS:
            if fn.__name__ in names:
                lines.append("UPDATE LevelInfo SET ParTime = %d WHERE Name = '%s';"
                             % (par_time(fn.__name__, version), fn.__name__))
        lines.append("")
        lines.append("UPDATE Settings SET Value = %d WHERE Name = 'DatabaseVersion';" % version)
        with open(os.path.join(folder, script), "w") as f:
            f.write("\n".join(lines) + "\n")


def write_all(folder):
    for fn in LEVELS:
        fn().write(folder)


if __name__ == "__main__":
    content = os.path.join(os.path.dirname(__file__), "..", "..", "content")
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(content, "levels"))
    write_par_times(sys.argv[2] if len(sys.argv) > 2 else os.path.join(content, "database", "UpdateScripts"))
