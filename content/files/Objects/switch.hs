<?xml version="1.0"?>
<!-- A flip switch: water on its lever turns it on for good; acid breaks it. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -1.5"/><Point pos="3.0 -1.5"/><Point pos="3.0 1.5"/><Point pos="-3.0 1.5"/></Shape>
    <Shape><Point pos="-1.5 1.5"/><Point pos="1.5 1.5"/><Point pos="1.5 3.5"/><Point pos="-1.5 3.5"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_switch_lever.xml" pos="0 2.5" angle="0" gridSize="3 5"/>
    <Sprite filename="/Dadez/Sprites/obj_switch_base.xml" pos="0 0" angle="0" gridSize="6 3" isBackground="yes"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="SwitchType" value="flip"/>
    <Property name="SpoutCollisionIndex" value="1"/>
    <Property name="MainPieceIndex" value="0"/>
  </DefaultProperties>
</InteractiveObject>
