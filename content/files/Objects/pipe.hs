<?xml version="1.0"?>
<!-- A segmented pipe: the level gives its path ("PathPoints"); its outline replaces the shape below. -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1 -0.9"/><Point pos="1 -0.9"/><Point pos="1 0.9"/><Point pos="-1 0.9"/></Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="SegmentedSprite_StraightName" value="/Dadez/Textures/pipes_texture.png"/>
    <Property name="SegmentedCorners" value="90:/Dadez/Textures/obj_pipe_corner_90,135:/Dadez/Textures/obj_pipe_corner_135"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="1.2"/>
  </DefaultProperties>
</InteractiveObject>
