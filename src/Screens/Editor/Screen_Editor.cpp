#include "Screens/Editor/Screen_Editor.h"

#include "Flow/ScreenTypes.h"

namespace Dadez
{

Screen_Editor::Screen_Editor()
    : QelmScreen(SCREEN_EDITOR)
{
}

Screen_Editor::~Screen_Editor() = default;

void Screen_Editor::enter() {}
void Screen_Editor::exit() {}
void Screen_Editor::update(float, bool) {}
void Screen_Editor::draw(int layer) { drawWidgetsStandard(layer); }
void Screen_Editor::handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) {}
void Screen_Editor::addObject(std::string) {}
InteractiveObject* Screen_Editor::getObjectByName(const std::string&) const { return nullptr; }
void Screen_Editor::overridePointListForObject(InteractiveObject*, const std::vector<Orvel::Vector2>&) {}

} // namespace Dadez
