/*
 * Wraps the game root, the message bus and widget lookup for the front-end screens, and fills one
 * string into a text without using printf.
 */
#include "Screens/Common/FrontendHelpers.h"

#include "Flow/GameRoot.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{
namespace Frontend
{

void sendAnalytics(const char* event, std::initializer_list<std::pair<const char*, std::string>> properties)
{
    GameRoot* root = GameRoot::getInstance();
    if (root == nullptr)
        return;
    Orvel::PropertyList list;
    for (const auto& [key, value] : properties)
        list.setValueForKey(key, Orvel::Property(value));
    root->sendAnalyticsEvent(event, list);
}

void broadcast(int messageId, const Orvel::PropertyList& properties)
{
    Orvel::Message message(Orvel::kMessageCategoryGame, messageId);
    // Replaces the message's whole property list, so nothing set on it earlier would survive.
    message.mProperties = properties;
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Copies the text in one pass. With the value "Bo", "100%% %s %s" becomes "100% Bo %s".
std::string formatWithOneString(const std::string& format, const std::string& value)
{
    std::string out;
    out.reserve(format.size() + value.size());
    bool placed = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        // A '%' at the very end has no partner and is copied as it is.
        if (format[i] == '%' && i + 1 < format.size())
        {
            if (format[i + 1] == '%')
            {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && !placed)
            {
                // The value goes straight to the output and is not scanned, so a "%s" inside it
                // stays as text.
                out += value;
                placed = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void setWidgetVisible(const Orvel::WidgetManager* manager, int id, bool visible)
{
    if (Orvel::Widget* widget = manager != nullptr ? manager->getWidget(id) : nullptr)
        widget->setVisible(visible);
}

} // namespace Frontend
} // namespace Dadez
