// Layout attributes of the slider, icon list and colour picker kinds, applied by the layout loader.
#pragma once

#include <libxml/tree.h>

namespace Orvel
{

class Widget_ColorPicker;
class Widget_IconList;
class Widget_Slider;

void applySliderAttributes(Widget_Slider* slider, xmlNodePtr element);
void applyIconListAttributes(Widget_IconList* list, xmlNodePtr element);
void applyColorPickerAttributes(Widget_ColorPicker* picker, xmlNodePtr element);

} // namespace Orvel
