<?xml version="1.0"?>
<!-- A smooth track piece: the level editor's track command lays these, 2 units apart, between two
     ends. Pictures only; fluid passes. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1.05 -0.4"/><Point pos="1.05 -0.4"/><Point pos="1.05 0.4"/><Point pos="-1.05 0.4"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_track_smooth.xml" pos="0 0" angle="0" gridSize="2.1 0.8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
