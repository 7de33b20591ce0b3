<?xml version="1.0"?>
<!-- A fan: blows wind along its facing (local +x) from four points across its mouth. Water stops in
     it, acid breaks it; shape 1 is the broken fan's outline. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -2.6"/><Point pos="3.0 -2.6"/><Point pos="3.0 2.6"/><Point pos="-3.0 2.6"/></Shape>
    <Shape><Point pos="-3.2 -3.2"/><Point pos="3.2 -3.2"/><Point pos="3.2 3.2"/><Point pos="-3.2 3.2"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_fan.xml" pos="0 0" angle="0" gridSize="6 6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="windgenerator"/>
    <Property name="WindGeneratorType" value="fan"/>
    <Property name="WindSpeed" value="0.2"/>
    <Property name="WindDistance" value="80"/>
    <Property name="numStepsOnGenLine" value="4"/>
    <Property name="lengthOfGenLine" value="7"/>
  </DefaultProperties>
</InteractiveObject>
