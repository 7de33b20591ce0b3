// The level editor (513): opens a level in editor mode, keeps an editing record per level object,
// and lets the level maker move, turn, link, group, add and remove objects, test-play the level and
// write it back as a level file and an editor metafile.
//
// The editor's side screens (object palette 516, object-definition editor 515) reach it through the
// public calls below on the screen found by id.
#pragma once

#include <string>
#include <vector>

#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class InteractiveObject;

class Screen_Editor : public QelmScreen
{
public:
    Screen_Editor();
    ~Screen_Editor() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    // Starts making a new object from an object-definition file ("/Dadez/Objects/<name>.hs").
    void addObject(std::string filename);
    // The level object with this name, or null.
    InteractiveObject* getObjectByName(const std::string& name) const;
    // Path editing ended: the object's record takes these points.
    void overridePointListForObject(InteractiveObject* object, const std::vector<Orvel::Vector2>& points);
};

} // namespace Dadez
