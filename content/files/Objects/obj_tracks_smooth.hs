<?xml version="1.0"?>
<!-- The track laid under a falling object's motor path, drawn as one smooth strip: fluid passes. -->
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
    <Property name="SegmentedSprite_StraightRepeatStep" value="2"/>
    <Property name="SegmentedSpritesAreForeground" value="0"/>
  </DefaultProperties>
</InteractiveObject>
