<?xml version="1.0"?>
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1 -1"/><Point pos="1 -1"/><Point pos="1 1"/><Point pos="-1 1"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/spout.xml" pos="0 0" angle="0" gridSize="4 4" drawLayer="front"/>
    <Sprite filename="/Dadez/Sprites/spout_valve.xml" pos="0 1" angle="90" gridSize="2 2" isBackground="yes" visible="no"/>
  </Sprites>
  <DefaultProperties>
    <Property name="SpoutType" value="openspout"/>
    <Property name="FluidType" value="water"/>
    <Property name="NumberParticles" value="40"/>
    <Property name="SprinklerWidth" value="3"/>
    <Property name="SprinklerSteps" value="1"/>
    <Property name="PathPos0" value="0 0"/>
    <Property name="PathPos1" value="4 0"/>
    <Property name="MotorMoveSpeed" value="0"/>
    <Property name="Timer0" value="1 0"/>
    <Property name="PumpIndices" value="0 1"/>
    <Property name="PumpIsBG1" value="1"/>
  </DefaultProperties>
</InteractiveObject>
