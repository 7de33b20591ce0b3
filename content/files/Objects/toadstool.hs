<?xml version="1.0"?>
<!-- A mushroom: water that touches its cap or stem turns into acid water; nothing bounces off it. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.6 0.2"/><Point pos="-1.0 -0.6"/><Point pos="-1.0 -3.8"/><Point pos="1.0 -3.8"/><Point pos="1.0 -0.6"/><Point pos="3.6 0.2"/><Point pos="2.6 2.6"/><Point pos="0 3.6"/><Point pos="-2.6 2.6"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_toadstool.xml" pos="0 0" angle="0" gridSize="8 8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="toadstool"/>
    <Property name="FluidsCollide" value="1"/>
  </DefaultProperties>
</InteractiveObject>
