<?xml version="1.0"?>
<!-- A gate: the level gives its path; a switch runs it to the end and acid on the switch breaks it. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1.0 -4.0"/><Point pos="1.0 -4.0"/><Point pos="1.0 4.0"/><Point pos="-1.0 4.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_gate.xml" pos="0 0" angle="0" gridSize="2 8"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="object"/>
    <Property name="MotorMoveSpeed" value="4"/>
    <Property name="MotorBreakable" value="1"/>
  </DefaultProperties>
</InteractiveObject>
