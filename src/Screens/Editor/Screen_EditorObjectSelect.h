// The level editor's object palette (516): asks the platform for the object definitions (".hs") of
// the content folder "/Content/Dadez/Objects", builds one live preview per definition and lays them
// out left to right in rows in a world view that scrolls vertically. A tap on a preview asks the level
// editor below (513) to add an object of that definition and closes the palette.
//
// Previews are built a few at a time, within a small time budget per frame, so opening the palette
// never holds a frame up however many definitions there are. A definition that cannot be read, or
// gives no valid bounding box, is skipped with a log line; one marked "IgnoreInEditorObjectSelect"
// is skipped silently.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class InteractiveObject;

class Screen_EditorObjectSelect : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_EditorObjectSelect.xml";
    static constexpr const char* kObjectsFolder = "/Content/Dadez/Objects";
    static constexpr int W_Canvas = 0;
    static constexpr int W_Back = 1;
    static constexpr float kGap = 4.0f;
    static constexpr float kViewWidth = 64.0f;
    static constexpr float kScrollDecay = 0.95f;
    // The time one frame may spend building previews (at least one is started each frame).
    static constexpr double kBuildBudgetSeconds = 0.006;
    // Frames a definition whose pictures are still loading is waited for before it is skipped.
    static constexpr int kMaxLoadFrames = 120;

    Screen_EditorObjectSelect();
    ~Screen_EditorObjectSelect() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void touchDown(int fingerId, Orvel::Vector2 position) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;
    bool messageRx(const Orvel::Message& message) override;

    // Cleared by the level editor when a chosen definition goes straight on to path editing; the
    // editor then pops the palette itself.
    void setCloseAfterChoice(bool close) { mCloseAfterChoice = close; }
    bool closesAfterChoice() const { return mCloseAfterChoice; }

    // ---- what the palette shows (read by tests and the benchmark) ----
    const std::map<std::string, std::unique_ptr<InteractiveObject>>& previews() const { return mPreviews; }
    bool isBuilding() const { return !mPending.empty() || mBuilding != nullptr; }
    Orvel::Vector2 viewCentre() const { return mViewCentre; }
    Orvel::Vector2 viewSize() const { return mViewSize; }
    Orvel::Vector2 scrollVelocity() const { return mScrollVelocity; }
    // The world point under a screen point.
    Orvel::Vector2 worldPoint(const Orvel::Vector2& screenPoint) const;
    // The definition whose preview a world point hits first (byte order of the paths); empty for none.
    std::string definitionAt(const Orvel::Vector2& worldPoint) const;

private:
    // Where the next preview goes: the cursor on the current row, the row's top and lowest bottom.
    struct RowCursor
    {
        float left = 0.0f;
        float rightLimit = 0.0f;
        float x = 0.0f;
        float rowTop = 0.0f;
        float rowBottom = 0.0f;
    };

    void _resetView();
    void _takeListing(const Orvel::Message& message);
    void _buildPendingPreviews();
    void _startPreview(const std::string& path);
    // Checks and places the loaded preview; false when the definition was skipped.
    bool _finishPreview();
    void _placePreview(InteractiveObject& preview, const Orvel::AABB& box);
    void _addExtraSprite(const std::string& path, InteractiveObject& preview);
    void _drawView();
    void _tapped(const Orvel::Vector2& screenPoint);
    void _leave();

    std::map<std::string, std::unique_ptr<InteractiveObject>> mPreviews;
    std::deque<std::string> mPending;
    // The preview being loaded, the frames it has been waited for, and its path.
    std::unique_ptr<InteractiveObject> mBuilding;
    int mBuildingFrames = 0;
    std::string mBuildingPath;
    RowCursor mCursor;
    Orvel::Vector2 mViewCentre{0.0f, 0.0f};
    Orvel::Vector2 mViewSize{kViewWidth, kViewWidth};
    Orvel::Vector2 mScrollVelocity{0.0f, 0.0f};
    bool mCloseAfterChoice = true;
};

} // namespace Dadez
