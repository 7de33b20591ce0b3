<?xml version="1.0"?>
<!-- The track the level lays under an object that runs along a motor path: pictures only, fluid passes. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1 -0.5"/><Point pos="1 -0.5"/><Point pos="1 0.5"/><Point pos="-1 0.5"/></Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="1"/>
    <Property name="GenerateCollision" value="0"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="SegmentedSprite_StraightName" value="/Dadez/Textures/obj_tracks_texture.png"/>
    <Property name="SegmentedSpritesAreForeground" value="0"/>
  </DefaultProperties>
</InteractiveObject>
