// What the collectibles and achievements shelves share: a button table by widget id, the jiggle
// that a tapped button plays over a quarter second along the shelf curve, the back-button sounds
// (groups 142 and 143) and the three-range widget draw.
#pragma once

#include <map>
#include <string>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class ShelfScreen : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kJiggleCurvePath = "/Dadez/Curves/one_to_one_bounce_fade.xml";

    explicit ShelfScreen(unsigned int screenId);

    void exit() override { }
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void update(float dt, bool isTop) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;

    void _curveLoadCallback(void* parameters);

    // The jiggle time left of each button, by widget id.
    const std::map<int, float>& jiggles() const { return mJiggles; }

protected:
    void _requestJiggleCurve();
    void _startJiggle(int widgetId);
    // The standard projection and the widgets in the ranges 0-1, 2, 3-100.
    void _drawShelf(int layer);
    // The silhouette tint of what is not found or earned yet.
    static const Orvel::Color kSilhouette;

    std::map<int, float> mJiggles;
    Orvel::SharedPtr<Orvel::Curve> mJiggleCurve;
    bool mCurveLoaded = false;
};

} // namespace Dadez
