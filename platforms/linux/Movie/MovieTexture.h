// The movie view over the game: one GL texture the movie's pictures are uploaded into, drawn over
// the frame the game drew, filling the view (cut to keep the picture's ratio) less the height the
// movie screen keeps free at the bottom for its prompt. Main thread only: it holds a GL name.
#pragma once

#include <cstdint>

#include "Movie/MovieFile.h"

namespace Dadez
{

class MovieTexture
{
public:
    MovieTexture() = default;
    ~MovieTexture();
    MovieTexture(const MovieTexture&) = delete;
    MovieTexture& operator=(const MovieTexture&) = delete;

    // Copies the picture into the texture (made, or made again for a new size, on first use).
    void upload(const MovieFrame& frame);
    // Draws the texture into the viewport (x, y, width, height, in pixels) of a view of viewWidth x
    // viewHeight points, the lowest shrinkHeight points of it left free.
    void draw(const int viewport[4], float viewWidth, float viewHeight, float shrinkHeight) const;
    // Deletes the texture (the context must be current).
    void release();
    // Forgets the texture of a context that is gone (nothing to delete).
    void forget();

    bool hasPicture() const { return mName != 0; }
    std::uint32_t name() const { return mName; }

private:
    std::uint32_t mName = 0;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace Dadez
