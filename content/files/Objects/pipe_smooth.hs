<?xml version="1.0"?>
<!-- A smooth pipe: the level's "PathPoints" are chained cubic curves (4, 7, 10, ... points). -->
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="-1 -0.9"/><Point pos="1 -0.9"/><Point pos="1 0.9"/><Point pos="-1 0.9"/></Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="smooth"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="Smooth_Texture" value="/Dadez/Textures/pipe_smooth.png"/>
    <Property name="Smooth_SegmentsPerCurve" value="10"/>
  </DefaultProperties>
</InteractiveObject>
