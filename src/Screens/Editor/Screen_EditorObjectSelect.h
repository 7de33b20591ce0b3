// The level editor's object palette (516): one live preview per object definition; a tap asks the
// level editor below to add that object.
#pragma once

#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_EditorObjectSelect : public QelmScreen
{
public:
    Screen_EditorObjectSelect();
    ~Screen_EditorObjectSelect() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    // Cleared by the level editor when a chosen definition goes straight on to path editing; the
    // editor then pops the palette itself.
    void setCloseAfterChoice(bool close) { mCloseAfterChoice = close; }
    bool closesAfterChoice() const { return mCloseAfterChoice; }

private:
    bool mCloseAfterChoice = true;
};

} // namespace Dadez
