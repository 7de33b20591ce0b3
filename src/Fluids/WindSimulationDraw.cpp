// Drawing the wind: every visible particle's trail resampled into evenly spaced points and drawn
// as one ribbon strip with the particle's alpha.
#include <array>

#include "Fluids/RibbonSprite.h"
#include "Fluids/WindMath.h"
#include "Fluids/WindSimulation.h"
#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

namespace
{

constexpr float kRibbonMinWidth = 0.3f;
constexpr float kRibbonMaxWidth = 1.0f;
constexpr float kRibbonAlpha = 0.3f;

} // namespace

void WindSimulation::_makeRibbon()
{
    // Runs on the drawing thread, because the texture and the ribbon belong to the GL context that
    // is current there.
    mTexture = Orvel::TextureManager::getManager()->getTexture(RIBBON_TEXTURE, Orvel::SharedPtr<Orvel::Callback>(),
                                                               Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    mRibbon
        = std::make_unique<RibbonSprite>("WindRibbonSprite", unsigned(WindParticle::MAX_NUM_OLD_POSITIONS), mTexture,
                                         kRibbonMinWidth, kRibbonMaxWidth, kRibbonAlpha, kRibbonAlpha, "IDLE", 0);
    mRibbon->setMinAlpha(kRibbonAlpha);
    mRibbon->setMaxAlpha(kRibbonAlpha);
}

void WindSimulation::recreateGraphicsContext()
{
    // draw tests only mRibbon, so clearing it is enough: the next draw with live particles runs
    // _makeRibbon, which also fetches mTexture anew.
    mRibbon.reset();
}

// Walks the line from the head through mOldPositions and writes a point each time another segment
// length is covered. `points` must have room for RIBBON_POINT_COUNT entries. A remainder shorter
// than one segment gets no point, so a short trail returns fewer.
unsigned int WindSimulation::_trailPoints(const WindParticle& p, Orvel::Vector2* points) const
{
    unsigned int count = 0;
    points[count++] = p.mHeadPosition;
    const float segment = p.mTrailLength / float(WindParticle::RIBBON_POINT_COUNT);
    Orvel::Vector2 current = p.mHeadPosition;
    float running = 0.0f;
    for (const WindParticle::PrevPosition& entry : p.mOldPositions)
    {
        const Orvel::Vector2 q = entry.mDrawPosition;
        while (count < unsigned(WindParticle::RIBBON_POINT_COUNT))
        {
            const float d = WindMath::estimatedLength(q - current);
            // q is too near to complete the segment, so its distance is carried on to the next
            // entry. The second test keeps a zero distance out of the division below.
            if (WindMath::tolerantlyBelow(running + d, segment) || !(d > 0.0f))
            {
                running += d;
                current = q;
                break;
            }
            // With segment 2, running 0.5 and d 3, the fraction is 1.5 / 3, so the point lands
            // halfway to q. The 1.5 left is then measured again from that point.
            current = current + (q - current) * ((segment - running) / d);
            points[count++] = current;
            running = 0.0f;
        }
        if (count >= unsigned(WindParticle::RIBBON_POINT_COUNT))
            break;
    }
    return count;
}

void WindSimulation::draw(Orvel::SpriteBatch& batch)
{
    if (isEmpty() || mParticleSet->mLiveCount == 0)
        return;
    // Made here, on the thread that draws, the first time there is something to draw.
    if (!mRibbon)
        _makeRibbon();
    std::array<Orvel::Vector2, WindParticle::RIBBON_POINT_COUNT> points;
    // mHighestIndex is inclusive, and slots below it may hold dead particles.
    for (int i = 0; i <= mParticleSet->mHighestIndex; ++i)
    {
        const WindParticle& p = mParticleSet->mParticles[size_t(i)];
        if (!p.alive || !p.isVisible())
            continue;
        const unsigned int count = _trailPoints(p, points.data());
        mRibbon->drawWithForcedAlpha(&batch, points.data(), count, p.mAlpha);
    }
}

} // namespace Dadez
