<?xml version="1.0"?>
<!-- A goal door of the villain's storyline: fills from the converters linked to it. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-2.0 -3.0"/><Point pos="2.0 -3.0"/><Point pos="2.0 3.0"/><Point pos="-2.0 3.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_door.xml" pos="0 0" angle="0" gridSize="4 6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="door"/>
    <Property name="DoorFrameIndex" value="0"/>
  </DefaultProperties>
</InteractiveObject>
