// The characters' spoken lines for game events: lines come from the player database's voice-line
// table, recent ones are avoided, the chosen line's sound plays, follow-up lines are chained after a
// delay, and a listener may hear the playing line's state. Events of a kind only produce a line after
// a random number of them (a threshold drawn from the kind's range) has happened.
#pragma once

#include <array>
#include <string>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Data/DadezConstants.h"
#include "Utilities/Callback.h"
#include "Utilities/RingBuffer.h"
#include "Utilities/SoundEffectInstance.h"

namespace Dadez
{

class VoiceController
{
public:
    static constexpr int kRecentLines = 16;
    static constexpr int kPickAttempts = 10;
    static constexpr const char* kVoiceFolder = "/Dadez/Audio/VO/";

    // Handed to the state listener.
    struct StateRecord
    {
        int kind = 0;
        std::string character;
        std::string animation;
        Orvel::SharedPtr<Orvel::SoundEffectInstance> sound;
    };
    // Handed to the line-ready listener, which may set a start delay.
    struct LineReadyRecord
    {
        int kind = 0;
        std::string character;
        std::string animation;
        Orvel::SharedPtr<Orvel::SoundEffectInstance> sound;
        float startDelay = 0.0f;
    };

    static VoiceController* getInstancePtr();

    VoiceController();

    void init(const std::string& table);
    // Sets the range only; the threshold changes when the next line is chosen. A maximum below the
    // minimum is logged and taken as the minimum.
    void setEventThresholdRange(DadezConstants::VoiceInfo_LocationTypes kind, int min, int max);
    // Counts an event of the kind and may choose a line; true when one was chosen.
    bool notifyEvent(DadezConstants::VoiceInfo_LocationTypes kind, std::string location, bool force, bool anyLocation,
                     float delay);

    void update(float dt);
    bool voicesArePaused() const;
    bool voiceIsPlaying() const;
    void stopVoices();
    void cleanupSounds();
    void _gotSoundFile(void* result);

    // State of one kind, for tests and diagnostics.
    int eventCounter(DadezConstants::VoiceInfo_LocationTypes kind) const { return mKinds[kind].counter; }
    int threshold(DadezConstants::VoiceInfo_LocationTypes kind) const { return mKinds[kind].threshold; }
    const Orvel::RingBuffer<int>& recentLines(DadezConstants::VoiceInfo_LocationTypes kind) const
    {
        return mKinds[kind].recent;
    }
    const std::string& currentCharacter() const { return mCharacter; }
    const std::string& pendingFollowUp() const { return mPendingLine; }
    float pendingFollowUpTime() const { return mPendingTime; }
    const Orvel::SharedPtr<Orvel::SoundEffectInstance>& currentSound() const { return mSound; }
    // The random numbers (rand() by default; tests fix them).
    int (*mRandom)() = nullptr;

    Orvel::SharedPtr<Orvel::Callback> mStateListener;
    Orvel::SharedPtr<Orvel::Callback> mLineReadyListener;

private:
    struct KindState
    {
        int counter = 0;
        int threshold = 1;
        int min = 1;
        int max = 1;
        Orvel::RingBuffer<int> recent;
    };

    bool _chooseLine(DadezConstants::VoiceInfo_LocationTypes kind, const std::string& location, float delay);
    void _requestLine(const std::string& fileName, const Orvel::PropertyList& properties);
    void _requestFollowUp();
    int _random() const;

    std::string mTable = DadezConstants::VoiceInfoTable;
    std::array<KindState, DadezConstants::NUM_VOICEINFO_LOCATION_TYPES> mKinds;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mSound;
    int mLastState = Orvel::SoundEffectInstance::STATE_STOPPED;
    int mKind = 0;
    std::string mCharacter;
    std::string mAnimation;
    std::string mPendingLine;
    float mPendingTime = 0.0f;
    float mStartDelay = 0.0f;
};

} // namespace Dadez
