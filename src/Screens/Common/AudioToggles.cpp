/*
 * Derives the on state of the two audio toggles from the sound manager's volumes and, from that
 * state, each label's word and alignment; the volumes are only read.
 */
#include "Screens/Common/AudioToggles.h"

#include "Text/TextManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{
namespace AudioToggles
{

void showVolumes(Orvel::WidgetManager* manager)
{
    if (manager == nullptr)
        return;
    // Without a sound manager both volumes count as 0, so both toggles show as off.
    const Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    const struct
    {
        int toggleId;
        int labelId;
        float volume;
    } rows[] = {
        {kSoundToggle, kSoundLabel, sound != nullptr ? sound->mSoundVolume : 0.0f},
        {kMusicToggle, kMusicLabel, sound != nullptr ? sound->mMusicVolume : 0.0f},
    };
    for (const auto& row : rows)
    {
        if (auto* toggle = dynamic_cast<Orvel::Widget_Toggle*>(manager->getWidget(row.toggleId)))
        {
            // The state must be set before the label is updated, because updateToggleLabel reads
            // mOn.
            toggle->mOn = row.volume > 0.0f;
            updateToggleLabel(manager, toggle, row.labelId);
        }
    }
}

void updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId)
{
    auto* label = manager != nullptr ? dynamic_cast<Orvel::Widget_Label*>(manager->getWidget(labelId)) : nullptr;
    if (label == nullptr || toggle == nullptr)
        return;
    label->setText(Orvel::TextManager::getString(toggle->mOn ? "ON" : "OFF"));
    label->mHAlign = toggle->mOn ? Orvel::Widget_Label::HA_RIGHT : Orvel::Widget_Label::HA_LEFT;
    // Comes last, after both the text and the alignment have changed.
    label->_setTextTopLeft();
}

} // namespace AudioToggles
} // namespace Dadez
