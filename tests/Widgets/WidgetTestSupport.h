// Shared pieces of the widget tests: a screen stand-in that records what its widget manager reports,
// and a measuring-only font (every character 10 units wide, lines 10 high).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"

namespace WidgetTest
{

struct EventRecord
{
    int id;
    bool valBool;
    float valFloat1;
    float valFloat2;
    int valInt1;
    bool operator==(const EventRecord&) const = default;
};

struct FocusRecord
{
    int id;
    Orvel::FocusEvent event;
    bool operator==(const FocusRecord&) const = default;
};

class RecordingScreen : public Orvel::WidgetManagerEventHandler
{
public:
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override
    {
        (void)widget;
        events.push_back({widgetId, ret.valBool, ret.valFloat1, ret.valFloat2, ret.valInt1});
    }
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override
    {
        focus.push_back({widget ? widget->getWidgetNameAsInt() : -999, event});
    }
    void clear()
    {
        events.clear();
        focus.clear();
    }

    std::vector<EventRecord> events;
    std::vector<FocusRecord> focus;
};

// Registers (once) a font named `name` that measures every character 10 wide and 10 high. It has no
// page textures: it serves measuring, not drawing.
inline Orvel::BitmapFont* measuringFont(const std::string& name = "measure10")
{
    Orvel::FontManager* fonts = Orvel::FontManager::getInstancePtr();
    if (Orvel::BitmapFont* existing = fonts->getFont(name))
        return existing;
    auto font = std::make_unique<Orvel::BitmapFont>();
    font->mLineHeight = 10.0f;
    for (uint32_t code = 32; code < 127; ++code)
    {
        Orvel::BitmapFont::GlyphInfo glyph;
        glyph.code = code;
        glyph.size = Orvel::Vector2(10.0f, 10.0f);
        glyph.xAdvance = 10.0f;
        font->mGlyphs[code] = glyph;
    }
    Orvel::BitmapFont* raw = font.get();
    fonts->mFonts[name] = std::move(font);
    return raw;
}

} // namespace WidgetTest
