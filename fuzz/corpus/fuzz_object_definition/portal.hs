<InteractiveObject><Shapes><Shape/></Shapes><DefaultProperties><Property name="NumberDoors" value="3"/>
<Property name="VacuumOn" value="0"/><Property name="VacuumMaxAngle" value="900"/><Property name="PinOffset" value="0 2"/>
<Property name="DegreesPerSecond" value="45"/><Property name="SwitchBehavior" value="Gravity"/>
<Property name="Button0" value="0"/><Property name="AllowedFluids" value="water steam"/><Property name="SpawnOffset" value="1 1"/>
</DefaultProperties></InteractiveObject>
