#include "Screens/Editor/Screen_EditorObjectSelect.h"

#include "Flow/ScreenTypes.h"

namespace Dadez
{

Screen_EditorObjectSelect::Screen_EditorObjectSelect()
    : QelmScreen(SCREEN_EDITOR_OBJECT_SELECT)
{
}

Screen_EditorObjectSelect::~Screen_EditorObjectSelect() = default;

void Screen_EditorObjectSelect::enter() {}
void Screen_EditorObjectSelect::exit() {}
void Screen_EditorObjectSelect::update(float, bool) {}
void Screen_EditorObjectSelect::draw(int layer) { drawWidgetsStandard(layer); }
void Screen_EditorObjectSelect::handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) {}

} // namespace Dadez
