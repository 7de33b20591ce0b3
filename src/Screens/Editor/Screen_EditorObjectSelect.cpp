/*
 * Shows a scrolling palette of object definitions and passes the path of a tapped one to the level
 * editor. Entering sets the view and requests a folder listing; the answer fills a queue, which
 * the frame updates turn into previews one at a time. A preview is laid out only once its load has
 * reported, and a shared cursor fills rows left to right and then downward, in queue order.
 * Layout, scrolling, drawing and hit testing share one view centre and size in world units, so
 * these must be set before the listing arrives.
 */
#include "Screens/Editor/Screen_EditorObjectSelect.h"

#include <GLES/gl.h>

#include <chrono>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/InteractiveObject.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Editor/DirectoryListing.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"

namespace Dadez
{

namespace
{

constexpr const char* kLogTag = "KQV";

// A palette preview: a plain object that may be placed by its bounding box.
class PalettePreview : public InteractiveObject
{
public:
    // Built at the origin with unit scale, so the bounds read before placement are offsets from
    // the object's own position.
    PalettePreview()
        : InteractiveObject(Orvel::Vector2(0.0f, 0.0f), 0.0f, Orvel::Vector2(1.0f, 1.0f), true, false)
    {
    }

    void placeAt(const Orvel::Vector2& position)
    {
        setLocalPosition2D(position);
        _applyConstraints();
        _updateGlobalShape(false, false);
    }

    // The outcome the definition's load reported (loaded, not found or bad file).
    void loaded(void* parameters) { mLoadResult = static_cast<ObjectLoadedParameters*>(parameters)->result; }
    // Zero means that no result has been reported yet; the build loop waits on this value.
    int mLoadResult = 0;
};

} // namespace

Screen_EditorObjectSelect::Screen_EditorObjectSelect()
    : QelmScreen(SCREEN_EDITOR_OBJECT_SELECT)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_EditorObjectSelect::~Screen_EditorObjectSelect() = default;

// The height follows the screen's proportions, so a world unit is equally long on both axes: on a
// 640 by 960 screen the view is 1.5 times as high as it is wide.
void Screen_EditorObjectSelect::_resetView()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    mViewCentre = Orvel::Vector2(0.0f, 0.0f);
    mViewSize = Orvel::Vector2(kViewWidth, kViewWidth / (screen.x / screen.y));
}

void Screen_EditorObjectSelect::enter()
{
    _resetView();
    Orvel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
    DirectoryListing::request(kObjectsFolder, "hs");
}

// Drops the queue, the preview under construction and the finished ones; the next enter requests
// the listing again.
void Screen_EditorObjectSelect::exit()
{
    mPending.clear();
    mBuilding.reset();
    mPreviews.clear();
}

bool Screen_EditorObjectSelect::messageRx(const Orvel::Message& message)
{
    if (message.getID() != MID_NotifyDirectoryListing)
        return false;
    _takeListing(message);
    return true;
}

// A listing that yields no entries object leaves the cursor and the queue untouched. Otherwise
// only the last component of each entry is used, put behind the fixed objects folder, and these
// full paths later serve as the preview keys.
void Screen_EditorObjectSelect::_takeListing(const Orvel::Message& message)
{
    const std::optional<std::vector<std::string>> entries = DirectoryListing::entriesOf(message, "object palette");
    if (!entries)
        return;
    // The rows start from the view as it is when the answer arrives.
    mCursor.left = mViewCentre.x - mViewSize.x / 2.0f;
    mCursor.rightLimit = mViewCentre.x + mViewSize.x / 2.0f - kGap;
    mCursor.x = mCursor.left + kGap;
    mCursor.rowTop = mViewCentre.y + mViewSize.y / 2.0f - kGap;
    // A row of zero height marks an empty row; the first preview placed in it opens it up.
    mCursor.rowBottom = mCursor.rowTop;
    for (const std::string& entry : *entries)
        mPending.push_back("/Dadez/Objects/" + DirectoryListing::lastComponent(entry));
}

// Runs once per frame. The time budget is checked only after a preview has been finished or
// rejected, so a slow definition can overrun it, but the queue still advances.
void Screen_EditorObjectSelect::_buildPendingPreviews()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (mBuilding != nullptr || !mPending.empty())
    {
        if (mBuilding == nullptr)
        {
            // The result is tested in this same pass, so a definition that reports during its init
            // is finished without waiting for another frame.
            _startPreview(mPending.front());
            mPending.pop_front();
        }
        if (static_cast<PalettePreview&>(*mBuilding).mLoadResult == 0)
        {
            // Its pictures are still loading: waited for a while, in order, then given up.
            if (++mBuildingFrames <= kMaxLoadFrames)
                break;
            Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                  "object palette: %s did not finish loading; skipped\n", mBuildingPath.c_str());
            mBuilding.reset();
            continue;
        }
        _finishPreview();
        if (std::chrono::duration<double>(Clock::now() - start).count() >= kBuildBudgetSeconds)
            break;
    }
}

void Screen_EditorObjectSelect::_startPreview(const std::string& path)
{
    auto preview = std::make_unique<PalettePreview>();
    PalettePreview& made = *preview;
    mBuilding = std::move(preview);
    mBuildingFrames = 0;
    mBuildingPath = path;
    made.init(path, Orvel::PropertyList(), Orvel::CreateMemberCallbackPtr(made, &PalettePreview::loaded));
}

// Returns true only when the preview was placed and kept. Ownership moves out of mBuilding first,
// so every early return destroys the preview and leaves the slot free for the next path.
bool Screen_EditorObjectSelect::_finishPreview()
{
    std::unique_ptr<InteractiveObject> preview = std::move(mBuilding);
    const std::string path = mBuildingPath;
    if (static_cast<PalettePreview&>(*preview).mLoadResult != OLR_Loaded)
    {
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "object palette: %s could not be read; skipped\n",
                              path.c_str());
        return false;
    }
    // A definition can opt out of the palette with this property set to 1; it is dropped without a
    // log line.
    if (const Orvel::Property* ignore = preview->getProperties().getValueForKey("IgnoreInEditorObjectSelect");
        ignore != nullptr && ignore->asInt() == 1)
        return false;
    // Comes before the bounds are read, so that anything the extra picture adds to them counts in
    // the validity test and the layout.
    _addExtraSprite(path, *preview);
    const Orvel::AABB box = preview->getBounds();
    if (!box.isValid())
    {
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "invalid AABB! (%s)\n", path.c_str());
        return false;
    }
    _placePreview(*preview, box);
    mPreviews[path] = std::move(preview);
    return true;
}

// Puts the box's lower left corner at the cursor. With a gap of 1 and an empty row whose top is
// 20, a box 4 high moves the row bottom to 15 and fills 15 to 19; a box 2 high after it stands on
// 15 too, and the next row starts at 14. A box wider than the row is still placed and extends past
// the limit.
void Screen_EditorObjectSelect::_placePreview(InteractiveObject& preview, const Orvel::AABB& box)
{
    const Orvel::Vector2 size = box.getSize();
    if (mCursor.x + size.x > mCursor.rightLimit)
    {
        mCursor.rowTop = mCursor.rowBottom - kGap;
        mCursor.rowBottom = mCursor.rowTop;
        mCursor.x = mCursor.left + kGap;
    }
    if (size.y + kGap > mCursor.rowTop - mCursor.rowBottom)
        mCursor.rowBottom = mCursor.rowTop - size.y - kGap;
    // Subtracting the box minimum allows for an origin that is not at the corner: with the cursor
    // at 5 and a minimum of -2 the object goes to 7, and its left edge lands on 5.
    static_cast<PalettePreview&>(preview).placeAt(
        Orvel::Vector2(mCursor.x - box.mMin.x, mCursor.rowBottom - box.mMin.y));
    mCursor.x += size.x + kGap;
}

void Screen_EditorObjectSelect::_addExtraSprite(const std::string& path, InteractiveObject& preview)
{
    // Two definitions draw nothing recognisable on their own; the palette gives them a picture.
    if (path == "/Dadez/Objects/star_platinum.hs")
    {
        auto* sprite = new Orvel::Sprite("mask", Orvel::Vector2::Zero, 0.0f, Orvel::Vector2::One, -1);
        sprite->loadFromXML("/Dadez/Sprites/star_seed.sprite", Orvel::SharedPtr<Orvel::Callback>());
        sprite->setTint(Orvel::Color(0, 0, 255, 255));
        const Orvel::Vector2 size = sprite->getCurrentSize();
        // Stretches the picture to 6 by 6 units and flips it vertically: a size of 12 by 3 gives
        // scales of 0.5 and -2. The test avoids a division by zero, and a picture without a size
        // keeps its unit scale.
        if (size.x > 1e-6f && size.y > 1e-6f)
            sprite->setLocalScale2D(Orvel::Vector2(6.0f / size.x, -6.0f / size.y));
        preview.addSprite(sprite, Orvel::Vector2::Zero, 0.0f, sprite->getLocalScale2D(), true,
                          InteractiveObject::DL_Default);
    }
    else if (path == "/Dadez/Objects/tube_new.hs")
    {
        Orvel::SharedPtr<Orvel::Texture> texture = Orvel::TextureManager::getManager()->getTexture(
            "/Dadez/Textures/obj_tube_tile.webp", Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS,
            false);
        auto* sprite = new Orvel::Sprite("editor_img", texture, Orvel::Vector2::Zero, Orvel::Vector2(8.0f, 8.0f), 0.0f,
                                         "IDLE", -1);
        preview.addSprite(sprite, Orvel::Vector2::Zero, 0.0f, sprite->getLocalScale2D(), true,
                          InteractiveObject::DL_Default);
    }
}

void Screen_EditorObjectSelect::update(float dt, bool)
{
    _buildPendingPreviews();
    mWidgetMgr->update(dt);
    // Per frame, as the finger left it: the view coasts and slows by a twentieth each frame.
    mViewCentre.y += mScrollVelocity.y;
    // Only the vertical part moves the view. With a loss of a twentieth per frame, a speed of 1
    // moves it by 1, then 0.95, and so on towards 20 units in total.
    mScrollVelocity.x *= kScrollDecay;
    mScrollVelocity.y *= kScrollDecay;
}

void Screen_EditorObjectSelect::touchDown(int fingerId, Orvel::Vector2 position)
{
    // Stops a coasting view before the touch is passed on, so a drag event that follows can set a
    // new speed.
    mScrollVelocity = Orvel::Vector2(0.0f, 0.0f);
    QelmScreen::touchDown(fingerId, position);
}

// Screen y grows downward and world y upward, hence the subtraction. With a 64 by 96 view centred
// on the origin and a 640 by 960 screen, the point (160, 240) becomes (-16, 24).
Orvel::Vector2 Screen_EditorObjectSelect::worldPoint(const Orvel::Vector2& screenPoint) const
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2(mViewCentre.x - mViewSize.x / 2.0f + (screenPoint.x / screen.x) * mViewSize.x,
                          mViewCentre.y + mViewSize.y / 2.0f - (screenPoint.y / screen.y) * mViewSize.y);
}

// Tests bounding boxes, not shapes, and returns the first hit in the container's order. An empty
// string means that nothing was hit.
std::string Screen_EditorObjectSelect::definitionAt(const Orvel::Vector2& point) const
{
    for (const auto& [path, preview] : mPreviews)
        if (preview->getBounds().contains(point))
            return path;
    return std::string();
}

void Screen_EditorObjectSelect::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    if (widgetId == W_Back)
    {
        backKeyPressed();
        return;
    }
    if (widgetId != W_Canvas)
        return;
    const Orvel::Vector2 reported(ret.valFloat1, ret.valFloat2);
    if (ret.valInt1 == Orvel::Widget_Canvas::CE_TAP)
        _tapped(reported);
    else if (ret.valInt1 == Orvel::Widget_Canvas::CE_DRAG)
        mScrollVelocity.y = (reported.y / Orvel::ScreenCoord::sScreenSize.y) * mViewSize.y;
}

void Screen_EditorObjectSelect::_tapped(const Orvel::Vector2& screenPoint)
{
    const std::string path = definitionAt(worldPoint(screenPoint));
    if (path.empty())
        return;
    // The cast gives null both when there is no such screen and when it has another type, so one
    // test covers both.
    auto* editor = dynamic_cast<Screen_Editor*>(Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR));
    if (editor == nullptr)
    {
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "object palette: no level editor below for %s\n",
                              path.c_str());
        return;
    }
    // The object is added before this screen leaves. Without mCloseAfterChoice the palette stays
    // open for further choices.
    editor->addObject(path);
    if (mCloseAfterChoice)
        _leave();
}

void Screen_EditorObjectSelect::backKeyPressed()
{
    _leave();
}

// The flag is set before the pop, so a second back press or tap cannot pop another screen as well.
void Screen_EditorObjectSelect::_leave()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

// Each layer uses a single projection and its own blending, and the batch is flushed before the
// call ends, so the two sets of state do not mix.
void Screen_EditorObjectSelect::draw(int layer)
{
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawView();
    else if (layer == 1)
    {
        applyScreenProjection();
        // This blend expects colours already multiplied by their alpha, unlike the one used for
        // the previews.
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_EditorObjectSelect::_drawView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(mViewCentre.x - mViewSize.x / 2.0f, mViewCentre.x + mViewSize.x / 2.0f,
             mViewCentre.y - mViewSize.y / 2.0f, mViewCentre.y + mViewSize.y / 2.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The near plane is at 0.1, so geometry at depth zero would be clipped; the shift places it
    // just inside the visible range.
    glTranslatef(0.0f, 0.0f, -0.11f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.drawQuadColored(mViewCentre, 0.0f, mViewSize, Orvel::Color(0, 0, 0, 200));
    const Orvel::AABB view(mViewCentre - mViewSize * 0.5f, mViewCentre + mViewSize * 0.5f);
    // Within a draw layer all backgrounds are submitted before any preview's own pictures, so a
    // background does not come after a neighbour's picture. Previews whose bounds miss the view
    // are skipped.
    for (int layer = InteractiveObject::DL_Default; layer <= InteractiveObject::DL_Front; ++layer)
    {
        const auto drawLayer = static_cast<InteractiveObject::DrawLayer>(layer);
        for (const auto& entry : mPreviews)
            if (entry.second->getBounds().intersects(view))
                entry.second->drawBackground(&mSpriteBatch, drawLayer, false, 0.2f);
        for (const auto& entry : mPreviews)
            if (entry.second->getBounds().intersects(view))
                entry.second->draw(&mSpriteBatch, drawLayer, false, 0.2f);
    }
    // The outlines come after all layers and show the same boxes that a tap is tested against.
    for (const auto& entry : mPreviews)
        if (entry.second->getBounds().intersects(view))
            entry.second->debugDrawAABB(&mSpriteBatch, Orvel::Color::Red, 0.2f);
}

} // namespace Dadez
