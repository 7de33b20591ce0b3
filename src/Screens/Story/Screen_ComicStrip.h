// Screen 512: the story told as a strip of eight comic panels, shown one after the other by the
// engine's comic-panel presenter with camera moves over each panel, panel transitions and a camera
// shake. Taps advance the strip; when it is over the screen opens the level select. The back key
// pops the screen instead.
#pragma once

#include <memory>

#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
class ComicStrip;
} // namespace Orvel

namespace Dadez
{

class Screen_ComicStrip : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_ComicStrip.xml";
    static constexpr int kPanelCount = 8;

    Screen_ComicStrip();
    ~Screen_ComicStrip() override;

    void loadPropertyList(const Orvel::PropertyList&) override { }
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    const Orvel::ComicStrip& getStrip() const { return *mStrip; }
    bool hasEnded() const { return mEnded; }

private:
    void _addPanels();
    void _endStrip();

    std::unique_ptr<Orvel::ComicStrip> mStrip;
    bool mEnded = false;
};

} // namespace Dadez
