#pragma once

// A sprite file ("Sprite" root) as delivered by a FileManager read: parses the bytes, frees the
// read buffer, and collects the root's "Animation" elements. The document stays alive (and the
// element pointers valid) for as long as this object lives.
#include <vector>

#include <libxml/tree.h>

namespace Orvel
{

struct ReadFileCallbackParameters;

class SpriteFile
{
public:
    explicit SpriteFile(ReadFileCallbackParameters& read);
    ~SpriteFile();
    SpriteFile(const SpriteFile&) = delete;
    SpriteFile& operator=(const SpriteFile&) = delete;

    bool readFailed() const { return mReadFailed; }
    bool parsed() const { return mDocument != nullptr; }
    const std::vector<xmlNodePtr>& getAnimations() const { return mAnimations; }

private:
    bool mReadFailed = false;
    xmlDocPtr mDocument = nullptr;
    std::vector<xmlNodePtr> mAnimations;
};

} // namespace Orvel
