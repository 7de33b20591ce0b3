// The world's sounds as requests: one-shots by sound group and looping sounds that are played,
// paused, resumed, rewound and faded. A loop keeps its own play state, so the world's rules work
// the same whether or not the sound manager has handed the instance over yet (headless runs never
// get one). Every request is also told to an optional listener, which tests use to read back what
// the world asked for.
#pragma once

#include <functional>

#include "Containers/SharedPtr.h"
#include "Utilities/SoundEffectInstance.h"

namespace Dadez
{

struct WorldSoundRequest
{
    enum Kind : int
    {
        SR_OneShot = 0,
        SR_Play,
        SR_Resume,
        SR_Pause,
        SR_Rewind,
        SR_FadeIn,
        SR_FadeOut,
        SR_Stop
    };
    int group = 0;
    Kind kind = SR_OneShot;
};

using WorldSoundListener = std::function<void(const WorldSoundRequest&)>;

// Plays one sound of a group at volume 1 and pitch 1 and tells the listener.
void playWorldSoundFromGroup(int group, const WorldSoundListener& listener);

class WorldLoopSound
{
public:
    enum State : int
    {
        LS_Playing = 0,
        LS_Paused = 1,
        LS_Stopped = 2
    };

    WorldLoopSound(int group, const WorldSoundListener* listener);

    // Asks the sound manager for the loop's instance (it may arrive later, or never).
    void request();
    void setInstance(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& instance);
    const Orvel::SharedPtr<Orvel::SoundEffectInstance>& instance() const { return mHolder->instance; }

    State state() const;
    bool isPlaying() const { return state() == LS_Playing; }
    bool isPaused() const { return state() == LS_Paused; }
    bool isStopped() const { return state() == LS_Stopped; }
    float volume() const { return mVolume; }
    int group() const { return mGroup; }

    void play(float volume);
    void resume();
    void pause();
    void stop();
    void rewind();
    void setVolume(float volume);
    // Fades from the present volume to `target` over `seconds`; with `pauseAtEnd` the loop pauses
    // when the fade ends. A new fade replaces the one running.
    void fadeTo(float target, float seconds, bool pauseAtEnd);
    bool isFading() const { return mFadeLeft > 0.0f; }
    // Advances a running fade (frame time).
    void update(float dt);

    // Where the sound manager puts the instance; shared with the pending request so that a
    // request answered after the loop is gone writes into a live record.
    struct Holder
    {
        Orvel::SharedPtr<Orvel::SoundEffectInstance> instance;
    };

private:
    void _tell(WorldSoundRequest::Kind kind) const;

    int mGroup;
    const WorldSoundListener* mListener;
    Orvel::SharedPtr<Holder> mHolder;
    State mState = LS_Stopped;
    float mVolume = 1.0f;
    float mFadeFrom = 0.0f;
    float mFadeTarget = 0.0f;
    float mFadeLength = 0.0f;
    float mFadeLeft = 0.0f;
    bool mFadePauses = false;
};

} // namespace Dadez
