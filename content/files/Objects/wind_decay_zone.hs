<?xml version="1.0"?>
<!-- A wind decay zone: wind that looks into it curls out and fades; fluids pass through. Invisible in
     play, shown by the level editor. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-4.0 -4.0"/><Point pos="4.0 -4.0"/><Point pos="4.0 4.0"/><Point pos="-4.0 4.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_wind_decay_zone.xml" pos="0 0" angle="0" gridSize="8 8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="winddecayzone"/>
    <Property name="WindCollision" value="1"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="DecayZoneShapeIndex" value="0"/>
  </DefaultProperties>
</InteractiveObject>
