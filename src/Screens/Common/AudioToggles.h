// The sound and music toggles as the settings page shows them, shared by every screen that holds
// them (the settings page and the pause menu): toggle 110 is on exactly when the sound manager's
// effects volume is above 0, toggle 111 exactly when its music volume is, and each toggle's word
// (label 310 and 311) reads "ON" against the toggle's right end or "OFF" against its left.
#pragma once

namespace Orvel
{
class WidgetManager;
class Widget_Toggle;
} // namespace Orvel

namespace Dadez
{
namespace AudioToggles
{

constexpr int kSoundToggle = 110;
constexpr int kMusicToggle = 111;
constexpr int kSoundLabel = 310;
constexpr int kMusicLabel = 311;

// Sets the sound and music toggles the manager holds from the volumes; missing widgets are skipped.
void showVolumes(Orvel::WidgetManager* manager);
// The word of a toggle: "ON" right-aligned when it is on, "OFF" left-aligned when it is off.
void updateToggleLabel(Orvel::WidgetManager* manager, Orvel::Widget_Toggle* toggle, int labelId);

} // namespace AudioToggles
} // namespace Dadez
