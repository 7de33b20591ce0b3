<?xml version="1.0"?>
<!-- The goal portal: makes its doors where its guide sprite stands and is complete when they are full. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-4.0 -4.0"/><Point pos="4.0 -4.0"/><Point pos="4.0 4.0"/><Point pos="-4.0 4.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_portal.xml" pos="0 0" angle="0" gridSize="8 8" isBackground="yes"/>
    <Sprite filename="/Dadez/Sprites/obj_door.xml" pos="0 0" angle="0" gridSize="4 6"/>
    <Sprite filename="/Dadez/Sprites/obj_portal_beam.xml" pos="0 5" angle="0" gridSize="2 8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="portal"/>
    <Property name="NumberDoors" value="1"/>
    <Property name="DoorGuideSpriteIndex" value="0"/>
    <Property name="BeamSpriteIndex" value="1"/>
  </DefaultProperties>
</InteractiveObject>
