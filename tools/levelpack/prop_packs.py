#!/usr/bin/env python3
"""Writes the packs whose finish the main menu shows as a prop, and the villain's bonus pack:

- the prop packs `LP_FLAMES`, `LP_GROWING`, `LP_GOAT`, `LP_VENICE`, `LP_ARTIST`, `LP_XL` and
  `LP_SHIPWRECK`, two levels each, each a first-pack lesson laid in the pack's own environment
  art (the canyon's red rock for the flames, the overgrown paris stone for growing, the alpine
  snow for the goat, the canals for venice, the painted gallery for the artist, space for the
  extra-large pack and the wrecked beach for the shipwreck);
- `LP_BONUS_VEXLER`, the bonus levels the challenges screen opens one per finished panel of three
  challenges: two cloud-joining bonus levels in the shape of `cloud_meet`;
- challenges 4 to 6, the second panel of the challenges screen (the first panel holds challenge 1,
  which is not available, so the second is the first a player can finish), on first-pack levels
  whose recorded solutions meet their rules.

Every level keeps the map, objects, random seed and recorded solution of the level it is laid
from, so the solution wins it as it wins that one; only its name, its environment and its tag
change. Par times are the source level's.

    python3 tools/levelpack/prop_packs.py [content/levels [content/database/UpdateScripts]]

The output (`<name>.level`, `.solution`, `.hints` and `update_db_8_9.sql`) is committed like the
first pack's; run this again after a change here or in first_pack.py or kind_levels.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import first_pack  # noqa: E402
import kind_levels  # noqa: E402

GENERATOR = "tools/levelpack/prop_packs.py"
# The free-play level of a shown pack's level list, as the world pack has it.
SANDBOX_LEVEL = "/Dadez/Levels/test"
SCRIPT = "update_db_8_9.sql"

# The par times of the two first levels, shipped before par times followed the solutions.
SHIPPED_PAR = {"first_steps": 30, "deep_dig": 35, "cloud_meet": 20}

# (pack, pack ID, environment, tag, [(level ID, level name, source level)])
PROP_PACKS = [
    ("LP_FLAMES", 30, "canyon", "flames", [(501, "ember_pocket", "acid_pocket"), (502, "fire_ring", "acid_around")]),
    ("LP_GROWING", 31, "paris", "growing",
     [(511, "sprout_tunnel", "side_tunnel"), (512, "seedling_bowls", "two_bowls")]),
    ("LP_GOAT", 32, "snow", "goat", [(521, "goat_ledge", "deep_dig"), (522, "goat_gate", "door_gate")]),
    ("LP_VENICE", 33, "venice", "venice", [(531, "canal_lock", "switch_spout"), (532, "lagoon_steps", "first_steps")]),
    ("LP_ARTIST", 34, "wompel_art", "artist",
     [(541, "palette_rain", "cloud_burst"), (542, "canvas_bowl", "cloud_bowl")]),
    ("LP_XL", 35, "xl_space", "xl", [(551, "orbit_steam", "steam_rise"), (552, "comet_shaft", "acid_neighbour")]),
    ("LP_SHIPWRECK", 36, "wompel_beach", "shipwreck",
     [(561, "wreck_hold", "hidden_pool"), (562, "anchor_dig", "deep_dig")]),
]

# The villain's bonus pack: hidden, on the villain's storyline, its levels bonus levels.
BONUS_PACK = ("LP_BONUS_VEXLER", 92, 1002, "vexler",
              [(591, "vexler_clouds", "cloud_meet", "canyon"), (592, "vexler_storm", "cloud_meet", "snow")])

# The album names the packs' pictures are shared under.
ALBUMS = {"LP_FLAMES": "Flames", "LP_GROWING": "Growing", "LP_GOAT": "Goat", "LP_VENICE": "Venice",
          "LP_ARTIST": "Artist", "LP_XL": "XL", "LP_SHIPWRECK": "Shipwreck", "LP_BONUS_VEXLER": "Vexler"}

# Challenges 4 to 6, the second panel: (ID, source level, rules, description text).
CHALLENGES = [
    (4, "hidden_pool", "seeds:3 touches:3", "CHALLENGE_HIDDEN_POOL_DESC"),
    (5, "side_tunnel", "seeds:3 touches:6", "CHALLENGE_SIDE_TUNNEL_DESC"),
    (6, "acid_around", "seeds:3 touches:6", "CHALLENGE_ACID_AROUND_DESC"),
]


def source_level(name):
    for fn in first_pack.LEVELS + kind_levels.LEVELS:
        if fn.__name__ == name:
            return fn()
    raise KeyError(name)


def par_time(source):
    return SHIPPED_PAR[source] if source in SHIPPED_PAR else first_pack.par_time(source)


def laid(source, name, environment, tag, pack):
    lv = source_level(source)
    lv.name = name
    # A collectible is found in one level only: the copies leave the source's behind.
    lv.objects = [o for o in lv.objects if o[2] != "collectible"]
    lv.comment = "%s, in the %s art: the lesson of %s." % (pack, environment, source)
    words = []
    for word in lv.properties.split():
        key = word.split("=", 1)[0]
        if key == "EnvironmentType":
            word = "EnvironmentType=" + environment
        elif key == "LevelTag":
            word = "LevelTag=" + tag
        words.append(word)
    lv.properties = " ".join(words)
    lv.generator = GENERATOR
    return lv


def levels():
    for pack, _, environment, tag, rows in PROP_PACKS:
        for _, name, source in rows:
            yield laid(source, name, environment, tag, pack)
    pack, _, _, tag, rows = BONUS_PACK
    for _, name, source, environment in rows:
        yield laid(source, name, environment, tag, pack)


def pack_row(pack_id, storyline, pack, hidden, album):
    return ("  (%d, %d, '%s', %d, 1, 0, '%s_TITLE', '%s_SUBTITLE', 'LOCKED',\n"
            "   'panel.png', 'panel.png', 'icon_lock.png', 1, '%s', %d, '%s')"
            % (pack_id, storyline, pack, hidden, pack, pack, album, 0 if hidden else 1,
               "" if hidden else SANDBOX_LEVEL))


PACK_COLUMNS = ("INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, "
                "TitleText,\n  SubtitleText, LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, "
                "FB_AlbumName,\n  LS_Unlocked, Sandbox_Level) VALUES\n")


def write_script(folder):
    lines = ["-- Version 8 to 9: the packs whose finish the main menu shows as a prop, and the villain's bonus pack.",
             "-- Generated by %s: edit the packs there." % GENERATOR,
             "-- The prop packs follow the packs before them in the pack list, each with its first level open."]
    lines.append(PACK_COLUMNS + ",\n".join(
        pack_row(pack_id, 1000, pack, 0, ALBUMS[pack]) for pack, pack_id, _, tag, _ in PROP_PACKS) + ";")
    values = []
    for pack, _, _, _, rows in PROP_PACKS:
        for index, (level_id, name, source) in enumerate(rows):
            values.append("  (%d, '%s', '/Dadez/Levels/%s', '%s', %d, %d, 0, 1)"
                          % (level_id, name, name, pack, 1 if index == 0 else 0, par_time(source)))
    lines.append("INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) "
                 "VALUES\n" + ",\n".join(values) + ";")
    lines.append("")
    lines.append("-- The villain's bonus levels: hidden, closed until the challenges screen opens one for each finished")
    lines.append("-- panel of three challenges, the first for the first panel, the second for the second.")
    pack, pack_id, storyline, tag, rows = BONUS_PACK
    lines.append(PACK_COLUMNS + pack_row(pack_id, storyline, pack, 1, ALBUMS[pack]) + ";")
    values = ["  (%d, '%s', '/Dadez/Levels/%s', '%s', 0, %d, 0, 1, 1)" % (level_id, name, name, pack, par_time(source))
              for level_id, name, source, _ in rows]
    lines.append("INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available, "
                 "IsBonus) VALUES\n" + ",\n".join(values) + ";")
    lines.append("")
    lines.append("-- The second panel of challenges, on first-pack levels: every star seed with a few strokes.")
    values = ["  (%d, 1, '/Dadez/Levels/%s', '%s', '%s')" % (cid, level, rules, desc)
              for cid, level, rules, desc in CHALLENGES]
    lines.append("INSERT OR IGNORE INTO VexlerChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES\n"
                 + ",\n".join(values) + ";")
    lines.append("")
    lines.append("UPDATE Settings SET Value = 9 WHERE Name = 'DatabaseVersion';")
    with open(os.path.join(folder, SCRIPT), "w") as f:
        f.write("\n".join(lines) + "\n")


def write_all(folder):
    for lv in levels():
        lv.write(folder)


if __name__ == "__main__":
    content = os.path.join(os.path.dirname(__file__), "..", "..", "content")
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.join(content, "levels"))
    write_script(sys.argv[2] if len(sys.argv) > 2 else os.path.join(content, "database", "UpdateScripts"))
