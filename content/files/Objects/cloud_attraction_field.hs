<?xml version="1.0"?>
<!-- A vacuum's cloud attraction field, placed with the vacuum by the level world (the vacuum faces
     local +x). Shape 3 is the channel that pulls towards the vacuum, shapes 2 and 4 push into it from
     above and below, shapes 1 and 5 carry clouds beside the vacuum forward; shape 0 is the vacuum. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1.0 -1.0"/><Point pos="1.0 -1.0"/><Point pos="1.0 1.0"/><Point pos="-1.0 1.0"/></Shape>
    <Shape><Point pos="-6.0 4.0"/><Point pos="-1.0 4.0"/><Point pos="-1.0 10.0"/><Point pos="-6.0 10.0"/></Shape>
    <Shape><Point pos="2.0 4.0"/><Point pos="24.0 4.0"/><Point pos="24.0 10.0"/><Point pos="2.0 10.0"/></Shape>
    <Shape><Point pos="2.0 -4.0"/><Point pos="24.0 -4.0"/><Point pos="24.0 4.0"/><Point pos="2.0 4.0"/></Shape>
    <Shape><Point pos="2.0 -10.0"/><Point pos="24.0 -10.0"/><Point pos="24.0 -4.0"/><Point pos="2.0 -4.0"/></Shape>
    <Shape><Point pos="-6.0 -10.0"/><Point pos="-1.0 -10.0"/><Point pos="-1.0 -4.0"/><Point pos="-6.0 -4.0"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_attraction_field.xml" pos="12 0" angle="0" gridSize="4 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="0"/>
    <Property name="WindCollision" value="0"/>
  </DefaultProperties>
</InteractiveObject>
