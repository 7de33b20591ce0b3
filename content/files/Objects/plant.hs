<?xml version="1.0"?>
<!-- The plant: a vine that grows toward the water reaching it and withers in acid. Its origin is
     3.6 units above the root; shape 0 catches fluid around the lower stem (the stem adds its own
     shape as it grows). Foreground sprites: 0 the root mound (the editor's marker, hidden in play),
     1 the bud at the tip. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1.2 -4.0"/><Point pos="1.2 -4.0"/><Point pos="1.2 0.6"/><Point pos="-1.2 0.6"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Dadez/Sprites/obj_plant_root.xml" pos="0 -3.6" angle="0" gridSize="4 2"/>
    <Sprite filename="/Dadez/Sprites/obj_plant_bud.xml" pos="0 1.3" angle="0" gridSize="1.6 1.6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="plant"/>
    <Property name="MaxLength" value="40"/>
    <Property name="StartLength" value="4"/>
  </DefaultProperties>
</InteractiveObject>
