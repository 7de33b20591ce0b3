// The object-definition editor (515): edits an object definition's sprites, or, in path mode, the
// path points of an object placed in the level editor below it.
#pragma once

#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_EditorObjectEditor : public QelmScreen
{
public:
    Screen_EditorObjectEditor();
    ~Screen_EditorObjectEditor() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    // The view's camera, which the level editor below follows while a path is edited.
    Orvel::Vector2 cameraPosition() const { return mCameraPos; }
    Orvel::Vector2 cameraSize() const { return mCameraSize; }

private:
    Orvel::Vector2 mCameraPos{0.0f, 0.0f};
    Orvel::Vector2 mCameraSize{64.0f, 96.0f};
};

} // namespace Dadez
