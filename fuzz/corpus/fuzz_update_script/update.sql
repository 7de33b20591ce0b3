UPDATE PlayerData SET EventValue=EventValue+1;
