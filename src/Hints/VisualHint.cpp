/*
 * Loads a hint file's steps, makes screen labels for them and draws the finger strokes with OpenGL
 * ES in world coordinates. Loading is asynchronous: an existence check leads to a read, the parsed
 * steps land in mSteps, and a stored callback tells the caller to go on. Labels can be made only
 * after that, and stepping and drawing have no effect until they exist. The current step index
 * then decides the colour, opacity and depth of labels and strokes, while the update pass places
 * the labels through the same camera that the stroke projection uses.
 */
#include "Hints/VisualHint.h"

#include "IO/FileHelper.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "SceneGraph/PCSNode.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

const Orvel::Color VisualHint::kCurrentColor(249, 236, 35, 255);
const Orvel::Color VisualHint::kFadedColor(211, 205, 178, 255);
// In world units, added to the stroke vertices, so this shadow grows and shrinks with the camera
// zoom. The labels use kShadowLabelOffset instead, which is added after the conversion to screen
// coordinates.
const Orvel::Vector2 VisualHint::kShadowOffset(0.3f, -0.3f);

namespace
{
constexpr const char* kTag = "KQJ";
constexpr int kStrokeLayer = 4;

// Two touches at the same spot give a vector of no length. Returning it unchanged avoids a
// division by zero, and callers then work with a direction of about (0, 0).
Orvel::Vector2 unitOrSame(Orvel::Vector2 v)
{
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

Orvel::SharedPtr<Orvel::Texture> loadTexture(const char* path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}
} // namespace

VisualHint::VisualHint() = default;

// Labels that still exist are taken out of their widget manager here, so that manager has to
// outlive this object unless destroyHintLabels ran earlier.
VisualHint::~VisualHint()
{
    _destroyWidgets();
}

// ---- Set-up -----------------------------------------------------------------------------------

void VisualHint::initHints(Orvel::Camera* camera, Orvel::Vector2* referenceSize, const std::string& levelPath,
                           bool recording)
{
    // The camera is kept as a bare pointer and must stay alive while the hint is used. The
    // reference size is copied, so later changes to the caller's vector are not seen.
    mCamera = camera;
    mCameraPosition = nullptr;
    mCameraSize = nullptr;
    mReferenceSize = referenceSize ? *referenceSize : Orvel::Vector2(0.0f, 0.0f);
    _initHintsCommon(levelPath, recording);
}

void VisualHint::initHints(Orvel::Vector2* cameraPosition, Orvel::Vector2* cameraSize, Orvel::Vector2* referenceSize,
                           const std::string& levelPath, bool recording)
{
    // The camera accessors test mCamera first, so it has to be null for the two pointers to take
    // effect. They are kept, not copied, and setCameraPosition and setCameraSize write through
    // them.
    mCamera = nullptr;
    mCameraPosition = cameraPosition;
    mCameraSize = cameraSize;
    mReferenceSize = referenceSize ? *referenceSize : Orvel::Vector2(0.0f, 0.0f);
    _initHintsCommon(levelPath, recording);
}

// Sets only the paths and the recording flag. Steps, labels and the file flags of an earlier level
// stay, and a leftover mFileExists would skip the lookup for the new path. When changing level,
// call reset first and initHints second, because reset also turns recording off.
void VisualHint::_initHintsCommon(const std::string& levelPath, bool recording)
{
    mLevelPath = levelPath;
    mRecording = recording;
    mHintFilePath = HintFile::hintFilePathFor(levelPath);
}

// Returns to the state before loading but keeps the camera, the paths, the stored callback and the
// shadow setting. Edit mode ends too, which releases the editor texture.
void VisualHint::reset()
{
    mRecording = false;
    mPendingRequests = 0;
    mFileExists = false;
    mHintsLoaded = false;
    mSteps = HintSteps();
    mStepVisible.clear();
    mCurrentStep = -1;
    mGlobalAlpha = 1.0f;
    mGameplayFade = false;
    _destroyWidgets();
    mStrokeTexture = Orvel::SharedPtr<Orvel::Texture>();
    mOpenStrokes.clear();
    mRecordedSteps.clear();
    setEditMode(false);
}

// The mode is handed to HintFile::read when a file arrives and decides whether strokes are
// smoothed while drawn, so choose it before loading. Setting the mode it already has changes
// nothing and keeps the selection.
void VisualHint::setEditMode(bool on)
{
    if (on == mEditMode)
        return;
    mEditMode = on;
    editorDeselectAll();
    mEditorTexture = Orvel::SharedPtr<Orvel::Texture>();
    if (on)
        mEditorTexture = loadTexture(kEditorTexture);
}

// ---- Finding and reading the file -------------------------------------------------------------

void VisualHint::checkHintFileExists(bool load, const Orvel::SharedPtr<Orvel::Callback>& done)
{
    // Replaces the callback of an earlier call, so just the latest one is run. When the file is
    // found and load is false, the callback is not run; the result is then read from
    // hintFileExists.
    mDone = done;
    if (!mFileExists)
    {
        Orvel::PropertyList request;
        // The load choice travels with the request and comes back as userData, because
        // _onFileExists gets nothing else that tells it whether to go on to the read.
        request.setValueForKey("load", Orvel::Property(load ? 1 : 0));
        mPendingRequests += 1;
        Orvel::FileManager::getInstancePtr()->fileExists(
            mHintFilePath, Orvel::CreateMemberCallbackPtr(*this, &VisualHint::_onFileExists), request);
        return;
    }
    if (!load)
        return;
    // Steps that are already in memory are not read again. In that case the callback runs inside
    // this call, before it returns to the caller.
    if (mHintsLoaded)
        _finishLoading();
    else
        _startRead();
}

// Second stage of loading. An absent answer counts as "file not found, no load wanted". If the
// file is missing the callback still runs, and the caller tells the cases apart through
// hintFileExists and hintsLoaded.
void VisualHint::_onFileExists(void* parameters)
{
    mPendingRequests -= 1;
    const auto* answer = static_cast<Orvel::FileExistsCallbackParameters*>(parameters);
    mFileExists = answer != nullptr && answer->exists;
    const bool load = answer != nullptr && answer->userData != nullptr && answer->userData->keyExists("load")
        && (*answer->userData)["load"].asInt() != 0;
    if (load)
    {
        mHintsLoaded = false;
        if (mFileExists)
        {
            _startRead();
            return;
        }
    }
    else if (mFileExists)
        return;
    _finishLoading();
}

void VisualHint::_startRead()
{
    mHintsLoaded = false;
    mPendingRequests += 1;
    Orvel::FileManager::getInstancePtr()->readFile(mHintFilePath,
                                                   Orvel::CreateMemberCallbackPtr(*this, &VisualHint::_onFileRead),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
}

// Last stage of loading. The callback runs on success and on failure alike; mHintsLoaded becomes
// true only when the read succeeded and mSteps holds at least one step.
void VisualHint::_onFileRead(void* parameters)
{
    mPendingRequests -= 1;
    auto* answer = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
    if (answer != nullptr && answer->result == Orvel::ResultCode_Success && answer->buffer != nullptr)
    {
        // Remembered so that the log gives just the growth: 0 steps before and 5 after logs 5.
        const size_t before = mSteps.steps.size();
        HintFile::read(answer->buffer, answer->length, mEditMode, mSteps);
        // Keeps one flag per step. Entries added here start hidden until _setCurrentHintStroke
        // picks a step.
        mStepVisible.resize(mSteps.steps.size(), false);
        if (!mSteps.steps.empty())
        {
            mHintsLoaded = true;
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[Screen_Game] Hints Read Successful.. (%d steps)\n",
                                  static_cast<int>(mSteps.steps.size() - before));
        }
    }
    else
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "hint file %s could not be read\n", mHintFilePath.c_str());
    // The buffer belongs to this method once the answer arrives, whatever the result code says.
    // Clearing the pointer keeps the answer from holding a freed address. This comes before
    // _finishLoading, since the callback may start other work on this hint.
    if (answer != nullptr)
    {
        delete[] answer->buffer;
        answer->buffer = nullptr;
    }
    _finishLoading();
}

void VisualHint::_finishLoading()
{
    // The callback may reset or re-init this hint: hold it while it runs.
    const Orvel::SharedPtr<Orvel::Callback> done = mDone;
    if (done)
        done->invoke(nullptr);
}

// ---- Saving -----------------------------------------------------------------------------------

bool VisualHint::saveRawHintFingerData()
{
    return _saveHintFile(mRecordedSteps);
}

bool VisualHint::saveEditorData()
{
    return _saveHintFile(mSteps.steps);
}

// Writes the steps to the user folder, then asks the platform to copy that file to the content
// folder. True means the user file was written and the copy requested; the outcome of the copy is
// not known here.
bool VisualHint::_saveHintFile(const std::vector<HintStep>& steps)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "[Screen_WaterTest] Saving finger data for level:(%s)\n",
                          mLevelPath.c_str());
    // Leaving before any path is touched means an empty list cannot replace an existing file with
    // nothing.
    if (steps.empty())
        return false;
    // Both paths are needed up front, so nothing is written when the copy would have no
    // destination.
    const std::optional<std::string> path = HintFile::userSavePath(GameSettings::UserStoreBasePath, mLevelPath);
    const std::optional<std::string> copy = HintFile::contentCopyPath(GameSettings::currentDropboxFolder, mLevelPath);
    if (!path || !copy)
        return false;
    std::error_code error;
    // The error code overload keeps a failure from throwing. Its result is not examined, because a
    // missing folder shows up as a failed write below.
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), error);
    const std::string text = HintFile::write(steps);
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically(*path, text, &why))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "hint file %s could not be written: %s\n", path->c_str(),
                              why.c_str());
        return false;
    }
    Orvel::PropertyList request;
    request.setValueForKey("src", Orvel::Property(*path));
    request.setValueForKey("dest", Orvel::Property(*copy));
    sendPlatformMessage(MID_RequestCopyFile, request);
    return true;
}

// ---- Labels -----------------------------------------------------------------------------------

void VisualHint::createHintLabels(Orvel::WidgetManager* target, Orvel::WidgetManager* templates, int templateId,
                                  int firstNewId)
{
    // Labels are built once per load. A later call skips this block and just applies the current
    // step again; destroyHintLabels has to run before they can be rebuilt.
    if (mHintsLoaded && !mLabelsCreated && target != nullptr && templates != nullptr)
    {
        mLabelManager = target;
        // Gives null when the id belongs to a widget that is not a label, so a wrong template id
        // does not lead to a bad cast.
        auto templateLabel = [&](int id) { return dynamic_cast<Orvel::Widget_Label*>(templates->getWidget(id)); };
        int id = firstNewId;
        mStepWidgets.assign(mSteps.steps.size(), StepWidgets());
        for (size_t i = 0; i < mSteps.steps.size(); ++i)
        {
            for (const StrokeInfo& stroke : mSteps.steps[i])
            {
                StepWidgets& widgets = mStepWidgets[i];
                Orvel::Widget_Label* number = ScreenSettings::copyAndFormatLabel(
                    templateLabel(templateId), id, Orvel::Vector2(0.0f, 0.0f), std::string(), std::string());
                // Icon templates follow the number template in order of stroke type. With
                // templateId 100, type 0 takes 101 and type 2 takes 103, while a negative type
                // falls back to 100 itself.
                const int iconTemplate = stroke.type < 0 ? templateId : templateId + 1 + stroke.type;
                Orvel::Widget_Label* icon = ScreenSettings::copyAndFormatLabel(
                    templateLabel(iconTemplate), id + 1, Orvel::Vector2(0.0f, 0.0f), std::string(), std::string());
                if (number != nullptr)
                {
                    // Strokes of one step share its number, counted from 1 for the player.
                    number->setText(std::to_string(i + 1));
                    number->setVisible(true);
                    target->addWidget(number, 10);
                }
                if (icon != nullptr)
                {
                    icon->setVisible(true);
                    target->addWidget(icon, 10);
                }
                // Null labels are stored as well, so position s in these lists always belongs to
                // stroke s of the step. The loops that use them therefore test for null.
                widgets.numbers.push_back(number);
                widgets.icons.push_back(icon);
                // The unscaled size is kept because _updateHintLabels multiplies by the zoom on
                // each pass. Scaling the label's present size instead would compound from one
                // update to the next.
                widgets.numberBaseSizes.push_back(number ? number->getBaseSize() : Orvel::Vector2(0.0f, 0.0f));
                // Each stroke uses up two ids even if a copy failed. From firstNewId 500, the
                // first stroke gets 500 and 501, the second 502 and 503.
                id += 2;
            }
        }
        // Must be set before the calls below, since _updateHintLabels and _setCurrentHintStroke
        // return at once while it is false.
        mLabelsCreated = true;
        _updateHintLabels();
        mStrokeTexture = loadTexture(kStrokeTexture);
    }
    _setCurrentHintStroke(mCurrentStep);
}

// Each label leaves the manager before its node is deleted, so the manager is not left with a
// pointer to a dead widget. A second call finds empty lists and does nothing more. The steps and
// the current step index stay.
void VisualHint::_destroyWidgets()
{
    for (StepWidgets& widgets : mStepWidgets)
        for (auto* list : {&widgets.numbers, &widgets.icons})
            for (Orvel::Widget_Label* label : *list)
            {
                if (label == nullptr)
                    continue;
                if (mLabelManager != nullptr)
                    mLabelManager->removeWidget(label);
                Orvel::PCSNode::deleteNodeAndChildrenFromTree(label);
            }
    mStepWidgets.clear();
    mLabelsCreated = false;
    mLabelManager = nullptr;
}

// Out-of-range indices give null, and so does a stroke whose label could not be copied, so callers
// have to test the result.
Orvel::Widget_Label* VisualHint::getNumberLabel(int step, int stroke) const
{
    if (step < 0 || step >= static_cast<int>(mStepWidgets.size()) || stroke < 0
        || stroke >= static_cast<int>(mStepWidgets[step].numbers.size()))
        return nullptr;
    return mStepWidgets[step].numbers[stroke];
}

Orvel::Widget_Label* VisualHint::getIconLabel(int step, int stroke) const
{
    if (step < 0 || step >= static_cast<int>(mStepWidgets.size()) || stroke < 0
        || stroke >= static_cast<int>(mStepWidgets[step].icons.size()))
        return nullptr;
    return mStepWidgets[step].icons[stroke];
}

// Places the labels from the world positions on every call, so they follow camera moves and edits
// to the strokes. It does not touch colour or visibility, which _setCurrentHintStroke handles.
void VisualHint::_updateHintLabels()
{
    if (!mLabelsCreated)
        return;
    const float height = cameraSize().y;
    // Labels grow as the camera shows less of the level: a reference height of 200 and a camera
    // height of 100 give a zoom of 2. If either height is not positive the scale stays 1.
    const float zoom = height > 0.0f && mReferenceSize.y > 0.0f ? mReferenceSize.y / height : 1.0f;
    const Orvel::Vector2 shadow
        = mShadowHints ? Orvel::Vector2(kShadowLabelOffset, kShadowLabelOffset) : Orvel::Vector2(0.0f, 0.0f);
    // Both sizes are checked because the steps can be changed from outside after the labels were
    // made.
    for (size_t i = 0; i < mStepWidgets.size() && i < mSteps.steps.size(); ++i)
    {
        const StepWidgets& widgets = mStepWidgets[i];
        for (size_t s = 0; s < mSteps.steps[i].size() && s < widgets.numbers.size(); ++s)
        {
            const StrokeInfo& stroke = mSteps.steps[i][s];
            if (Orvel::Widget_Label* number = widgets.numbers[s])
            {
                number->setLocalPosition2D(worldToScreen(stroke.labelPos) + shadow);
                number->mTextScale = zoom;
                number->setBaseSize(widgets.numberBaseSizes[s] * zoom);
                number->_setTextTopLeft();
            }
            Orvel::Widget_Label* icon = widgets.icons[s];
            // An icon sits on the last touch. A stroke without touches has no such place, so its
            // icon stays where it was.
            if (icon == nullptr || stroke.touches.empty())
                continue;
            const FingerStamp& last = stroke.touches.back();
            icon->setLocalPosition2D(worldToScreen(last.cur) + shadow);
            icon->setLocalScale2D(Orvel::Vector2(zoom, zoom));
            if (stroke.type == HintFile::kArrow)
            {
                const Orvel::Vector2 d = unitOrSame(last.cur - last.prev);
                // Converts radians to degrees and flips the sign, because world y points up and
                // screen y points down. A last movement of (1, 1) gives -45.
                icon->setRotation(-std::atan2(d.y, d.x) * 57.295776f);
            }
        }
    }
}

// ---- Steps ------------------------------------------------------------------------------------

float VisualHint::_brightness(int step) const
{
    if (step == mCurrentStep)
        return mGameplayFade ? 0.6f : 1.0f;
    if (step < mCurrentStep)
        return mGameplayFade ? 0.4f : 0.5f;
    // Steps after the current one get 0 and so stay invisible until they are reached. With no
    // current step (-1), every step falls in this case.
    return 0.0f;
}

Orvel::Color VisualHint::_strokeColor(int step, bool shadow) const
{
    if (shadow)
        return Orvel::Color::Black;
    return step == mCurrentStep ? kCurrentColor : kFadedColor;
}

// Central place for a change of step: it limits the index and restyles the labels of all steps.
// With 4 steps, 9 becomes 3; a negative index becomes -1, which hides everything. Without steps
// the result is also -1. Before the labels exist the current step stays as it is.
void VisualHint::_setCurrentHintStroke(int step)
{
    const int chosen = step < 0 ? -1 : std::min(step, mSteps.stepCount - 1);
    if (!mLabelsCreated)
        return;
    mCurrentStep = chosen;
    for (size_t j = 0; j < mStepVisible.size(); ++j)
    {
        // Every step gets the same flag. Later steps are kept out of sight by their brightness of
        // 0, not by this value.
        mStepVisible[j] = chosen >= 0;
        if (j >= mStepWidgets.size())
            continue;
        const int index = static_cast<int>(j);
        // setGlobalAlpha only stores its value, so the labels take it up the next time this runs,
        // whereas the strokes read it on each draw.
        const float opacity = _brightness(index) * mGlobalAlpha;
        const Orvel::Color colour = _strokeColor(index, mShadowHints);
        StepWidgets& widgets = mStepWidgets[j];
        for (Orvel::Widget_Label* number : widgets.numbers)
        {
            if (number == nullptr)
                continue;
            number->setVisible(chosen >= 0);
            // The number stands alone over the level: its box stays see-through, its digits take
            // the step's colour.
            number->mBackgroundColor = Orvel::Color(colour.r, colour.g, colour.b, 0);
            number->mTextColor = colour;
            number->mTransparency = opacity;
            number->setLayer(index);
        }
        for (Orvel::Widget_Label* icon : widgets.icons)
        {
            if (icon == nullptr)
                continue;
            icon->setVisible(chosen >= 0);
            // Unlike the numbers, an icon carries the step's colour in its background colour.
            icon->mBackgroundColor = colour;
            icon->mTransparency = opacity;
            icon->setLayer(index);
        }
    }
}

// With wrap, the state after the last step is "nothing shown": for 3 steps the sequence is 0, 1,
// 2, -1, 0. Without wrap it stays on 2.
void VisualHint::setNextStep(bool wrap)
{
    if (mCurrentStep + 1 < mSteps.stepCount)
        _setCurrentHintStroke(mCurrentStep + 1);
    else
        _setCurrentHintStroke(wrap ? -1 : mSteps.stepCount - 1);
}

// Goes back from step 0 to -1 even without wrap. The flag matters only at -1, where it jumps to
// the last step.
void VisualHint::setPrevStep(bool wrap)
{
    if (mCurrentStep >= 0)
        _setCurrentHintStroke(mCurrentStep - 1);
    else
        _setCurrentHintStroke(wrap ? mSteps.stepCount - 1 : -1);
}

void VisualHint::enableGameplayFade(bool on)
{
    mGameplayFade = on;
    _setCurrentHintStroke(mCurrentStep);
}

void VisualHint::setShadowHints(bool on)
{
    mShadowHints = on;
    // Both calls are needed: this one applies the label offset, the next one the black shadow
    // colour.
    _updateHintLabels();
    _setCurrentHintStroke(mCurrentStep);
}

bool VisualHint::isStepVisible(int step) const
{
    return step >= 0 && step < static_cast<int>(mStepVisible.size()) && mStepVisible[static_cast<size_t>(step)];
}

// Lists the current step first and then its neighbours by growing distance, the earlier one before
// the later. For step 2 of 5 this gives 2, 1, 3, 0, 4. It is empty when no step is chosen.
std::vector<int> VisualHint::getRenderOrder() const
{
    std::vector<int> order;
    if (mCurrentStep < 0)
        return order;
    order.push_back(mCurrentStep);
    const int count = static_cast<int>(mSteps.steps.size());
    for (int distance = 1; mCurrentStep - distance >= 0 || mCurrentStep + distance < count; ++distance)
    {
        if (mCurrentStep - distance >= 0)
            order.push_back(mCurrentStep - distance);
        if (mCurrentStep + distance < count)
            order.push_back(mCurrentStep + distance);
    }
    return order;
}

// The current step lies at 0 and each step of distance moves 0.02 further back. A shadow takes the
// gap halfway to the next distance: with step 2 current, step 0 lies at -0.04 and its shadow at
// -0.05.
float VisualHint::getHintZDepth(int step, bool shadow) const
{
    return -0.02f * static_cast<float>(std::abs(mCurrentStep - step)) - (shadow ? 0.01f : 0.0f);
}

// ---- Camera -----------------------------------------------------------------------------------

Orvel::Vector2 VisualHint::cameraPosition() const
{
    if (mCamera != nullptr)
        return mCamera->getPosition();
    return mCameraPosition ? *mCameraPosition : Orvel::Vector2(0.0f, 0.0f);
}

Orvel::Vector2 VisualHint::cameraSize() const
{
    if (mCamera != nullptr)
        return mCamera->getSize();
    // The fallback is 1 by 1, not 0, so that the conversions below have a size to divide by.
    return mCameraSize ? *mCameraSize : Orvel::Vector2(1.0f, 1.0f);
}

void VisualHint::setCameraPosition(const Orvel::Vector2& position)
{
    if (mCamera != nullptr)
        mCamera->setPosition(position);
    else if (mCameraPosition != nullptr)
        *mCameraPosition = position;
}

void VisualHint::setCameraSize(const Orvel::Vector2& size)
{
    if (mCamera != nullptr)
        mCamera->setSize(size);
    else if (mCameraSize != nullptr)
        *mCameraSize = size;
}

// The camera position is the centre of the view, and y is flipped. With the camera at (0, 0), size
// 100 by 50 and a 1000 by 500 screen, world (25, 0) lands at (750, 250). A camera without width or
// height gives (0, 0).
Orvel::Vector2 VisualHint::worldToScreen(const Orvel::Vector2& p) const
{
    const Orvel::Vector2 c = cameraPosition();
    const Orvel::Vector2 s = cameraSize();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    if (s.x == 0.0f || s.y == 0.0f)
        return Orvel::Vector2(0.0f, 0.0f);
    return Orvel::Vector2((p.x + s.x / 2.0f - c.x) / s.x * screen.x, (s.y / 2.0f + c.y - p.y) / s.y * screen.y);
}

// Inverse of worldToScreen: with the numbers given there, (750, 250) leads back to (25, 0). While
// the screen has no size, the camera centre is returned.
Orvel::Vector2 VisualHint::screenToWorld(const Orvel::Vector2& p) const
{
    const Orvel::Vector2 c = cameraPosition();
    const Orvel::Vector2 s = cameraSize();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    if (screen.x == 0.0f || screen.y == 0.0f)
        return c;
    return Orvel::Vector2(p.x / screen.x * s.x - s.x / 2.0f + c.x, s.y / 2.0f + c.y - p.y / screen.y * s.y);
}

// ---- Drawing ----------------------------------------------------------------------------------

void VisualHint::render(int layer, Orvel::SpriteBatch& batch)
{
    if (!mLabelsCreated || mCurrentStep < 0)
        return;
    if (layer == 1)
    {
        // The caller's depth settings are read first so that they can be put back once the strokes
        // are drawn.
        const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
        GLint depthFunc = GL_LESS;
        GLboolean depthMask = GL_TRUE;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        const Orvel::Vector2 c = cameraPosition();
        const Orvel::Vector2 s = cameraSize();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Maps the camera's world rectangle onto the viewport, so strokes are drawn in world
        // units. The range of -5 to 5 leaves room for the small negative depths from
        // getHintZDepth.
        glOrthof(c.x - s.x / 2.0f, c.x + s.x / 2.0f, c.y - s.y / 2.0f, c.y + s.y / 2.0f, -5.0f, 5.0f);
        glEnable(GL_DEPTH_TEST);
        // With GL_LESS a pixel at an equal depth is rejected, so overlapping quads of one stroke
        // do not blend twice at their joints. This relies on depth writes being on.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        _renderStrokes(batch);
        if (!depthTest)
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(static_cast<GLenum>(depthFunc));
        glDepthMask(depthMask);
        // Drawn after the depth state is restored, so the selection overlay is not tested with the
        // settings used for the strokes.
        if (mEditMode)
            _editorRender(1, batch);
    }
    else if (layer == 0 && mEditMode)
        _editorRender(0, batch);
}

void VisualHint::_renderStrokes(Orvel::SpriteBatch& batch)
{
    const std::vector<int> order = getRenderOrder();
    // Walks the order backwards, farthest step first, so that nearer steps are blended over those
    // already drawn.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const int step = *it;
        if (!isStepVisible(step))
            continue;
        const float z = getHintZDepth(step, false);
        for (const StrokeInfo& stroke : mSteps.steps[static_cast<size_t>(step)])
        {
            // Only arrows have a drawn line; strokes of other types are shown by their icon alone.
            if (stroke.type != HintFile::kArrow)
                continue;
            _drawStroke(batch, stroke, step, z, false);
            // The shadow comes second and lies deeper, so the depth test drops it wherever the
            // stroke already covers the pixel and leaves just the offset edge.
            _drawStroke(batch, stroke, step, z - 0.01f, true);
        }
    }
}

void VisualHint::_drawStroke(Orvel::SpriteBatch& batch, const StrokeInfo& stroke, int step, float z, bool shadow)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, z);
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    const Orvel::Color base = _strokeColor(step, shadow);
    const float k = _brightness(step);
    // Brightness darkens the colour and also lowers the alpha. At 0.5 a red of 211 becomes 105
    // and, with full global alpha, the alpha becomes 127.
    const Orvel::Color colour(static_cast<int>(static_cast<float>(base.r) * k),
                              static_cast<int>(static_cast<float>(base.g) * k),
                              static_cast<int>(static_cast<float>(base.b) * k),
                              static_cast<int>(255.0f * k * std::clamp(mGlobalAlpha, 0.0f, 1.0f)));
    // In edit mode the curve is smoothed into a temporary copy on each draw, so the editor goes on
    // working with the stored touches.
    const std::vector<FingerStamp> smoothed
        = mEditMode ? HintFile::smoothCurve(stroke.touches) : std::vector<FingerStamp>();
    const std::vector<FingerStamp>& touches = mEditMode ? smoothed : stroke.touches;
    const Orvel::Vector2 offset = shadow ? kShadowOffset : Orvel::Vector2(0.0f, 0.0f);
    const Orvel::Vector2 uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    const Orvel::Color colours[4] = {colour, colour, colour, colour};
    Orvel::Vector2 previousSide(0.0f, 0.0f);
    for (size_t i = 0; i < touches.size(); ++i)
    {
        const Orvel::Vector2 p = touches[i].prev;
        const Orvel::Vector2 c = touches[i].cur;
        const Orvel::Vector2 d = unitOrSame(c - p);
        // The normal of the movement, scaled to half the stroke width: direction (1, 0) gives (0,
        // 0.45).
        const Orvel::Vector2 n = Orvel::Vector2(-d.y, d.x) * kHalfWidth;
        Orvel::Vector2 startSide = n;
        Orvel::Vector2 endSide = n;
        if (i > 0)
        {
            // A quad starts with the side vector the last one ended with, so their edges meet. Its
            // end side is the average direction of the old side and the new normal: (0, 0.45)
            // followed by (-0.45, 0) gives about (-0.32, 0.32).
            startSide = previousSide;
            endSide = unitOrSame(previousSide + n) * kHalfWidth;
        }
        previousSide = endSide;
        // Softens corners by pulling each joint halfway towards the midpoint of its neighbours.
        // For points (0, 0), (2, 0), (2, 2) the joint moves from (2, 0) to (1.5, 0.5). The next
        // quad computes the same point for its start, provided its prev equals this cur.
        const Orvel::Vector2 r = i > 0 ? (touches[i - 1].prev + c) * 0.5f : p;
        const Orvel::Vector2 r2 = i + 1 < touches.size() ? (p + touches[i + 1].cur) * 0.5f : c;
        const Orvel::Vector2 start = p + (r - p) * 0.5f;
        const Orvel::Vector2 end = c + (r2 - c) * 0.5f;
        // The last quad narrows to a fifth of the width, which gives the stroke a tapered tip.
        const float e = i + 1 == touches.size() ? 0.2f : 1.0f;
        // Start pair first, then end pair, matching the order of uvs: u runs across the stroke and
        // v along it.
        const Orvel::Vector2 quad[4] = {start - startSide + offset, start + startSide + offset,
                                        end - endSide * e + offset, end + endSide * e + offset};
        batch.drawVerts(kStrokeLayer, mStrokeTexture, 4, true, quad, uvs, colours);
    }
    // Flushed per stroke, while the modelview matrix still holds this stroke's depth.
    batch.flush();
}

} // namespace Dadez
