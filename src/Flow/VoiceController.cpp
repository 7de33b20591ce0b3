/*
 * An event is counted per kind, and once its threshold is reached a line is picked from the
 * database and its sound requested. The rest happens later: the loaded sound arrives in
 * _gotSoundFile, and update, called with the elapsed time, runs down the start delay, then the
 * wait for a follow-up line, and reports state changes. A follow-up travels with the sound request
 * as the properties "NextLine" and "NextLineDelay" and comes back in the loaded result. One sound
 * is held at a time, so a newly loaded line stops the one before it.
 */
#include "Flow/VoiceController.h"

#include <cstdlib>
#include <vector>

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "IO/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using DadezConstants::VoiceInfo_LocationTypes;
using Orvel::Logger;

namespace
{

constexpr const char* kTag = "KQV";
constexpr int kVillainStoryline = 1002;
constexpr float kDefaultNextLineDelay = 0.1f;

// For these kinds a search with a location also takes rows whose location is NULL, in the same
// draw. Other kinds reach those rows only through the second search in notifyEvent.
bool admitsAnyLocation(VoiceInfo_LocationTypes kind)
{
    return kind == DadezConstants::LevelFail || kind == DadezConstants::LevelFail_Bonus
        || kind == DadezConstants::Vexler_LevelFail || kind == DadezConstants::Vexler_LevelFail_Bonus;
}

std::string column(DadezConstants::VoiceInfoField field)
{
    return DadezConstants::VoiceInfoColumns[field];
}

// One line as the choice reads it.
struct LineRow
{
    std::string fileName;
    std::string nextLine;
    float nextLineDelay = 0.0f;
    int id = 0;
    std::string character;
    std::string animation;
    bool hasNextLine = false;
    // Set only in the villain storyline, the one case in which the animation column is selected.
    bool hasAnimation = false;
};

} // namespace

VoiceController* VoiceController::getInstancePtr()
{
    static VoiceController instance;
    return &instance;
}

VoiceController::VoiceController()
{
    // Each kind remembers its own recent lines, so a line used for one kind does not hold back
    // another.
    for (KindState& kind : mKinds)
        kind.recent.setCapacity(kRecentLines);
}

void VoiceController::init(const std::string& table)
{
    mTable = table;
}

int VoiceController::_random() const
{
    return mRandom != nullptr ? mRandom() : std::rand();
}

void VoiceController::setEventThresholdRange(VoiceInfo_LocationTypes kind, int min, int max)
{
    if (kind < 0 || kind >= DadezConstants::NUM_VOICEINFO_LOCATION_TYPES)
        return;
    if (max < min)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "voice kind %d: range %d..%d runs backwards; %d..%d used\n",
                       static_cast<int>(kind), min, max, min, min);
        max = min;
    }
    mKinds[kind].min = min;
    mKinds[kind].max = max;
}

bool VoiceController::notifyEvent(VoiceInfo_LocationTypes kind, std::string location, bool force, bool anyLocation,
                                  float delay)
{
    if (kind < 0 || kind >= DadezConstants::NUM_VOICEINFO_LOCATION_TYPES)
        return false;
    // The threshold starts at 1, so the first event of a kind already leads to a choice. With a
    // threshold of 4, three unforced events return false and the fourth goes on.
    KindState& state = mKinds[kind];
    state.counter += 1;
    if (state.counter < state.threshold && !force)
        return false;
    if (_chooseLine(kind, location, delay))
        return true;
    if (location.empty() || !anyLocation)
        return false;
    // An empty location searches for rows with a NULL location. This second search draws the
    // threshold again.
    return _chooseLine(kind, std::string(), delay);
}

bool VoiceController::_chooseLine(VoiceInfo_LocationTypes kind, const std::string& location, float delay)
{
    KindState& state = mKinds[kind];
    // The range is kept in order by setEventThresholdRange, so the modulus is at least 1.
    const int span = std::max(1, state.max - state.min + 1);
    // Example: a range of 3 to 5 gives a span of 3, and a random number of 7 gives 3 + 7 % 3 = 4.
    // Threshold and counter are renewed before the search, so an event that finds no line also
    // starts a new count.
    state.threshold = state.min + _random() % span;
    state.counter = 0;

    const bool villain = GameSettings::currentStoryline == kVillainStoryline;
    // The column order fixes the indices read in the loop below. The animation comes last, so that
    // leaving it out shifts no other index.
    std::string columns = column(DadezConstants::VI_Filename) + ", " + column(DadezConstants::VI_NextLine) + ", "
        + column(DadezConstants::VI_NextLineDelay) + ", " + column(DadezConstants::VI_ID) + ", "
        + column(DadezConstants::VI_Character);
    if (villain)
        columns += ", " + column(DadezConstants::VI_Animation);

    const std::string locationColumn = column(DadezConstants::VI_Location);
    // The order must match the question marks in the condition: line type, pack index, then the
    // location if there is one.
    Orvel::SQLValues parameters{Orvel::SQLValue(DadezConstants::VoiceInfo_LocationTypeNames[kind]),
                                Orvel::SQLValue(GameSettings::currentLevelPackIndex)};
    std::string locationCondition;
    if (location.empty())
        locationCondition = locationColumn + " IS NULL";
    else
    {
        locationCondition = locationColumn + " = ?";
        parameters.push_back(Orvel::SQLValue(location));
        if (admitsAnyLocation(kind))
            locationCondition += " OR " + locationColumn + " IS NULL";
    }
    // Replies are left out here and are reached only as follow-ups. The parentheses around the
    // location part are needed, because its OR would otherwise admit rows of other types and later
    // packs.
    const std::string condition = column(DadezConstants::VI_LineType) + " = ? AND " + column(DadezConstants::VI_IsReply)
        + " = 0 AND " + column(DadezConstants::VI_AppearFromPack) + " <= ? AND (" + locationCondition + ")";

    std::vector<LineRow> rows;
    {
        Orvel::DatabaseIterator iterator = Orvel::DatabaseIterator::select(
            DadezConstants::PLAYER_DATABASE_KEY, columns, mTable, condition, std::string(), parameters);
        while (iterator.next())
        {
            LineRow row;
            row.fileName = iterator.getStringAtIndex(0);
            row.hasNextLine = !iterator.isNullAtIndex(1);
            row.nextLine = iterator.getStringAtIndex(1);
            row.nextLineDelay = iterator.getFloatAtIndex(2);
            row.id = iterator.getIntAtIndex(3);
            row.character = iterator.getStringAtIndex(4);
            row.hasAnimation = villain && !iterator.isNullAtIndex(5);
            if (row.hasAnimation)
                row.animation = iterator.getStringAtIndex(5);
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty())
        return false;

    const LineRow* chosen = &rows.front();
    // A single row is taken even if it was used recently. With more rows, up to kPickAttempts
    // draws look for one that is not recent; if all fail, the last one drawn is used, so a small
    // set of lines never blocks an event.
    if (rows.size() > 1)
        for (int attempt = 0; attempt < kPickAttempts; ++attempt)
        {
            chosen = &rows[static_cast<size_t>(_random()) % rows.size()];
            if (!state.recent.contains(chosen->id))
                break;
        }

    mStartDelay = delay;
    Orvel::PropertyList properties;
    // Without these properties the chain ends after this line.
    if (chosen->hasNextLine && !chosen->nextLine.empty())
    {
        properties.setValueForKey("NextLine", chosen->nextLine);
        properties.setValueForKey("NextLineDelay", chosen->nextLineDelay);
    }
    state.recent.push(chosen->id);
    mCharacter = chosen->character;
    if (chosen->hasAnimation)
        mAnimation = chosen->animation;
    mLastState = Orvel::SoundEffectInstance::STATE_STOPPED;
    mKind = kind;
    // The chosen line's own sound is requested too, so that an event is heard and its chain starts.
    _requestLine(chosen->fileName, properties);
    // True means that a line was chosen and requested; its sound may still fail to load.
    return true;
}

void VoiceController::_requestLine(const std::string& fileName, const Orvel::PropertyList& properties)
{
    Orvel::SoundManager::getInstancePtr()->getSoundFile(
        std::string(kVoiceFolder) + fileName + ".wav",
        Orvel::CreateMemberCallbackPtr(*this, &VoiceController::_gotSoundFile), properties, true);
}

void VoiceController::_gotSoundFile(void* result)
{
    const auto* loaded = static_cast<Orvel::SoundManager::SoundFileInstanceLoadedParameters*>(result);
    // A failed load leaves the current sound and any waiting follow-up untouched.
    if (loaded == nullptr || loaded->mResult != 1 || !loaded->mInstance || !loaded->mInstance->getResource())
        return;
    // Must come before mSound is replaced, since stopVoices acts on mSound. It also zeroes the
    // pending time, which is set again below for the new line.
    stopVoices();
    mSound = loaded->mInstance;
    if (mLineReadyListener)
    {
        // The record lives only for this call, so the listener must set its start delay before
        // returning. That value replaces the delay given to notifyEvent.
        LineReadyRecord record{mKind, mCharacter, mAnimation, mSound, 0.0f};
        mLineReadyListener->invoke(&record);
        mStartDelay = record.startDelay;
    }
    if (mStartDelay <= 0.0f)
        mSound->play(1.0f);
    mPendingLine.clear();
    mPendingTime = 0.0f;
    if (const Orvel::Property* next = loaded->mUserData.getValueForKey("NextLine"))
    {
        mPendingLine = next->asString();
        const Orvel::Property* delay = loaded->mUserData.getValueForKey("NextLineDelay");
        // The wait covers the line itself: a 2 second sound with a delay of 0.5 gives 2.5 seconds,
        // counted from the start of play because update runs down the start delay first.
        mPendingTime = (delay != nullptr ? delay->asFloat() : kDefaultNextLineDelay) + mSound->getDuration();
    }
}

void VoiceController::update(float dt)
{
    // A paused sound freezes both countdowns, so a follow-up keeps its distance from the end of
    // the line.
    if (!mSound || mSound->getState() != Orvel::SoundEffectInstance::STATE_PAUSED)
    {
        if (mStartDelay > 0.0f)
        {
            mStartDelay -= dt;
            if (mStartDelay <= 0.0f && mSound)
                mSound->play(1.0f);
        }
        else if (mPendingTime > 0.0f)
        {
            mPendingTime -= dt;
            if (mPendingTime <= 0.0f)
                _requestFollowUp();
        }
    }
    // The state is polled once per update, after the countdowns, so a sound started above can be
    // reported in the same call.
    if (mSound && mSound->getState() != mLastState)
    {
        mLastState = mSound->getState();
        if (mStateListener)
        {
            StateRecord record{mKind, mCharacter, mAnimation, mSound};
            mStateListener->invoke(&record);
        }
    }
}

void VoiceController::_requestFollowUp()
{
    // The name is copied before the pending fields are cleared. Clearing the time keeps later
    // updates from requesting the same line again while its sound loads.
    const std::string name = mPendingLine;
    mPendingLine.clear();
    mPendingTime = 0.0f;
    const std::string columns = column(DadezConstants::VI_Filename) + ", " + column(DadezConstants::VI_NextLine) + ", "
        + column(DadezConstants::VI_NextLineDelay) + ", " + column(DadezConstants::VI_Character);
    Orvel::DatabaseIterator row = Orvel::DatabaseIterator::select(
        DadezConstants::PLAYER_DATABASE_KEY, columns, mTable, column(DadezConstants::VI_Filename) + " = ?",
        std::string(), Orvel::SQLValues{Orvel::SQLValue(name)});
    // An unknown file name ends the chain silently.
    if (!row.next())
        return;
    mCharacter = row.getStringAtIndex(3);
    Orvel::PropertyList properties;
    // The row's own next line is passed on in turn, so a chain runs on until a row names none.
    if (!row.isNullAtIndex(1) && !row.getStringAtIndex(1).empty())
    {
        properties.setValueForKey("NextLine", row.getStringAtIndex(1));
        properties.setValueForKey("NextLineDelay", row.getFloatAtIndex(2));
    }
    _requestLine(row.getStringAtIndex(0), properties);
}

bool VoiceController::voicesArePaused() const
{
    return mSound && mSound->getState() == Orvel::SoundEffectInstance::STATE_PAUSED;
}

bool VoiceController::voiceIsPlaying() const
{
    return mSound && mSound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING;
}

void VoiceController::stopVoices()
{
    if (voiceIsPlaying() || voicesArePaused())
    {
        mSound->stop();
        NotificationSingleton::getInstancePtr()->hideSubtitle();
    }
    // Zero time is what cancels a follow-up, as update acts only on a positive one. This happens
    // even when no sound was active.
    mPendingTime = 0.0f;
}

void VoiceController::cleanupSounds()
{
    if (voiceIsPlaying())
        stopVoices();
    // The reference is dropped last, because stopVoices still needs the sound.
    mSound = Orvel::SharedPtr<Orvel::SoundEffectInstance>();
}

} // namespace Dadez
