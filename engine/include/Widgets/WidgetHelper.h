// Loads widget-layout files (root "Widgets") into a widget manager: an optional chain of base
// layouts applied first, named prototypes whose state widgets copy, and positions and sizes in
// screen fractions, screen units or millimetres turned into screen units as the file is read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "Containers/SharedPtr.h"
#include "Widgets/Widget.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class WidgetManager;

class WidgetHelper
{
public:
    // Load statuses handed to the completion callback (as a pointer to an int32_t).
    enum LoadStatus : int32_t
    {
        LOAD_APPLIED = 1,    // the requested file was applied
        LOAD_NOT_FOUND = 3,  // it could not be read
        LOAD_NOT_LAYOUT = 4, // it is not XML with the root "Widgets"
    };

    // One pending request.
    struct LoadPassThroughParams
    {
        WidgetManager* manager = nullptr;
        SharedPtr<Callback> callback;
        // 0 while the files are being applied, then the final status.
        int32_t status = 0;
        // Callbacks of repeated requests for the same file, answered with the same status.
        std::vector<SharedPtr<Callback>> waiting;
    };

    // Loads the file and its base files into the manager, then calls back with the status. The
    // whole load runs before this returns (the file manager answers at once).
    static void loadWidgetsXML(const std::string& path, WidgetManager* manager, SharedPtr<Callback> callback);

    // Attribute readers with the defaults of a missing attribute.
    static int parseInt(xmlNodePtr element, const char* name);             // "%d"; missing -1
    static float parseFloat(xmlNodePtr element, const char* name);         // "%f"; missing 0
    static Vector2 parseScreenCoord(xmlNodePtr element, const char* name); // "%f %f %d %d" to screen units
    static Vector2 parseMillimetres(xmlNodePtr element, const char* name); // "%f %f" x units per mm
    static Vector2 parsePair(xmlNodePtr element, const char* name);        // "%f %f"
    static Color parseColor(xmlNodePtr element, const char* name);         // "%d %d %d"; missing grey
    static Color parseColorRGBA(xmlNodePtr element, const char* name);     // "%d %d %d %d"
    static float parseAspect(xmlNodePtr element, const char* name);        // "W:H" or a number
    // The texture of texturePath + the attribute's text; empty for an empty or missing name.
    static SharedPtr<Texture> parseTexture(xmlNodePtr element, const char* name);

    static Vector2 _parseSizeToScreen(xmlNodePtr element, Widget* reference);
    static Vector2 _parsePositionToScreen(xmlNodePtr element, Widget* parent, const Vector2& ownSize);

    // Builds a widget of a kind that has a class; null for the others.
    static Widget* createWidget(WidgetType type, int id, Vector2 pos, Vector2 size);

    // Called for every layout load that ends without its file applied (after the caller's
    // callbacks), with the file, the manager it was for and the status; on the loading thread when
    // the load ran there. Empty unless the game installs one (to fall back from the screen).
    static std::function<void(const std::string& path, WidgetManager* manager, int32_t status)> layoutFailed;

    static std::map<std::string, LoadPassThroughParams> mCallbackMap;
    static std::vector<std::string> mFilesToRead;
    static std::map<std::string, Widget*> mPrototypes;
    static std::string texturePath;

    // Longest chain of base layouts followed; a longer chain is taken as a loop.
    static constexpr size_t kMaxLayoutChain = 32;

private:
    static void _firstReadHandler(void* parameters);
    // Layout chains: applies the files the first pass read and parsed, base first, without reading
    // or parsing any of them a second time.
    static void _applyParsedChain(const std::string& firstPath);
    static void _finishRequest(const std::string& key, int32_t status);
    static void _applyRoot(xmlNodePtr root, WidgetManager* manager);
    static void _applyPrototype(xmlNodePtr element);
    static void _applyWidget(xmlNodePtr element, WidgetManager* manager);
    static bool _copyPrototype(Widget* widget, Widget* prototype);
    static void _applyKindAttributes(Widget* widget, xmlNodePtr element);
    static void _applyCommonAttributes(Widget* widget, xmlNodePtr element);
    static void _clearPrototypes();
};

} // namespace Orvel
