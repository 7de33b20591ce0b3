#pragma once

// A static pipe whose collision outline and pictures follow a path of points in its own space:
// a segmented pipe is a chain of straight pieces (one stretched or texture-repeated sprite each,
// corner sprites at the joints), a smooth pipe a chain of cubic curves drawn as one textured
// triangle strip. Fluid collides with the outline through the object's first shape. A pipe is
// rebuilt from a path by updateCollisionByPath and then updateVisualsByPath (the smooth pictures
// follow the outline just built).

#include <map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Objects/InteractiveObject.h"

namespace Orvel
{
class Texture;
}

namespace Dadez
{

class Pipe : public InteractiveObject
{
public:
    enum PipeType : int
    {
        PT_Segmented = 0,
        PT_Smooth = 1
    };

    Pipe(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);
    ~Pipe() override;

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;

    void updateCollisionByPath(const std::vector<Orvel::Vector2>& path);
    void updateVisualsByPath(const std::vector<Orvel::Vector2>& path);

    // The outline last built, positive side then negative side (also without collision).
    const Polygon& getOutline() const { return mOutline; }
    const std::vector<Orvel::Vector2>& getStripLocalVerts() const { return mStripLocalVerts; }
    const std::vector<Orvel::Vector2>& getStripUVs() const { return mStripUVs; }

    std::vector<Orvel::Vector2> mPathPoints;
    int mPipeType = PT_Segmented;
    bool mGenerateCollision = true;
    float mPipeWidth = 1.8f;
    float mCornerSplitAngle = 45.0f; // degrees
    float mSegmentAngleMin = 0.7853982f;
    float mSegmentAngleMax = 3.926991f;
    std::string mStraightSpriteName = "/Dadez/Textures/pipes_texture.png";
    float mStraightRepeatStep = 0.0f;
    // Interior corner angle in degrees (180 straight) to the corner texture name without ".png".
    std::map<float, std::string> mSegmentedCorners;
    float mSpriteAngleOffset = 0.0f;
    bool mSpritesAreForeground = true;
    bool mAddEndcaps = false;
    float mCornerScaleFactor = 3.5f;
    float mEndSegmentMinDistance = 0.0f;
    int mSmoothSegmentsPerCurve = 10;
    Orvel::SharedPtr<Orvel::Texture> mSmoothTexture;
    float mSmoothTextureLength = 6.0f;

protected:
    void _initFinished() override;

private:
    Polygon _segmentedOutline(const std::vector<Orvel::Vector2>& path) const;
    Polygon _smoothOutline(const std::vector<Orvel::Vector2>& path) const;
    void _setOutline(const Polygon& outline);
    void _updateVisualsByPath_Segmented(const std::vector<Orvel::Vector2>& path);
    void _updateVisualsByPath_Smooth();
    void _addCorners(const std::vector<Orvel::Vector2>& path, const Orvel::Vector2& first, const Orvel::Vector2& last);
    void _drawRepeatingSegments(Orvel::SpriteBatch* batch);
    void _drawRepeatingSprite(Orvel::SpriteBatch* batch, Orvel::Sprite* sprite);
    static Orvel::SharedPtr<Orvel::Texture> _texture(const std::string& name);

    Polygon mOutline;
    std::vector<Orvel::Vector2> mStripLocalVerts;
    std::vector<Orvel::Vector2> mStripWorldVerts;
    std::vector<Orvel::Vector2> mStripUVs;
};

} // namespace Dadez
