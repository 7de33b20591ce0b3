<?xml version="1.0"?>
<!-- A buried collectible: its item and its shine. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1.5 -1.5"/><Point pos="1.5 -1.5"/><Point pos="1.5 1.5"/><Point pos="-1.5 1.5"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_collectible.xml" pos="0 0" angle="0" gridSize="3 3" isBackground="yes"/>
    <Sprite filename="/Dadez/Sprites/obj_collectible_shine.xml" pos="0 0" angle="0" gridSize="4 4" isBackground="yes"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="collectible"/>
    <Property name="Interactive" value="1"/>
  </DefaultProperties>
</InteractiveObject>
