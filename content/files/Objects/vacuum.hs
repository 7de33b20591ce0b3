<?xml version="1.0"?>
<!-- A vacuum: pulls wind and clouds in from its facing (local +x), holds the clouds it swallows and
     hands them to the fan named by "ConnectedFan". Acid breaks it and its fan. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -2.6"/><Point pos="3.0 -2.6"/><Point pos="3.0 2.6"/><Point pos="-3.0 2.6"/></Shape>
    <Shape><Point pos="-3.2 -3.2"/><Point pos="3.2 -3.2"/><Point pos="3.2 3.2"/><Point pos="-3.2 3.2"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_vacuum.xml" pos="0 0" angle="0" gridSize="6 6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="windgenerator"/>
    <Property name="WindGeneratorType" value="vacuum"/>
    <Property name="WindSpeed" value="0.2"/>
    <Property name="WindDistance" value="80"/>
    <Property name="numStepsOnGenLine" value="4"/>
    <Property name="lengthOfGenLine" value="7"/>
  </DefaultProperties>
</InteractiveObject>
