// Small pieces the front-end screens share: analytics events through the game root, messages on the
// bus, and finding widgets of a known kind by id.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "Containers/PropertyList.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{
namespace Frontend
{

// Sends `event` with the given text properties through the game root; nothing without a root.
void sendAnalytics(const char* event, std::initializer_list<std::pair<const char*, std::string>> properties);
// Broadcasts a category-16 message with the properties.
void broadcast(int messageId, const Orvel::PropertyList& properties = Orvel::PropertyList());

// The widget with this id when it is of type T; null otherwise.
template <class T>
T* widgetAs(const Orvel::WidgetManager* manager, int id)
{
    return manager != nullptr ? dynamic_cast<T*>(manager->getWidget(id)) : nullptr;
}

// Puts `value` in place of the first "%s" of a text that comes from a layout or downloaded content;
// "%%" becomes "%", and every other "%" sequence stays as it is written. Nothing is read as a printf
// conversion, so a text with other or more conversions cannot read beyond its one argument.
std::string formatWithOneString(const std::string& format, const std::string& value);

void setWidgetVisible(const Orvel::WidgetManager* manager, int id, bool visible);

} // namespace Frontend
} // namespace Dadez
