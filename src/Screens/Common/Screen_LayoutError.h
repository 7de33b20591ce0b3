// The plain screen shown when the first screen's layout cannot be read: the reason in one label over
// the clear colour, so the window never stays blank. It needs no layout file of its own.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"

namespace Dadez
{

class Screen_LayoutError : public QelmScreen
{
public:
    // Outside the game's own table of screens: the layout-failure guard builds it.
    static constexpr unsigned int kScreenId = 590;
    static constexpr const char* kMessageProperty = "Message";

    Screen_LayoutError();

    void loadPropertyList(const Orvel::PropertyList& parameters) override;
    void enter() override { }
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;

    const std::string& message() const { return mMessage; }

private:
    std::string mMessage;
};

} // namespace Dadez
