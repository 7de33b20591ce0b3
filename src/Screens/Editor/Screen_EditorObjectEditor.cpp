#include "Screens/Editor/Screen_EditorObjectEditor.h"

#include "Flow/ScreenTypes.h"

namespace Dadez
{

Screen_EditorObjectEditor::Screen_EditorObjectEditor()
    : QelmScreen(SCREEN_EDITOR_OBJECT_EDITOR)
{
}

Screen_EditorObjectEditor::~Screen_EditorObjectEditor() = default;

void Screen_EditorObjectEditor::enter() {}
void Screen_EditorObjectEditor::exit() {}
void Screen_EditorObjectEditor::update(float, bool) {}
void Screen_EditorObjectEditor::draw(int layer) { drawWidgetsStandard(layer); }
void Screen_EditorObjectEditor::handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) {}

} // namespace Dadez
