/*
 * Plays a comic strip: panels lie in a row and a camera moves from a start to an end framing on
 * each. addPanel stores the settings in parallel arrays, advancePanel starts the next panel, and
 * update runs the camera, sounds, shake and transition and moves on once the camera rests. The
 * first panel has to be started by advancePanel or a touch, as update does not do it.
 * mCurrentPanel counts the panels started, so the one on show is mCurrentPanel - 1.
 */
#include "ScreenManagement/ComicStrip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{

// Panel keys.
const char* const kSize = "Size";
const char* const kStartRect = "StartRect";
const char* const kEndRect = "EndRect";
const char* const kPrePause = "PrePause";
const char* const kPostPause = "PostPause";
const char* const kDuration = "Duration";
const char* const kTransition = "Transition";
const char* const kTransitionLength = "TransitionLength";
const char* const kCameraShake = "CameraShake";
const char* const kCameraShakeDelay = "CameraShakeDelay";

constexpr float kDefaultDuration = 5.0f;
constexpr float kDefaultTransitionLength = 1.0f;

Vector2 vectorOr(const PropertyList& p, const char* key, const Vector2& fallback)
{
    // The fallback stands in for a missing key only; a value that is present is converted as it
    // is.
    const Property* value = p.getValueForKey(key);
    return value ? value->asVector2() : fallback;
}

Rect rectOr(const PropertyList& p, const char* key, const Rect& fallback)
{
    const Property* value = p.getValueForKey(key);
    return value ? value->asRect() : fallback;
}

float floatOr(const PropertyList& p, const char* key, float fallback)
{
    const Property* value = p.getValueForKey(key);
    return value ? value->asFloat() : fallback;
}

int intOr(const PropertyList& p, const char* key, int fallback)
{
    const Property* value = p.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

bool positiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// A camera framing needs a positive, finite view size: an empty one would give the projection a
// zero extent and the pictures non-finite coordinates. Such a framing shows the whole screen.
Rect usableFraming(const Rect& framing, const Rect& fallback, int panel, const char* key)
{
    if (positiveFinite(framing.size.x) && positiveFinite(framing.size.y) && std::isfinite(framing.position.x)
        && std::isfinite(framing.position.y))
        return framing;
    Logger::printf("Orvel", Logger::LS_ERROR, "Comic strip panel %d: %s has no usable size, using the screen\n", panel,
                   key);
    return fallback;
}

// Negative or non-finite times count as no time.
float usableTime(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// The camera divides by the length of a move: a move of no time becomes a move of one millisecond,
// which still ends on the frame it starts.
constexpr float kShortestMove = 0.001f;
float usableDuration(float seconds)
{
    return std::max(usableTime(seconds), kShortestMove);
}

} // namespace

ComicStrip::ComicStrip()
    : mCamera(std::make_unique<Camera>(ScreenCoord::toScreen(ScreenCoord(Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f))),
                                       ScreenCoord::sScreenSize))
    , mCameraController(std::make_unique<CameraController>())
{
    mCameraController->initCamera(mCamera.get());
}

ComicStrip::~ComicStrip()
{
    // Still set if the strip is destroyed in the middle of a transition.
    delete mTransition;
}

void ComicStrip::addPanel(SharedPtr<Texture> texture, PropertyList properties)
{
    const int panel = mPanelCount;
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Rect wholeScreen(0.0f, 0.0f, screen.x, screen.y);
    // Every per-panel array gets one entry per call, so that the same index finds a panel's
    // settings in all of them.
    mPanelTextures.push_back(texture);
    // Relative x runs 0.5, 1.5, 2.5 and so on, which places the panels next to each other.
    mPanelPositions.push_back(
        ScreenCoord::toScreen(ScreenCoord(Vector2(static_cast<float>(panel) + 0.5f, 0.0f), Vector2(0.0f, 0.0f))));
    mPanelSizes.push_back(vectorOr(properties, kSize, screen));
    mStartRects.push_back(usableFraming(rectOr(properties, kStartRect, wholeScreen), wholeScreen, panel, kStartRect));
    mEndRects.push_back(usableFraming(rectOr(properties, kEndRect, wholeScreen), wholeScreen, panel, kEndRect));
    mPrePauses.push_back(usableTime(floatOr(properties, kPrePause, 0.0f)));
    mPostPauses.push_back(usableTime(floatOr(properties, kPostPause, 0.0f)));
    mDurations.push_back(usableDuration(floatOr(properties, kDuration, kDefaultDuration)));
    // -1 means no transition: the strip cuts straight to the next panel.
    mTransitionIds.push_back(intOr(properties, kTransition, -1));
    mTransitionLengths.push_back(floatOr(properties, kTransitionLength, kDefaultTransitionLength));
    mCameraShakes.push_back(intOr(properties, kCameraShake, 0));
    mCameraShakeDelays.push_back(floatOr(properties, kCameraShakeDelay, 0.0f));

    // Sounds "SoundIndex<n>" with "SoundDelay<n>", from 0 up to the first missing number. A number
    // without its delay plays as the panel starts.
    int sounds = 0;
    for (int n = 0;; ++n)
    {
        const std::string number = std::to_string(n);
        const Property* index = properties.getValueForKey("SoundIndex" + number);
        if (!index)
            break;
        const Property* delay = properties.getValueForKey("SoundDelay" + number);
        if (!delay)
            Logger::printf("Orvel", Logger::LS_WARN, "Comic strip panel %d: sound %d has no delay, playing at 0\n",
                           panel, n);
        // The sounds of all panels share two flat lists. mSoundCounts tells how many belong to
        // each panel, and advancePanel adds the counts up to find where a panel's sounds begin.
        mSoundIndices.push_back(index->asInt());
        mSoundDelays.push_back(delay ? delay->asFloat() : 0.0f);
        ++sounds;
    }
    mSoundCounts.push_back(sounds);
    ++mPanelCount;
}

bool ComicStrip::advancePanel()
{
    const int k = mCurrentPanel;
    if (k >= mPanelCount)
        return false;
    // Steps past the previous panel's sounds, played or not. With counts 2, 3 and 1, and a base
    // starting at 0, panel 1 begins at 2 and panel 2 at 5.
    if (k > 0)
        mSoundBase += mSoundCounts[static_cast<size_t>(k - 1)];
    mSoundsPlayed = 0;
    const size_t i = static_cast<size_t>(k);
    // A touch can start a panel while the previous move is still running, so the old queue has to
    // go first. Framing positions are offsets from the panel's position.
    mCameraController->clearQueue();
    mCameraController->setMovement(mPanelPositions[i] + mStartRects[i].position, mStartRects[i].size);
    mCameraController->queueMovement(mPanelPositions[i] + mEndRects[i].position, mEndRects[i].size, mDurations[i],
                                     mPrePauses[i], mPostPauses[i], false);
    mCurrentPanel = k + 1;
    mPanelTime = 0.0f;
    return true;
}

void ComicStrip::_startTransition(int panel)
{
    TransitionLoader::TransitionLoaderParameters parameters;
    parameters.transitionId = static_cast<unsigned int>(mTransitionIds[static_cast<size_t>(panel)]);
    parameters.transition = nullptr;
    TransitionLoader::transitionFromNameDefault(&parameters);
    if (!parameters.transition)
    {
        // An id the engine does not build cuts directly, so the strip cannot stall on it.
        Logger::printf("Orvel", Logger::LS_ERROR, "Comic strip panel %d: no transition with id %d, cutting directly\n",
                       panel, mTransitionIds[static_cast<size_t>(panel)]);
        advancePanel();
        return;
    }
    // The strip owns the transition from here on. Call this only while mTransition is null, as the
    // old pointer is overwritten without a delete; both callers check that first.
    mTransition = parameters.transition;
    mTransition->setup(mTransitionLengths[static_cast<size_t>(panel)]);
}

void ComicStrip::_playSound(int group)
{
    SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(group), 1.0f, 1.0f);
}

void ComicStrip::_playDueSound(int panel)
{
    // At most one sound starts per update, in list order. A sound with delay 2 listed before one
    // with delay 1 holds that one back until the panel time reaches 2.
    if (mSoundsPlayed >= mSoundCounts[static_cast<size_t>(panel)])
        return;
    const size_t j = static_cast<size_t>(mSoundBase + mSoundsPlayed);
    if (mSoundDelays[j] > mPanelTime)
        return;
    _playSound(mSoundIndices[j]);
    ++mSoundsPlayed;
}

void ComicStrip::_handleShake(int panel)
{
    int& shake = mCameraShakes[static_cast<size_t>(panel)];
    if (shake == 0 || mPanelTime < mCameraShakeDelays[static_cast<size_t>(panel)])
        return;
    if (shake == 1 || shake == 2)
        mCamera->halfShake(1.5f, 4.0f, 0.5f);
    // Cleared so that the shake happens once; this overwrites the stored setting. Non-zero values
    // other than 1 and 2 are used up without shaking.
    shake = 0;
}

bool ComicStrip::update(float dt)
{
    mPanelTime += dt;
    mCamera->update(dt);
    mCameraController->update(dt);
    // Before the first panel has started there is nothing to advance, play or shake.
    if (mCurrentPanel == 0)
        return mPanelCount == 0 && !mCameraController->isAnimating();

    if (!mCameraController->isAnimating() && !mTransition)
    {
        const int k = mCurrentPanel - 1;
        if (mTransitionIds[static_cast<size_t>(k)] == -1)
            advancePanel();
        else if (mCurrentPanel < mPanelCount) // after the last panel there is no cut left to cover
            _startTransition(k);
    }
    if (mTransition)
    {
        // A transition started just above gets its first update in the same frame. The panel is
        // swapped while the transition covers the screen, and a finished transition is deleted
        // here.
        const unsigned int phase = mTransition->update(dt);
        if (phase == Transition::PHASE_FINISHED)
        {
            delete mTransition;
            mTransition = nullptr;
        }
        else if (phase == Transition::PHASE_COVERED)
            advancePanel();
    }
    // Worked out again because advancePanel may have raised mCurrentPanel above; sounds and shake
    // must then use the new panel with its reset time.
    const int k = mCurrentPanel - 1;
    _playDueSound(k);
    _handleShake(k);
    return !mCameraController->isAnimating() && mCurrentPanel >= mPanelCount;
}

bool ComicStrip::handleTouch()
{
    // Touches during a transition are ignored, so they cannot advance the strip a second time
    // under the cover.
    if (mTransition)
        return false;
    if (mCameraController->isAnimating() && mCurrentPanel > 0)
    {
        const int k = mCurrentPanel - 1;
        if (mTransitionIds[static_cast<size_t>(k)] == -1)
            advancePanel();
        else
            _startTransition(k);
        return true;
    }
    // Reached with the camera at rest or before the first panel, so this is how a touch starts the
    // strip.
    return advancePanel();
}

void ComicStrip::draw(SpriteBatch& batch)
{
    mCamera->updateViewport();
    // Covers the panel on show and the two after it. Before the strip starts the range is -1 to 1,
    // and the check below drops the -1.
    for (int panel = mCurrentPanel - 1; panel <= mCurrentPanel + 1; ++panel)
    {
        if (panel < 0 || panel >= mPanelCount)
            continue;
        const size_t i = static_cast<size_t>(panel);
        const Vector2 centre = mPanelPositions[i];
        const Vector2 size = mPanelSizes[i];
        batch.drawQuad(1, mPanelTextures[i], Vector2(centre.x, -centre.y), 0.0f, Vector2(size.x, -size.y),
                       Color(255, 255, 255, 255), VCBM_MODULATE);
    }
    if (mTransition)
    {
        // Sends the queued panels out while the camera's viewport is still set; the transition
        // then draws over them with the restored one. The caller must have started the batch,
        // since the panels are drawn before any start made here.
        batch.flush();
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        Camera::restoreViewport();
        mTransition->draw();
    }
}

} // namespace Orvel
