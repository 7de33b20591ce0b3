<?xml version="1.0"?>
<!-- A converter: counts the fluid its drains pass on for the goal doors; a wrong fluid breaks it. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -3.0"/><Point pos="3.0 -3.0"/><Point pos="3.0 3.0"/><Point pos="-3.0 3.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_converter.xml" pos="0 0" angle="0" gridSize="6 6"/>
    <Sprite filename="/Dadez/Sprites/obj_gear.xml" pos="1.8 1.8" angle="0" gridSize="2.4 2.4" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="generator"/>
    <Property name="AllowedFluids" value="water"/>
    <Property name="GearSpriteIndex" value="1"/>
    <Property name="GeneratorSprites" value="0"/>
  </DefaultProperties>
</InteractiveObject>
