<?xml version="1.0"?>
<!-- A drain: swallows every particle that reaches it except cloud. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-3.0 -1.5"/><Point pos="3.0 -1.5"/><Point pos="3.0 1.5"/><Point pos="-3.0 1.5"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_drain.xml" pos="0 0" angle="0" gridSize="6 3"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="drain"/>
  </DefaultProperties>
</InteractiveObject>
