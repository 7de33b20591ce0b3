#include "Screens/Editor/Screen_EditorObjectEditor.h"

#include <GLES/gl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Math/ScreenCoord.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Pipe.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

constexpr const char* kLogTag = "DANTO";
constexpr float kPi = 3.14159265358979f;
constexpr float kTurnStepRadians = 5.0f * kPi / 180.0f;

// The nearest whole multiple of `step`, halves away from zero.
float roundToStep(float value, float step)
{
    return std::round(value / step) * step;
}

// "%f %f", sized to the text: a large coordinate is written whole, never cut short.
std::string pointText(const Vector2& point)
{
    const double x = point.x;
    const double y = point.y;
    const int length = std::snprintf(nullptr, 0, "%f %f", x, y);
    if (length <= 0)
        return "0.000000 0.000000";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f %f", x, y);
    text.resize(static_cast<size_t>(length));
    return text;
}

Vector2 screenSize()
{
    return Orvel::ScreenCoord::sScreenSize;
}

} // namespace

Screen_EditorObjectEditor::Screen_EditorObjectEditor()
    : QelmScreen(SCREEN_EDITOR_OBJECT_EDITOR)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_EditorObjectEditor::~Screen_EditorObjectEditor() = default;

// ---- set-up ----

void Screen_EditorObjectEditor::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* position = properties.getValueForKey("CamPos"))
    {
        mCameraPos = position->asVector2();
        mCameraGiven = true;
    }
    if (const Orvel::Property* size = properties.getValueForKey("CamSize"))
    {
        mCameraSize = size->asVector2();
        mCameraGiven = true;
    }
    if (const Orvel::Property* object = properties.getValueForKey("Object"); object != nullptr && mObject == nullptr)
    {
        mObjectFile = object->asString();
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_DEBUG, "ObjectEditor got object: %s\n", mObjectFile.c_str());
        mOwnedObject = std::make_unique<InteractiveObject>(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), true, false);
        mObject = mOwnedObject.get();
        mObject->init(mObjectFile, Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
        mSelectedShape = mObject->mShapes.empty() ? -1 : 0;
        _readObjectFile(mObjectFile);
    }
    if (const Orvel::Property* name = properties.getValueForKey("ObjectName"))
        mObjectName = name->asString();
    if (const Orvel::Property* path = properties.getValueForKey("PathMode"); path != nullptr && path->asInt() == 1)
    {
        mPathMode = true;
        mBackdropColour = Orvel::Color(50, 50, 50, 225);
        mPathPoints.clear();
        mPoints = &mPathPoints;
        if (!mObjectName.empty())
        {
            auto* editor = dynamic_cast<Screen_Editor*>(Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR));
            mOwnedObject.reset();
            mObject = editor != nullptr ? editor->getObjectByName(mObjectName) : nullptr;
            if (mObject == nullptr)
                Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                      "ObjectEditor: the level editor has no object named %s\n", mObjectName.c_str());
        }
        for (int index = 0;; ++index)
        {
            const Orvel::Property* point = properties.getValueForKey("PathPoint" + std::to_string(index));
            if (point == nullptr)
                break;
            mPathPoints.push_back(point->asVector2());
        }
        mGrid = Vector2(1.0f, 1.0f);
        if (const Orvel::Property* curve = properties.getValueForKey("PathIsCurve"))
            mCurve = curve->asInt() == 1;
    }
    if (const Orvel::Property* draw = properties.getValueForKey("DrawObject"))
        mDrawObject = draw->asInt() == 1;
    if (const Orvel::Property* recentre = properties.getValueForKey("RecalculateCenter"))
        mRecalculateCenter = recentre->asInt() == 1;
    if (const Orvel::Property* ghosts = properties.getValueForKey("DrawObjectGhostsAtPoints"))
        mGhostsAtPoints = ghosts->asInt() == 1;
    if (const Orvel::Property* positionOnly = properties.getValueForKey("PositionOnlyPath"))
    {
        mPositionOnlyPath = positionOnly->asInt() == 1;
        // Only with an object to turn back afterwards.
        if (mPositionOnlyPath && mObject != nullptr)
        {
            mSavedAngle = mObject->getLocalAngleZ();
            mObject->setLocalAngleZ(0.0f);
        }
    }
}

void Screen_EditorObjectEditor::_readObjectFile(const std::string& path)
{
    Orvel::FileManager::getInstancePtr()->readFile(
        path, Orvel::CreateMemberCallbackPtr(*this, &Screen_EditorObjectEditor::_gotObjectFile), Orvel::PropertyList(),
        Orvel::PP_PLAIN_NAME_ONLY);
}

void Screen_EditorObjectEditor::_gotObjectFile(void* parameters)
{
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
    if (read->buffer != nullptr && read->result == Orvel::ResultCode_Success)
    {
        xmlDocPtr document = nullptr;
        if (xmlNodePtr root = Orvel::XML::loadDocMemory(read->buffer, read->length, "InteractiveObject", document))
            Orvel::XML::forEachChildNamed(root, "Sprites", [this](xmlNodePtr sprites) {
                Orvel::XML::forEachChildNamed(sprites, "Sprite", [this](xmlNodePtr sprite) {
                    SpriteRecord record;
                    for (xmlAttrPtr attribute = sprite->properties; attribute; attribute = attribute->next)
                    {
                        const std::string name = reinterpret_cast<const char*>(attribute->name);
                        record.emplace_back(name, Orvel::XML::getAttribute(sprite, name.c_str()));
                    }
                    mSpriteRecords.push_back(std::move(record));
                });
            });
        else
            Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "ObjectEditor: %s is not an object definition\n",
                                  read->path.c_str());
        if (document != nullptr)
            xmlFreeDoc(document);
    }
    delete[] read->buffer;
    read->buffer = nullptr;
    if (!mPathMode && mSelectedShape >= 0)
        _pointToSelectedShape();
    if (const auto* pipe = dynamic_cast<const Pipe*>(mObject); pipe != nullptr && pipe->mPipeType == Pipe::PT_Smooth)
        mCurve = true;
}

void Screen_EditorObjectEditor::enter()
{
    if (!mCameraGiven)
    {
        const Vector2 screen = screenSize();
        mCameraPos = Vector2(0.0f, 0.0f);
        mCameraSize = Vector2(12.0f, 12.0f / (screen.x / screen.y));
        mCameraGiven = true;
    }
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_EditorObjectEditor::_finishedLoadingWidgets));
}

void Screen_EditorObjectEditor::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
        return;
    if (mPathMode)
        for (int id : {W_AddShape, W_DeleteShape, W_NextShape, W_Save})
            if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
                widget->setVisible(false);
    if (mObject != nullptr && mObject->mShapes.size() == 1)
    {
        _enable(W_DeleteShape, false);
        _enable(W_NextShape, false);
    }
    if (mSelection.empty())
    {
        _enable(W_InsertPoint, false);
        _enable(W_DeletePoints, false);
    }
}

void Screen_EditorObjectEditor::exit()
{
    mPoints = nullptr;
    mOwnedObject.reset();
    mObject = nullptr;
}

void Screen_EditorObjectEditor::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

// ---- points and coordinates ----

std::vector<Vector2> Screen_EditorObjectEditor::points() const
{
    return mPoints != nullptr ? *mPoints : std::vector<Vector2>();
}

Vector2 Screen_EditorObjectEditor::worldOf(const Vector2& point) const
{
    return mObject != nullptr ? mObject->transformPoint(point) : point;
}

void Screen_EditorObjectEditor::_setWorldPosition(int index, const Vector2& world)
{
    if (mPoints == nullptr || index < 0 || static_cast<size_t>(index) >= mPoints->size())
        return;
    (*mPoints)[static_cast<size_t>(index)] = mObject != nullptr ? mObject->inverseTransformPoint(world) : world;
}

Vector2 Screen_EditorObjectEditor::screenToWorld(const Vector2& p) const
{
    const Vector2 screen = screenSize();
    return Vector2(mCameraPos.x - mCameraSize.x / 2.0f + (p.x / screen.x) * mCameraSize.x,
                   mCameraPos.y + mCameraSize.y / 2.0f - (p.y / screen.y) * mCameraSize.y);
}

Vector2 Screen_EditorObjectEditor::worldToScreen(const Vector2& w) const
{
    const Vector2 screen = screenSize();
    return Vector2((w.x - (mCameraPos.x - mCameraSize.x / 2.0f)) / mCameraSize.x * screen.x,
                   ((mCameraPos.y + mCameraSize.y / 2.0f) - w.y) / mCameraSize.y * screen.y);
}

Vector2 Screen_EditorObjectEditor::_snapPosition(const Vector2& value) const
{
    if (!mSnap)
        return value;
    return Vector2(roundToStep(value.x, mGrid.x), roundToStep(value.y, mGrid.y));
}

void Screen_EditorObjectEditor::_pointToSelectedShape()
{
    if (mObject != nullptr && mSelectedShape >= 0 && static_cast<size_t>(mSelectedShape) < mObject->mShapes.size())
        mPoints = &mObject->mShapes[static_cast<size_t>(mSelectedShape)];
    else
        mPoints = nullptr;
}

void Screen_EditorObjectEditor::_pointsChanged()
{
    if (!mPathMode && mObject != nullptr)
        mObject->updateShapes();
}

// ---- events ----

void Screen_EditorObjectEditor::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    switch (widgetId)
    {
    case W_Canvas:
        _canvasEvent(ret, widget);
        break;
    case W_Back:
        backKeyPressed();
        break;
    case W_AddShape:
        _addShape();
        break;
    case W_DeleteShape:
        _deleteShape();
        break;
    case W_NextShape:
        _nextShape();
        break;
    case W_InsertPoint:
        _insertPoint();
        break;
    case W_DeletePoints:
        _deletePoints();
        break;
    case W_SelectAll:
        _selectAll();
        break;
    case W_Snap:
        _toggleSnap();
        break;
    case W_RotationLock:
        _toggleRotationLock();
        break;
    case W_Curve:
        mCurve = !mCurve;
        break;
    case W_Save:
        save(savePath());
        break;
    default:
        break;
    }
}

void Screen_EditorObjectEditor::_canvasEvent(const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    auto* canvas = dynamic_cast<Orvel::Widget_Canvas*>(widget);
    switch (ret.valInt1)
    {
    case Orvel::Widget_Canvas::CE_TAP:
        _tap(Vector2(ret.valFloat1, ret.valFloat2));
        break;
    case Orvel::Widget_Canvas::CE_RELEASE:
        _endGesture();
        break;
    case Orvel::Widget_Canvas::CE_DRAG:
        _drag(Vector2(ret.valFloat1, ret.valFloat2), canvas);
        break;
    case Orvel::Widget_Canvas::CE_PINCH:
        if (canvas != nullptr && canvas->mFinger1 != nullptr && canvas->mFinger2 != nullptr)
            _twoFingers(*canvas);
        break;
    default:
        break;
    }
}

void Screen_EditorObjectEditor::_endGesture()
{
    mGestureMode = GM_None;
    mGestureDrag = Vector2(0.0f, 0.0f);
    mGestureCentre = Vector2(0.0f, 0.0f);
    mGestureAngle = 0.0f;
    mGestureScale = 1.0f;
}

void Screen_EditorObjectEditor::_tap(const Vector2& screenPoint)
{
    if (mPoints != nullptr && !mPoints->empty())
    {
        const Vector2 world = screenToWorld(screenPoint);
        int nearest = -1;
        float nearestDistance = 0.0f;
        for (size_t index = 0; index < mPoints->size(); ++index)
        {
            const float distance = (worldOf((*mPoints)[index]) - world).length();
            if (nearest < 0 || distance < nearestDistance)
            {
                nearest = static_cast<int>(index);
                nearestDistance = distance;
            }
        }
        if (nearestDistance / mCameraSize.x * screenSize().x < kTapRadius)
        {
            if (!mSelection.erase(nearest))
                mSelection.insert(nearest);
            _selectionUpdated();
        }
    }
    _endGesture();
}

void Screen_EditorObjectEditor::_startGesture(int mode)
{
    mStartPositions.clear();
    mGestureCentre = Vector2(0.0f, 0.0f);
    for (const Vector2& point : *mPoints)
        mStartPositions.push_back(worldOf(point));
    int counted = 0;
    for (int index : mSelection)
        if (static_cast<size_t>(index) < mStartPositions.size())
        {
            mGestureCentre += mStartPositions[static_cast<size_t>(index)];
            ++counted;
        }
    if (counted > 0)
        mGestureCentre = mGestureCentre * (1.0f / static_cast<float>(counted));
    mGestureMode = mode;
    mGestureDrag = Vector2(0.0f, 0.0f);
    mGestureAngle = 0.0f;
    mGestureScale = 1.0f;
}

void Screen_EditorObjectEditor::_drag(const Vector2& screenMoved, Orvel::Widget_Canvas* canvas)
{
    // The world movement between the finger's last and current places.
    Vector2 last(0.0f, 0.0f);
    Vector2 current = screenMoved;
    if (canvas != nullptr && canvas->mFinger1 != nullptr)
    {
        last = canvas->mFinger1->lastPos;
        current = canvas->mFinger1->curPos;
    }
    const Vector2 moved = screenToWorld(current) - screenToWorld(last);
    if (mSelection.empty())
    {
        mCameraPos -= moved;
        return;
    }
    if (mPoints == nullptr)
        return;
    if (mGestureMode != GM_Moving)
    {
        _startGesture(GM_Moving);
        return;
    }
    mGestureDrag += moved;
    for (int index : mSelection)
        if (static_cast<size_t>(index) < mStartPositions.size())
            _setWorldPosition(index, _snapPosition(mStartPositions[static_cast<size_t>(index)] + mGestureDrag));
    _pointsChanged();
}

void Screen_EditorObjectEditor::_twoFingers(Orvel::Widget_Canvas& canvas)
{
    const Vector2 v = canvas.mFinger2->curPos - canvas.mFinger1->curPos;
    const Vector2 u = canvas.mFinger2->lastPos - canvas.mFinger1->lastPos;
    const Vector2 screen = screenSize();
    if (mSelection.empty())
    {
        mCameraSize.x += ((u.length() - v.length()) / screen.x) * mCameraSize.x;
        mCameraSize.y = mCameraSize.x / (screen.x / screen.y);
        return;
    }
    if (mPoints == nullptr)
        return;
    if (mGestureMode != GM_Turning)
    {
        _startGesture(GM_Turning);
        return;
    }
    if (mRotationLock)
    {
        mGestureScale += 0.1f * mCameraSize.x * (v.length() - u.length()) / screen.x;
        for (int index : mSelection)
            if (static_cast<size_t>(index) < mStartPositions.size())
                _setWorldPosition(index, _snapPosition(mStartPositions[static_cast<size_t>(index)] * mGestureScale));
        _pointsChanged();
        return;
    }
    Vector2 a = u;
    Vector2 b = v;
    if (a.length() > 1e-8f)
        a = a * (1.0f / a.length());
    if (b.length() > 1e-8f)
        b = b * (1.0f / b.length());
    const float dot = std::clamp(a.x * b.x + a.y * b.y, 0.0f, 1.0f);
    float step = std::acos(dot);
    // Screen y points down, world y up: a clockwise turn on screen is counter-clockwise in the world.
    if (a.x * b.y - b.x * a.y >= 0.0f)
        step = -step;
    mGestureAngle += step;
    const float applied = mSnap ? roundToStep(mGestureAngle, kTurnStepRadians) : mGestureAngle;
    const float c = std::cos(applied);
    const float s = std::sin(applied);
    for (int index : mSelection)
        if (static_cast<size_t>(index) < mStartPositions.size())
        {
            const Vector2 d = mStartPositions[static_cast<size_t>(index)] - mGestureCentre;
            _setWorldPosition(index, mGestureCentre + Vector2(c * d.x - s * d.y, s * d.x + c * d.y));
        }
    _pointsChanged();
}

// ---- commands ----

void Screen_EditorObjectEditor::_enable(int widgetId, bool enabled)
{
    if (Orvel::Widget* widget = mWidgetMgr->getWidget(widgetId))
        widget->setEnabled(enabled);
}

void Screen_EditorObjectEditor::_addShape()
{
    if (mObject == nullptr)
        return;
    mObject->mShapes.push_back({Vector2(0.0f, 2.0f), Vector2(2.0f, -2.0f), Vector2(-2.0f, -2.0f)});
    mSelectedShape = static_cast<int>(mObject->mShapes.size()) - 1;
    // The shape list may have moved: the point list follows it at once.
    _pointToSelectedShape();
    mSelection.clear();
    _selectionUpdated();
    mObject->updateShapes();
    if (mObject->mShapes.size() > 1)
    {
        _enable(W_DeleteShape, true);
        _enable(W_NextShape, true);
    }
}

void Screen_EditorObjectEditor::_deleteShape()
{
    if (mObject == nullptr || mSelectedShape < 0 || static_cast<size_t>(mSelectedShape) >= mObject->mShapes.size())
        return;
    mObject->mShapes.erase(mObject->mShapes.begin() + mSelectedShape);
    mSelectedShape = mObject->mShapes.empty() ? -1 : 0;
    _pointToSelectedShape();
    mSelection.clear();
    _selectionUpdated();
    mObject->updateShapes();
    if (mObject->mShapes.size() == 1)
    {
        _enable(W_DeleteShape, false);
        _enable(W_NextShape, false);
    }
}

void Screen_EditorObjectEditor::_nextShape()
{
    if (mObject == nullptr || mObject->mShapes.empty())
        return;
    mSelectedShape = (mSelectedShape + 1) % static_cast<int>(mObject->mShapes.size());
    _pointToSelectedShape();
    mSelection.clear();
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_insertPoint()
{
    const int passes = mCurve && mPoints != nullptr ? 3 - ((static_cast<int>(mPoints->size()) + 2) % 3) : 1;
    for (int pass = 0; pass < passes; ++pass)
        _insertPointOnce();
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_insertPointOnce()
{
    if (mPoints == nullptr || mPoints->empty() || mSelection.size() != 1)
        return;
    std::vector<Vector2>& points = *mPoints;
    int i = *mSelection.begin();
    if (i < 0 || static_cast<size_t>(i) >= points.size())
        return;
    const bool last = static_cast<size_t>(i) + 1 == points.size();
    const int j = last ? 0 : i + 1;
    Vector2 mid = points[static_cast<size_t>(i)] + (points[static_cast<size_t>(j)] - points[static_cast<size_t>(i)]) * 0.5f;
    if (points.size() == 1 || (points.size() == 2 && i == 1))
        mid += Vector2(5.0f, 5.0f);
    if (!mCurve)
    {
        if (j == 0)
            points.push_back(mid);
        else
            points.insert(points.begin() + j, mid);
    }
    else
    {
        const Vector2 added = points[static_cast<size_t>(i)] + Vector2(5.0f, 2.0f);
        if (last)
            points.push_back(added);
        else if (i == 0)
        {
            points.insert(points.begin(), added);
            i = -1;
        }
    }
    _pointsChanged();
    mSelection = {i + 1};
}

void Screen_EditorObjectEditor::_selectionUpdated()
{
    const size_t count = mPoints != nullptr ? mPoints->size() : 0;
    bool insert = false;
    bool remove = false;
    if (mSelection.size() == 1)
    {
        insert = true;
        remove = count > 1;
    }
    else if (mSelection.size() > 1)
    {
        insert = false;
        remove = mSelection.size() < count;
    }
    if (mCurve)
    {
        const int only = mSelection.size() == 1 ? *mSelection.begin() : -2;
        insert = only == 0 || (count > 0 && only == static_cast<int>(count) - 1);
    }
    _enable(W_InsertPoint, insert);
    _enable(W_DeletePoints, remove);
}

void Screen_EditorObjectEditor::_deletePoints()
{
    if (mPoints == nullptr || mSelection.empty() || mSelection.size() >= mPoints->size())
        return;
    std::vector<Vector2> kept;
    for (size_t index = 0; index < mPoints->size(); ++index)
        if (mSelection.count(static_cast<int>(index)) == 0)
            kept.push_back((*mPoints)[index]);
    *mPoints = std::move(kept);
    _pointsChanged();
    mSelection.clear();
    _selectionUpdated();
    _enable(W_DeletePoints, false);
    _enable(W_InsertPoint, false);
}

void Screen_EditorObjectEditor::_selectAll()
{
    if (mPoints == nullptr)
        return;
    if (mSelection.size() >= mPoints->size())
        mSelection.clear();
    else
        for (size_t index = 0; index < mPoints->size(); ++index)
            mSelection.insert(static_cast<int>(index));
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_setButtonImage(int widgetId, const char* texture)
{
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(widgetId));
    if (button == nullptr)
        return;
    button->setTexture(Orvel::TextureManager::getManager()->getTexture(texture, Orvel::SharedPtr<Orvel::Callback>(),
                                                                       Orvel::PP_TRY_PLATFORM_VARIANTS, false));
    button->_applyTile();
}

void Screen_EditorObjectEditor::_toggleSnap()
{
    mSnap = !mSnap;
    _setButtonImage(W_Snap, mSnap ? "/Dadez/Textures/editor_snap_on.webp" : "/Dadez/Textures/editor_snap_off.webp");
}

void Screen_EditorObjectEditor::_toggleRotationLock()
{
    mRotationLock = !mRotationLock;
    _setButtonImage(W_RotationLock, mRotationLock ? "/Dadez/Textures/editor_rotationlock_on.webp"
                                                  : "/Dadez/Textures/editor_rotationlock_off.webp");
}

// ---- the definition writer ----

std::string Screen_EditorObjectEditor::savePath() const
{
    return Orvel::StringHelper::appendPath(GameSettings::UserStoreBasePath, mObjectFile);
}

bool Screen_EditorObjectEditor::save(const std::string& path)
{
    if (mObject == nullptr || mObjectFile.empty())
        return false;
    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "InteractiveObject");
    xmlDocSetRootElement(document, root);
    xmlNodePtr shapes = xmlNewChild(root, nullptr, BAD_CAST "Shapes", nullptr);
    for (const InteractiveObject::Polygon& polygon : mObject->mShapes)
    {
        xmlNodePtr shape = xmlNewChild(shapes, nullptr, BAD_CAST "Shape", nullptr);
        for (const Vector2& point : polygon)
        {
            xmlNodePtr element = xmlNewChild(shape, nullptr, BAD_CAST "Point", nullptr);
            const std::string position = pointText(point);
            xmlNewProp(element, BAD_CAST "pos", BAD_CAST position.c_str());
        }
    }
    if (!mSpriteRecords.empty())
    {
        xmlNodePtr sprites = xmlNewChild(root, nullptr, BAD_CAST "Sprites", nullptr);
        for (const SpriteRecord& record : mSpriteRecords)
        {
            xmlNodePtr sprite = xmlNewChild(sprites, nullptr, BAD_CAST "Sprite", nullptr);
            for (const auto& [name, value] : record)
                xmlNewProp(sprite, BAD_CAST name.c_str(), BAD_CAST value.c_str());
        }
    }
    Orvel::XML::newPropertyList(root, mObject->getProperties(), "DefaultProperties");
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // Laid out in memory, then put in place as a whole: a failed or interrupted save leaves the
    // previous definition as it was.
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpFormatMemory(document, &text, &length, 1);
    xmlFreeDoc(document);
    std::string why = "cannot lay the document out";
    const bool written = text != nullptr && length >= 0
        && Orvel::FileHelper::writeFileAtomically(
            path, std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)), &why);
    xmlFree(text);
    if (!written)
    {
        // Nothing to copy: the installed definition stays what the game reads.
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "ObjectEditor: %s could not be written: %s\n",
                              path.c_str(), why.c_str());
        return false;
    }
    Orvel::PropertyList copy;
    copy.setValueForKey("src", path);
    copy.setValueForKey("dest", Orvel::StringHelper::appendPath("Content/", mObjectFile));
    sendPlatformMessage(MID_RequestCopyFile, copy);
    return true;
}

// ---- leaving ----

void Screen_EditorObjectEditor::backKeyPressed()
{
    _leave();
}

void Screen_EditorObjectEditor::_leave()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    if (mPathMode && mObject != nullptr)
    {
        // The object's origin moves to the path's centre while the path keeps its place in the world;
        // an empty path has no centre and changes nothing.
        if (mRecalculateCenter && !mPathPoints.empty())
        {
            Vector2 centre(0.0f, 0.0f);
            for (const Vector2& point : mPathPoints)
                centre += point;
            centre = centre * (1.0f / static_cast<float>(mPathPoints.size()));
            for (Vector2& point : mPathPoints)
                point -= centre;
            mObject->applyPositionOffset2D(mObject->transformPoint(centre) - mObject->getWorldPosition2D());
        }
        if (mPositionOnlyPath)
            mObject->setLocalAngleZ(mSavedAngle);
        if (auto* editor = dynamic_cast<Screen_Editor*>(Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR)))
            editor->overridePointListForObject(mObject, mPathPoints);
    }
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

// ---- drawing ----

void Screen_EditorObjectEditor::draw(int layer)
{
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
        _drawWorld();
    else if (layer == 1)
    {
        applyScreenProjection();
        Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

void Screen_EditorObjectEditor::_drawWorld()
{
    const Vector2 c = mCameraPos;
    const Vector2 s = mCameraSize;
    const float t = 0.005f * s.x;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(c.x - s.x / 2.0f, c.x + s.x / 2.0f, c.y - s.y / 2.0f, c.y + s.y / 2.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.drawQuadColored(c, 0.0f, s, mBackdropColour);
    if (mObject != nullptr)
    {
        if (mDrawObject)
            for (int drawLayer = InteractiveObject::DL_Default; drawLayer <= InteractiveObject::DL_Front; ++drawLayer)
            {
                mObject->drawBackground(&mSpriteBatch, static_cast<InteractiveObject::DrawLayer>(drawLayer), false, 0.2f);
                mObject->draw(&mSpriteBatch, static_cast<InteractiveObject::DrawLayer>(drawLayer), false, 0.2f);
            }
        if (mGhostsAtPoints && !mObject->mShapes.empty() && mPoints != nullptr)
            for (const Vector2& point : *mPoints)
                mObject->debugDrawShape(0, &mSpriteBatch, Orvel::Color::Yellow, 0.2f,
                                        worldOf(point) - mObject->getWorldPosition2D());
        if (mGestureMode != GM_None && mPoints != nullptr)
            for (int index : mSelection)
                if (static_cast<size_t>(index) < mPoints->size())
                {
                    const Vector2 at = worldOf((*mPoints)[static_cast<size_t>(index)]);
                    mSpriteBatch.drawQuadColored(at, 0.0f, Vector2(2.0f * s.x, t), Orvel::Color::Grey);
                    mSpriteBatch.drawQuadColored(at, 0.0f, Vector2(t, 2.0f * s.y), Orvel::Color::Grey);
                }
        if (!mPathMode)
            for (size_t shape = 0; shape < mObject->mShapes.size(); ++shape)
                if (static_cast<int>(shape) != mSelectedShape)
                    mObject->debugDrawShape(static_cast<int>(shape), &mSpriteBatch, Orvel::Color::Grey, 0.1f,
                                            Vector2(0.0f, 0.0f));
    }
    if (mPoints == nullptr || mPoints->empty())
        return;
    if (!mPathMode)
        _debugDrawShape(*mPoints, Orvel::Color::Red, t, true);
    else if (mCurve)
        _debugDrawCurve(*mPoints, Orvel::Color::Red, t);
    else
        _debugDrawShape(*mPoints, Orvel::Color::Red, t, false);
    for (size_t index = 0; index < mPoints->size(); ++index)
    {
        const bool selected = mSelection.count(static_cast<int>(index)) != 0;
        mSpriteBatch.drawCircleColored(worldOf((*mPoints)[index]), selected ? 3.0f * t : 2.0f * t,
                                       selected ? Orvel::Color::Red : Orvel::Color::Grey);
    }
}

void Screen_EditorObjectEditor::_debugDrawShape(const std::vector<Vector2>& points, const Orvel::Color& colour,
                                                float width, bool closed)
{
    for (size_t index = 0; index + 1 < points.size(); ++index)
        mSpriteBatch.drawLineColored(1000, worldOf(points[index]), worldOf(points[index + 1]), width, colour);
    if (closed && points.size() > 1)
        mSpriteBatch.drawLineColored(1000, worldOf(points.back()), worldOf(points.front()), width, colour);
}

void Screen_EditorObjectEditor::_debugDrawCurve(const std::vector<Vector2>& points, const Orvel::Color& colour,
                                                float width)
{
    for (size_t start = 0; start + 3 < points.size(); start += 3)
    {
        const Vector2 p0 = worldOf(points[start]);
        const Vector2 p1 = worldOf(points[start + 1]);
        const Vector2 p2 = worldOf(points[start + 2]);
        const Vector2 p3 = worldOf(points[start + 3]);
        auto at = [&](float u) {
            const float v = 1.0f - u;
            return p0 * (v * v * v) + p1 * (3.0f * u * v * v) + p2 * (3.0f * u * u * v) + p3 * (u * u * u);
        };
        Vector2 previous = p0;
        for (int k = 1; k <= 9; ++k)
        {
            const Vector2 next = at(static_cast<float>(k) / 9.0f);
            mSpriteBatch.drawLineColored(1000, previous, next, width, colour);
            previous = next;
        }
        mSpriteBatch.drawLineColored(1000, p0, p1, 0.8f * width, Orvel::Color::Grey);
        mSpriteBatch.drawLineColored(1000, p2, p3, 0.8f * width, Orvel::Color::Grey);
    }
}

} // namespace Dadez
