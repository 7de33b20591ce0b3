// The level editor's frame and place among the screens: the update (batch end, toolbar page slide
// and fades, following the path editor's camera), drawing the level and the interface with the
// selection, links and paths, the visual-hints screen, test play, back to the level browser, and
// being covered and uncovered.
#include "Screens/Editor/Screen_Editor.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Hints/VisualHint.h"
#include "Math/ScreenCoord.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Spout.h"
#include "Objects/WindGenerator.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Editor/Screen_EditorObjectEditor.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_PushButton.h"
#include "Utilities/Logger.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Lines and arrow strokes are measured in level units because they are drawn under the level
// camera, so they grow and shrink on screen as the view zooms.
constexpr float kLineWidth = 0.4f;
constexpr float kArrowLength = 4.0f;
// Cosine and sine of 25 degrees, the angle between an arrow's shaft and each stroke of its head.
// The two must be changed together, or the rotation in _drawArrowHeads distorts the stroke.
constexpr float kArrowCos = 0.90630776f;
constexpr float kArrowSin = 0.42261833f;
constexpr int kPathLayer = 1000;
constexpr int kWorldTerrainAndFluids = 3;
// The range of toolbar ids is inclusive at both ends. The loops over it skip ids that have no
// widget, so gaps are allowed.
constexpr int kFirstToolbarWidget = 10;
constexpr int kLastToolbarWidget = 34;

// Maps a rectangle of the level, given by centre and size, onto the viewport. Centre (0, 0) with
// size (64, 96) shows x from -32 to 32 and y from -48 to 48. The small shift along z puts flat
// geometry just behind the near plane at 0.1; at z = 0 it would be clipped.
void levelProjection(const Orvel::Vector2& centre, const Orvel::Vector2& size)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(centre.x - size.x / 2.0f, centre.x + size.x / 2.0f, centre.y - size.y / 2.0f, centre.y + size.y / 2.0f,
             0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
}

// Writes the alpha into the colour channels too, since the interface is blended with premultiplied
// alpha (GL_ONE for the source). Lowering alpha alone would leave the button glowing instead of
// fading. A null widget, or one that is not a push button, is left alone.
void setButtonAlpha(Orvel::Widget* widget, int alpha)
{
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget);
    if (button == nullptr)
        return;
    const Orvel::Color colour(alpha, alpha, alpha, alpha);
    button->mColor = colour;
    button->mTextColor = colour;
}

} // namespace

// ---- the frame ------------------------------------------------------------------------------------

void Screen_Editor::update(float dt, bool isTop)
{
    mIsTop = isTop;
    // The cast to int matters: with no positions the right side is -1 and the batch ends at once,
    // while an unsigned size would wrap to a huge number.
    if (mBatchLaunched && mBatchIndex >= int(mBatchPositions.size()) - 1)
    {
        mBatchLaunched = false;
        // Canvas gestures are ignored while a batch mode is set, so this also gives the fingers
        // back to the editor.
        mBatchMode = BM_None;
    }
    // The widgets keep running under the visual-hints screen, where the editor is covered but its
    // interface is still drawn.
    if (isTop || mHintsActive)
        mWidgetMgr->update(dt);
    _slidePages(dt);
    _followPathEditorCamera();
}

// Each frame moves the toolbar by the share of the slide that passed in that frame. Going from
// 0.75 to 0.5 of the time left moves it a quarter of mPageSlideDistance, and the shares add up to
// one full distance whatever the frame times are.
void Screen_Editor::_slidePages(float dt)
{
    if (!(mPageSlideTimer > 0.0f))
        return;
    const float before = mPageSlideTimer;
    // Clamping at zero makes the last step end exactly on the target and leaves the timer at
    // exactly 0, which _pageButton tests for.
    const float after = std::max(before - dt, 0.0f);
    mPageSlideTimer = after;
    const float a0 = std::min(1.0f, before / kPageSlideTime);
    const float a1 = std::min(1.0f, after / kPageSlideTime);
    const Orvel::Vector2 move(0.0f, mPageSlideDirection * mPageSlideDistance * (a0 - a1));
    for (int id = kFirstToolbarWidget; id <= kLastToolbarWidget; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->applyPositionOffset2D(move);
    // Has to follow the move, because it judges the widgets by their new positions.
    _showToolbarRowsInBand();

    // Runs from 255 at the start of the slide down to 0 at its end, so half of the time left gives
    // 127. Buttons fading in use 255 minus this value.
    const int fade = after > 0.0f ? int(255.0f * std::min(1.0f, after / kPageSlideTime)) : 0;
    // The second test catches a first frame so long that the timer is clamped to zero, where the
    // first test fails and the button would never be shown.
    const bool firstFrame = std::fabs(after + dt - kPageSlideTime) < 1e-5f || before >= kPageSlideTime;
    Orvel::Widget* next = mWidgetMgr->getWidget(W_NextPage);
    Orvel::Widget* previous = mWidgetMgr->getWidget(W_PreviousPage);
    auto fadeOut = [&](Orvel::Widget* button)
    {
        if (button == nullptr)
            return;
        setButtonAlpha(button, fade);
        if (after <= 0.0f)
            button->setVisible(false);
    };
    auto fadeIn = [&](Orvel::Widget* button)
    {
        if (button == nullptr)
            return;
        setButtonAlpha(button, 255 - fade);
        if (firstFrame)
            button->setVisible(true);
    };
    // mPage already holds the page being slid to. Reaching the first page fades out the previous
    // button, and leaving it for page 1 fades it back in; the next button does the same at the
    // other end. Moves between inner pages leave both buttons as they are.
    if (mPage == 0)
        fadeOut(previous);
    else if (mPage == 1 && mPageSlideDirection > 0.0f)
        fadeIn(previous);
    else if (mPage == kPageCount - 2 && mPageSlideDirection < 0.0f)
        fadeIn(next);
    else if (mPage == kPageCount - 1)
        fadeOut(next);
}

// Shows the toolbar widgets whose height is less than about one slide distance from the band. With
// a distance of 100 the reach is 99.5: a widget resting a full page away is hidden, and it appears
// as soon as a slide brings it nearer. The half unit absorbs rounding in the summed offsets.
void Screen_Editor::_showToolbarRowsInBand()
{
    const float reach = std::fabs(mPageSlideDistance) - 0.5f;
    for (int id = kFirstToolbarWidget; id <= kLastToolbarWidget; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(std::fabs(widget->getWorldPosition2D().y - mToolbarBandY) < reach);
}

// Changes the page at once and starts the timer; the widgets catch up in _slidePages during the
// following updates. A press during a slide is dropped, since restarting the timer midway would
// lose the rest of the current move and leave the rows off their places. A press past either end
// does nothing.
void Screen_Editor::_pageButton(int direction)
{
    if (mPageSlideTimer != 0.0f)
        return;
    if (direction > 0 && mPage + 1 < kPageCount)
        mPage += 1;
    else if (direction < 0 && mPage >= 1)
        mPage -= 1;
    else
        return;
    mPageSlideTimer = kPageSlideTime;
    mPageSlideDirection = direction > 0 ? 1.0f : -1.0f;
}

// While the editor is covered but still drawn, it copies the camera of the object editor above it
// on each update, so the level underneath pans and zooms along with that screen.
void Screen_Editor::_followPathEditorCamera()
{
    if (mIsTop || mHideWhenCovered)
        return;
    auto* pathEditor = dynamic_cast<Screen_EditorObjectEditor*>(
        Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR_OBJECT_EDITOR));
    if (pathEditor == nullptr)
        return;
    mCameraPos = pathEditor->cameraPosition();
    mCameraSize = pathEditor->cameraSize();
}

// ---- drawing --------------------------------------------------------------------------------------

void Screen_Editor::draw(int layer)
{
    // A covered editor still draws when mHideWhenCovered is off, which lets the level serve as the
    // backdrop of the screen above.
    if (!mReady || (!mIsTop && mHideWhenCovered))
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 1)
    {
        // Under a covering screen other than the hints, the level in layer 0 may stay visible but
        // the toolbar does not.
        if (mIsTop || mHintsActive)
        {
            applyScreenProjection();
            // Premultiplied blending, which setButtonAlpha relies on for its fades.
            Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            mWidgetMgr->drawAll(mSpriteBatch);
        }
    }
    else if (layer == 0)
    {
        _drawLevel();
    }
    mSpriteBatch.flush();
}

void Screen_Editor::_drawLevel()
{
    if (!mWorld)
        return;
    levelProjection(mCameraPos, mCameraSize);
    // The sprite batch takes its camera separately from the GL matrices, so both are given the
    // same view.
    Orvel::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
    if (mBackgroundTexture)
    {
        // The background is stretched to the size of the level bounds and centred on the origin.
        const Orvel::Vector2 size(mWorld->mLevelBounds.mMax.x - mWorld->mLevelBounds.mMin.x,
                                  mWorld->mLevelBounds.mMax.y - mWorld->mLevelBounds.mMin.y);
        mSpriteBatch.drawQuad(mBackgroundTexture, Orvel::Vector2(0.0f, 0.0f), 0.0f, size, Orvel::Color::White);
    }
    // The world flushes what is batched (the background) first and leaves the batch started.
    mWorld->draw(&mSpriteBatch, mCameraPos, Orvel::Vector2(0.0f, 0.0f), mCameraSize, kWorldTerrainAndFluids);
    mSpriteBatch.flush();
    // Sets the view again so that the objects do not depend on the matrices the world's drawing
    // leaves behind.
    levelProjection(mCameraPos, mCameraSize);
    _drawObjects();
    // _drawObjects ends with a flush, so the selection needs a batch of its own. It is drawn last
    // to lie over the objects, and draw() flushes it.
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawSelection();
}

// Makes one batch per layer and flushes it before the next, so a later layer covers an earlier
// one. Within a layer the backgrounds of the visible objects are submitted before the objects
// themselves.
void Screen_Editor::_drawObjects()
{
    using Layer = InteractiveObject::DrawLayer;
    for (Layer layer : {InteractiveObject::DL_Default, InteractiveObject::DL_Mid, InteractiveObject::DL_Front})
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (const ObjectData& record : mObjects)
            if (record.visible)
                record.object->drawBackground(&mSpriteBatch, Layer(layer), false, 0.2f);
        for (const ObjectData& record : mObjects)
            if (record.visible)
                record.object->draw(&mSpriteBatch, Layer(layer), false, 0.2f);
        mSpriteBatch.flush();
    }
}

// Uses the first group that contains the object. Colours repeat when there are more groups than
// colours: with 4 colours, group 5 takes colour 1. mGroupColors must not be empty once a group
// exists.
Orvel::Color Screen_Editor::_getObjectHilightColor(InteractiveObject* object) const
{
    for (size_t i = 0; i < mGroups.size(); ++i)
        if (mGroups[i].count(object) != 0)
            return mGroupColors[i % mGroupColors.size()];
    return Orvel::Color::Green;
}

void Screen_Editor::_drawSelection()
{
    for (const auto& entry : mSelection)
    {
        entry.first->debugDrawAABB(&mSpriteBatch, _getObjectHilightColor(entry.first), 0.2f);
        if (const ObjectData* record = recordOf(entry.first))
            _drawLinks(*record);
    }
    // A path is shown for a single selected object, while boxes and links are drawn for each one.
    if (mSelection.size() == 1)
    {
        if (const ObjectData* record = recordOf(mSelection.begin()->first))
            _drawPath(record->pathPoints, record->object);
    }
}

// The colour tells the kind of link: red with an arrow for spout connections, green for connected
// objects, cyan between doors and generators, yellow between spouts and generators, purple from
// wind to vacuum. The first two kinds are stored as names, and a name that finds no object is
// skipped.
void Screen_Editor::_drawLinks(const ObjectData& record)
{
    InteractiveObject* object = record.object;
    const Orvel::Vector2 at = _positionOf(object);
    for (const SpoutConnection& connection : record.spoutConnections)
    {
        if (InteractiveObject* target = _getObject(connection.spoutName))
        {
            _drawLine(at, _positionOf(target), Orvel::Color::Red);
            _drawArrowHeads(at, _positionOf(target), Orvel::Color::Red);
        }
    }
    for (const std::string& name : record.connectedObjects)
        if (InteractiveObject* target = _getObject(name))
            _drawLine(at, _positionOf(target), Orvel::Color::Green);
    if (auto* door = dynamic_cast<Door*>(object))
        for (Generator* converter : door->getGenerators())
            _drawLine(at, _positionOf(converter), Orvel::Color::Cyan);
    // Seen from a generator, the links are found by asking each spout and door in the level
    // whether it uses this one, so they show up whichever end is selected.
    if (auto* converter = dynamic_cast<Generator*>(object))
    {
        for (const ObjectData& other : mObjects)
        {
            if (auto* spout = dynamic_cast<Spout*>(other.object); spout != nullptr && spout->hasGenerator(converter))
                _drawLine(_positionOf(spout), at, Orvel::Color::Yellow);
            if (auto* door = dynamic_cast<Door*>(other.object); door != nullptr && door->hasGenerator(converter))
                _drawLine(_positionOf(door), at, Orvel::Color::Cyan);
        }
    }
    if (auto* spout = dynamic_cast<Spout*>(object))
        for (Generator* converter : spout->mGenerators)
            _drawLine(at, _positionOf(converter), Orvel::Color::Yellow);
    // Drawn from the blowing side, which holds the pointer to its vacuum.
    if (auto* wind = dynamic_cast<WindGenerator*>(object); wind != nullptr && !wind->isVacuum())
        if (wind->mConnectedVacuum != nullptr)
            _drawLine(at, _positionOf(wind->mConnectedVacuum), Orvel::Color::Purple);
}

// A line is a thin quad centred on the midpoint and turned to the line's direction. From (0, 0) to
// (3, 4) the centre is (1.5, 2), the length 5 and the angle about 53 degrees. Without a line
// texture a plain coloured quad is used.
void Screen_Editor::_drawLine(const Orvel::Vector2& from, const Orvel::Vector2& to, const Orvel::Color& colour)
{
    const Orvel::Vector2 d = to - from;
    const float angle = std::atan2(d.y, d.x);
    if (mLineTexture)
        mSpriteBatch.drawQuad(mLineTexture, (from + to) * 0.5f, angle, Orvel::Vector2(d.length(), kLineWidth), colour);
    else
        mSpriteBatch.drawQuadColored((from + to) * 0.5f, angle, Orvel::Vector2(d.length(), kLineWidth), colour);
}

// Turns the direction back along the shaft by 25 degrees to either side and gives each stroke a
// fixed length. For an arrow from (0, 0) to (10, 0), the first stroke runs from the tip by (-3.63,
// -1.69), so its quad is centred near (8.19, -0.85).
void Screen_Editor::_drawArrowHeads(const Orvel::Vector2& from, const Orvel::Vector2& to, const Orvel::Color& colour)
{
    const Orvel::Vector2 back = from - to;
    for (float sine : {kArrowSin, -kArrowSin})
    {
        Orvel::Vector2 stroke(back.x * kArrowCos - back.y * sine, back.x * sine + back.y * kArrowCos);
        const float length = stroke.length();
        // Avoids dividing by zero when both ends of the link coincide.
        if (length > 1e-8f)
            stroke = stroke / length;
        stroke = stroke * kArrowLength;
        const float angle = std::atan2(stroke.y, stroke.x);
        const Orvel::Vector2 centre = to + stroke * 0.5f;
        if (mLineTexture)
            mSpriteBatch.drawQuad(mLineTexture, centre, angle, Orvel::Vector2(kArrowLength, kLineWidth), colour);
        else
            mSpriteBatch.drawQuadColored(centre, angle, Orvel::Vector2(kArrowLength, kLineWidth), colour);
    }
}

// The points are stored in the object's own space and transformed here, so the path moves and
// turns with the object. It is drawn open: n points give n - 1 segments, and fewer than two give
// nothing.
void Screen_Editor::_drawPath(const std::vector<Orvel::Vector2>& points, InteractiveObject* object)
{
    if (points.size() < 2 || object == nullptr)
        return;
    for (size_t i = 1; i < points.size(); ++i)
    {
        mSpriteBatch.drawLineColored(kPathLayer, object->transformPoint(points[i - 1]),
                                     object->transformPoint(points[i]), 0.2f, Orvel::Color::Green);
    }
}

// ---- screens around the editor ------------------------------------------------------------------------

void Screen_Editor::beingStacked()
{
    QelmScreen::beingStacked();
    // Cleared here rather than left to the next update, so a draw in between already treats the
    // editor as covered.
    mIsTop = false;
}

void Screen_Editor::regainedTop()
{
    mIsTop = true;
    // The button follows the hint file's presence, checked afresh on each return to the top.
    if (Orvel::Widget* hints = mWidgetMgr->getWidget(W_VisualHints))
        hints->setVisible(mVisualHint->hintFileExists());
}

void Screen_Editor::backKeyPressed()
{
    // Lets a repeated back key through just once, so the level browser is not requested twice.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::PropertyList properties;
    // The folder list is flattened into numbered keys plus a count: two folders become Folder0,
    // Folder1 and FolderSize = 2.
    for (size_t i = 0; i < mFolders.size(); ++i)
        properties.setValueForKey("Folder" + std::to_string(i), mFolders[i]);
    properties.setValueForKey("FolderSize", int(mFolders.size()));
    properties.setValueForKey("EditMode", true);
    ScreenSettings::goEditorLevelSelect(properties);
}

// Returns true after applying a zoom. The hints message updates the flags but still returns false,
// as do messages lacking their value.
bool Screen_Editor::messageRx(const Orvel::Message& message)
{
    if (message.getID() == MID_NotifyEditorZoom)
    {
        const Orvel::Property* zoom = message.getValueForKey("zoom");
        if (zoom == nullptr)
        {
            Orvel::Logger::printf("KQE", Orvel::Logger::LS_ERROR, "editor: zoom message without \"zoom\"; ignored\n");
            return false;
        }
        _zoom(zoom->asFloat());
        return true;
    }
    if (message.getID() == MID_NotifyVisualHintsClosed)
    {
        const Orvel::Property* persist = message.getValueForKey("persist");
        if (persist == nullptr)
        {
            Orvel::Logger::printf("KQE", Orvel::Logger::LS_ERROR,
                                  "editor: visual-hints message without \"persist\"; ignored\n");
            return false;
        }
        // With persist set, the editor stays visible under whatever covers it and the hints stay
        // active if they were. Otherwise both end. This message cannot switch the hints on.
        mHideWhenCovered = !persist->asBool();
        if (mHintsActive)
            mHintsActive = persist->asBool();
    }
    return false;
}

void Screen_Editor::_activateVisualHints(bool activate, bool keep)
{
    // keep leaves the editor drawn when covered in either case; without it, the editor is drawn
    // while the hints are being activated and hidden when they are deactivated.
    mHideWhenCovered = keep ? false : !activate;
    if (activate)
    {
        mHintsActive = true;
        if (Orvel::GameScreen* hints = Orvel::ScreenManager::getScreenWithName(SCREEN_VISUAL_HINTS))
        {
            // A hints screen that is already open is reused instead of pushing a second one.
            hints->regainedTop();
            return;
        }
        Orvel::PropertyList properties;
        // Passes a bare pointer; the editor keeps ownership, so mVisualHint must outlive the hints
        // screen's use of it.
        properties.setValueForKey("Hints", Orvel::Property(static_cast<const void*>(mVisualHint.get())));
        Orvel::ScreenManager::pushScreen(SCREEN_VISUAL_HINTS, properties);
        Orvel::ScreenManager::commitScreenChanges();
        return;
    }
    if (mHintsActive)
        mHintsActive = keep;
}

void Screen_Editor::_hideHints(bool)
{
    if (Orvel::Widget* hints = mWidgetMgr->getWidget(W_VisualHints))
        hints->setVisible(false);
    if (Orvel::ScreenManager::getScreenWithName(SCREEN_VISUAL_HINTS) != nullptr)
        _popAllChildScreens();
}

// Removes the screens above the editor. They are counted first and popped afterwards, so the stack
// does not change while it is walked, and one commit covers them all. The editor must be on the
// stack, as the count stops at its name.
void Screen_Editor::_popAllChildScreens()
{
    int above = 0;
    for (auto it = Orvel::ScreenManager::mScreenStack.rbegin(); it != Orvel::ScreenManager::mScreenStack.rend(); ++it)
    {
        if ((*it)->mScreenName == SCREEN_EDITOR)
            break;
        ++above;
    }
    for (int i = 0; i < above; ++i)
        Orvel::ScreenManager::popScreen(false);
    if (above > 0)
        Orvel::ScreenManager::commitScreenChanges();
    mHintsActive = false;
}

// Closes the screens above the editor, saves the level to the test-play file and pushes the game
// screen with that file as its MetaFile. Saving has to come before the push so that the game gets
// the current edits.
void Screen_Editor::_testPlay()
{
    _popAllChildScreens();
    const std::string levelFile = testPlayLevelFile();
    bool metafileWritten = false;
    saveLevel(levelFile, metafileWritten);
    // Stops the editor from drawing under the game.
    mHideWhenCovered = true;
    Orvel::PropertyList properties;
    properties.setValueForKey("Level", mLevelPath);
    properties.setValueForKey("CameraSize", Orvel::Vector2(64.0f, 96.0f));
    properties.setValueForKey("CameraPos", Orvel::Vector2(0.0f, 0.0f));
    properties.setValueForKey("PackName", std::string());
    properties.setValueForKey("Name", "WIP");
    properties.setValueForKey("CameFromEditor", 1);
    properties.setValueForKey("MetaFile", levelFile);
    Orvel::ScreenManager::pushScreen(SCREEN_GAME_STORY, properties);
    Orvel::ScreenManager::commitScreenChanges();
    selectObject(nullptr, true);
}

} // namespace Dadez
