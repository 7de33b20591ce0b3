<?xml version="1.0"?>
<!-- A momentary switch: its buttons pop in where fluid hits and it turns off half a second after the last hit. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -1.5"/><Point pos="3.0 -1.5"/><Point pos="3.0 1.5"/><Point pos="-3.0 1.5"/></Shape>
    <Shape><Point pos="-3.0 1.0"/><Point pos="3.0 1.0"/><Point pos="3.0 3.0"/><Point pos="-3.0 3.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_switch_base.xml" pos="0 0" angle="0" gridSize="6 3"/>
    <Sprite filename="/Dadez/Sprites/obj_button.xml" pos="-1.5 4" angle="0" gridSize="2.5 1.5"/>
    <Sprite filename="/Dadez/Sprites/obj_button.xml" pos="1.5 4" angle="0" gridSize="2.5 1.5"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="SwitchType" value="momentary"/>
    <Property name="SpoutCollisionIndex" value="1"/>
    <Property name="MainPieceIndex" value="0"/>
    <Property name="Button0" value="1"/>
    <Property name="Button1" value="2"/>
    <Property name="ButtonIn" value="2"/>
    <Property name="ButtonOut" value="4"/>
    <Property name="MomentaryTimeout" value="0.5"/>
  </DefaultProperties>
</InteractiveObject>
