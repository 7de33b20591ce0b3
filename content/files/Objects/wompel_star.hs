<?xml version="1.0"?>
<!-- The wompel star seed: it collects water like the plain star and shows the wompel creature. Shape 0 is the body that takes fluid, shape 1 the area in which fluid catches its eye.
     Foreground sprites: 0 the spinning star, 1 the glow, 2 the creature that fills, 3 its arms,
     4 the eyes and 5 the mouth (the two mood sprites). -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="1.478 0.612"/><Point pos="0.612 1.478"/><Point pos="-0.612 1.478"/><Point pos="-1.478 0.612"/><Point pos="-1.478 -0.612"/><Point pos="-0.612 -1.478"/><Point pos="0.612 -1.478"/><Point pos="1.478 -0.612"/></Shape>
    <Shape><Point pos="4.619 1.913"/><Point pos="1.913 4.619"/><Point pos="-1.913 4.619"/><Point pos="-4.619 1.913"/><Point pos="-4.619 -1.913"/><Point pos="-1.913 -4.619"/><Point pos="1.913 -4.619"/><Point pos="4.619 -1.913"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_star_body.xml" pos="0 0" angle="0" gridSize="5 5" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/obj_star_glow.xml" pos="0 0" angle="0" gridSize="4 4" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/obj_star_gnome_wompel.xml" pos="0 0" angle="0" gridSize="3 3" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/obj_star_arms.xml" pos="0 0" angle="0" gridSize="3 3" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/obj_star_eyes.xml" pos="0 0.4" angle="0" gridSize="1.6 0.8" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/obj_star_mouth.xml" pos="0 -0.5" angle="0" gridSize="1.2 0.8" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="star"/>
    <Property name="GnomeType" value="wompel"/>
    <Property name="AllowedFluid" value="water"/>
    <Property name="NumParticlesToHatch" value="5"/>
  </DefaultProperties>
</InteractiveObject>
