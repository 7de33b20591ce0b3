#pragma once

// The load of one animation element, shared by a sprite's own animations (SpriteAnimation) and the
// sequences over shared frames (SpriteAnimationSequence): read the element's description, then ask
// the texture manager for the atlas or the texture it names (or build the frames at once when it
// names neither), and report the result through the caller's callback. Each kind builds its frames
// (`_loadFrames`) and reports (`_finishLoad`) in its own way.
#include <cstdint>
#include <utility>

#include "Graphics/Sprites/SpriteFrame.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Callback.h"

namespace Orvel
{

template <class Animation>
struct SpriteAnimationLoad
{
    static void parse(Animation& animation, _xmlNode* element)
    {
        SpriteAnimationDescription description;
        SpriteFrames_::parseAnimationElement(element, description);
        animation.mName = description.name;
        animation.mPlaybackMode = description.playbackMode;
        animation.mFramesPerSecond = description.framesPerSecond;
        animation.mLoopCount = animation.mLoopsRemaining = description.loopCount;
        animation.mAtlas = description.atlas;
        animation.mTextureName = description.textureName;
        animation.mFrameImports = std::move(description.imports);
    }

    static void start(Animation& animation, _xmlNode* element, const SharedPtr<Callback>& callback)
    {
        animation.mLoadCallback = callback;
        parse(animation, element);
        if (animation.mAtlas)
            TextureManager::getManager()->loadTextureAtlas(
                animation.mTextureName, CreateMemberCallbackPtr(animation, &Animation::_loadedAtlas));
        else if (XML::hasAttribute(element, "texture"))
            TextureManager::getManager()->getTexture(animation.mTextureName,
                                                     CreateMemberCallbackPtr(animation, &Animation::_loadedTexture),
                                                     PP_TRY_PLATFORM_VARIANTS, false);
        else
        {
            // Neither an atlas nor a texture: the frames name their own images.
            animation._loadFrames();
            animation._finishLoad(1);
        }
    }

    static void loadedAtlas(Animation& animation, void* data)
    {
        auto* parameters = static_cast<TextureAtlasCallbackParameters*>(data);
        if (parameters->result == 1)
            animation._loadFrames();
        animation._finishLoad(parameters->result);
    }

    static void loadedTexture(Animation& animation, void* data)
    {
        auto* parameters = static_cast<TextureCallbackParameters*>(data);
        // A texture that failed to load shows the texture manager's error texture.
        animation._loadFrames();
        animation._finishLoad(parameters->result);
    }

    // Hands the result to the load callback once (the callback is dropped before it runs).
    template <class LoadedParameters>
    static void finish(Animation& animation, int32_t result)
    {
        SharedPtr<Callback> callback = animation.mLoadCallback;
        animation.mLoadCallback.reset();
        if (callback)
        {
            LoadedParameters parameters{result, &animation};
            callback->invoke(&parameters);
        }
    }
};

} // namespace Orvel
