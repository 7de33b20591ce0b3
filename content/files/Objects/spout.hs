<?xml version="1.0"?>
<!-- A spout: the level gives its kind, fluid and amount; the mouth is at its right end. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -2.0"/><Point pos="3.0 -2.0"/><Point pos="3.0 2.0"/><Point pos="-3.0 2.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_spout.xml" pos="0 0" angle="0" gridSize="6 4"/>
    <Sprite filename="/Dadez/Sprites/obj_spout_valve.xml" pos="-1 2.4" angle="0" gridSize="2.4 2.4" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="ParticlesPerSecond" value="30"/>
    <Property name="ParticleSpeed" value="6"/>
    <Property name="OffsetToMouth" value="3.6 0"/>
    <Property name="ValveIndex" value="1"/>
  </DefaultProperties>
</InteractiveObject>
