#pragma once

#include <cstdint>
#include <string>

#include "SceneGraph/Node.h"

namespace Orvel
{

class SpriteBatch;

// A scene node that draws itself into a sprite batch, on a layer, when visible.
class DrawableNode : public Node
{
public:
    DrawableNode(const std::string& name, int32_t id);
    DrawableNode(const DrawableNode& other);
    DrawableNode& operator=(const DrawableNode& other);
    ~DrawableNode() override = default;

    virtual void setLayer(int layer) { mLayer = layer; }
    virtual void setVisible(bool visible) { mVisible = visible; }
    virtual void draw(SpriteBatch* batch) = 0;

    int getLayer() const { return mLayer; }
    bool isVisible() const { return mVisible; }

protected:
    int mLayer = 0;
    bool mVisible = true;
};

} // namespace Orvel
