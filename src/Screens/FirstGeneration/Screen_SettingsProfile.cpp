/*
 * Shows the profile settings page, whose rows appear only when the matching service reports that
 * it is available or logged in. Once the layout has loaded, the rows go into a column in which
 * each entry has a timer that is either a resting state or a running collapse. The page then
 * broadcasts its requests, and the replies reveal rows through the message handler. Logging out
 * starts a collapse, which the frame update carries on. Each layout pass places the whole column
 * again from its first entry, so the rows below close up as one shrinks.
 */
#include "Screens/FirstGeneration/Screen_SettingsProfile.h"

#include <GLES/gl.h>

#include <cmath>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kGapShare = 0.01f;

// The message value as an integer is 1.
bool isOne(const Orvel::Message& message, const char* key)
{
    // A missing key counts as no, the same as a value other than 1.
    const Orvel::Property* value = message.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}
} // namespace

Screen_SettingsProfile::Screen_SettingsProfile()
    : QelmScreen(SCREEN_SETTINGS_PROFILE)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_SettingsProfile::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_SettingsProfile::_finishedLoadingWidgets));
}

void Screen_SettingsProfile::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    const float textScale = Orvel::TextManager::mCurrentLanguage == Orvel::RUSSIAN ? 0.7f : 1.0f;
    ScreenSettings::wrapTextInLabel(Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_CloudText), textScale);
    ScreenSettings::wrapTextInLabel(Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_PublishingText), textScale);
    // Each row takes four widgets with consecutive ids, starting at its toggle, into one group, so
    // that moving or scaling the group carries them all. Renumbering these ids would break the
    // rows.
    for (const auto& [groupId, firstMember] : {std::pair{W_CloudRow, W_CloudToggle}, std::pair{W_PublishingRow, W_PublishingToggle}})
        if (auto* group = Frontend::widgetAs<Orvel::Widget_Group>(mWidgetMgr, groupId))
            for (int id = firstMember; id < firstMember + 4; ++id)
                if (Orvel::Widget* member = mWidgetMgr->getWidget(id))
                    group->addWidget(member);
    // Entries are appended below, so the list is emptied first to keep a repeated load from
    // leaving old widget pointers or duplicates.
    mColumn.clear();
    const std::pair<int, float> entries[] = {{W_Reset, kShown},
                                             {W_SocialLogout, kCollapsed},
                                             {W_ShortMessageLogout, kCollapsed},
                                             {W_CloudRow, kCollapsed},
                                             {W_PublishingRow, kCollapsed}};
    for (const auto& [id, timer] : entries)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            mColumn.push_back(Entry{widget, timer});
    // The collapsed rows are hidden and the column is placed before any reply can reveal
    // something.
    _updateWidgetsUsingTimer(0.0f);
    Frontend::setWidgetVisible(mWidgetMgr, W_ClearCloud, false);
    Frontend::setWidgetVisible(mWidgetMgr, W_AccountLogout, false);
    // The requests go out last because `_reveal` searches the column, and a reply handled before
    // it was filled would find no row.
    for (int request : {MID_RequestCloudAvailable, MID_RequestAccountLoggedIn, MID_RequestFacebookLoggedIn,
                        MID_RequestTwitterLoggedIn})
        Frontend::broadcast(request);
}

// Applies each entry's timer to its widget and stacks the column again. A step of 0 only refreshes
// the layout, without advancing a running collapse.
void Screen_SettingsProfile::_updateWidgetsUsingTimer(float dt)
{
    if (mColumn.empty())
        return;
    // The first entry keeps its own place and anchors the rest, which also take over its x.
    Orvel::Vector2 place = mColumn.front().widget->getLocalPosition2D();
    const float screenHeight = Orvel::ScreenCoord::sScreenSize.y;
    for (size_t index = 0; index < mColumn.size(); ++index)
    {
        Entry& entry = mColumn[index];
        Orvel::Widget* widget = entry.widget;
        if (entry.timer == kCollapsed)
        {
            widget->setLocalScale2D(Orvel::Vector2(0.0f, 0.0f));
            widget->setVisible(false);
        }
        else if (entry.timer == kShown)
        {
            widget->setLocalScale2D(Orvel::Vector2(1.0f, 1.0f));
            widget->setVisible(true);
        }
        else if (entry.timer > 0.0f)
        {
            // The fade below is written to the button's disabled colours, so the widget is
            // disabled as its collapse begins.
            if (entry.timer == kCollapseStart)
                widget->setEnabled(false);
            entry.timer -= dt;
            // The upper half of the countdown fades and the lower half shrinks. At 0.75, `a` is
            // 0.5, so the grey is 127 while the scale is still 1. From 0.5 down, the grey is 0.
            const float a = 2.0f * (entry.timer - 0.5f);
            const int grey = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<int>(255.0f * a);
            if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
                button->mDisabledColor = button->mDisabledTextColor = Orvel::Color(grey, grey, grey, grey);
            // A sine eases the shrinking at both ends. At 0.5 the angle is pi/2 and the scale 1,
            // at 0.25 the angle is 0 and the scale 0.5, and at 0 or below the scale is 0.
            const float b = 2.0f * entry.timer;
            const float angle = b <= 0.0f ? -kPi / 2.0f : (b >= 1.0f ? kPi : kPi * b) - kPi / 2.0f;
            const float s = 0.5f + 0.5f * std::sin(angle);
            widget->setLocalScale2D(Orvel::Vector2(s, s));
        }
        // Height and gap are read after the scale has been set, so a shrinking row gives up its
        // space gradually and a collapsed one takes none.
        const float height = widget->getBaseSize().y * widget->getWorldScale2D().y;
        const float gap = kGapShare * screenHeight * widget->getLocalScale2D().y;
        // Half a height and a gap are added on each side of a centre. With two full-size rows 100
        // high and a screen height of 1000, the gap is 10 and the centres lie 60 + 60 = 120 apart.
        if (index > 0)
            place.y += height / 2.0f + gap;
        widget->setLocalPosition2D(place);
        place.y += height / 2.0f + gap;
    }
}

void Screen_SettingsProfile::_collapse(int widgetId)
{
    // Entries are matched by widget name, which is compared with the id as text. Only a fully
    // shown row starts to collapse, so a repeated request neither restarts a running collapse nor
    // touches a hidden row.
    for (Entry& entry : mColumn)
        if (entry.widget->getName() == std::to_string(widgetId) && entry.timer == kShown)
            entry.timer = kCollapseStart;
}

void Screen_SettingsProfile::_reveal(int widgetId)
{
    for (Entry& entry : mColumn)
        if (entry.widget->getName() == std::to_string(widgetId) && entry.timer == kCollapsed)
        {
            // The row appears at full size at once, with no animation. Rows that are already shown
            // or still collapsing are left alone.
            entry.timer = kShown;
            _updateWidgetsUsingTimer(0.0f);
        }
}

void Screen_SettingsProfile::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    // Running collapses pause during a screen transition and go on afterwards from the same timer
    // value.
    if (!Orvel::ScreenManager::isTransitioning())
        _updateWidgetsUsingTimer(dt);
}

void Screen_SettingsProfile::exit()
{
    // The fetch is requested on leaving, so flipping the toggle several times still leads to one
    // request at most, based on the final setting.
    if (GameSettings::getCloudSyncSetting())
        Frontend::broadcast(MID_RequestCloudFetch);
}

void Screen_SettingsProfile::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_SettingsProfile::backKeyPressed()
{
    // The back button and the back key both arrive here, and the flag lets only the first of them
    // navigate.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goSettings(false, Orvel::PropertyList());
}

void Screen_SettingsProfile::_updateCloudButton()
{
    if (auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_CloudToggle))
        Screen_Settings::_updateToggleLabel(mWidgetMgr, toggle, W_CloudLabel);
}

void Screen_SettingsProfile::_updateFacebookPostsToggle()
{
    if (auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_PublishingToggle))
        Screen_Settings::_updateToggleLabel(mWidgetMgr, toggle, W_PublishingLabel);
}

void Screen_SettingsProfile::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Back:
        backKeyPressed();
        break;
    case W_Reset:
        ScreenSettings::goSettingsReset(true);
        break;
    case W_SocialLogout:
        Frontend::broadcast(MID_RequestFacebookLogout);
        // A negative value keeps the publishing row hidden at the next login reply, which reveals
        // it only for 0 or above.
        GameSettings::setAllowFacebookPublishing(-1);
        _collapse(W_SocialLogout);
        _collapse(W_PublishingRow);
        break;
    case W_ShortMessageLogout:
        Frontend::broadcast(MID_RequestTwitterLogout);
        _collapse(W_ShortMessageLogout);
        break;
    case W_CloudToggle:
        // The cloud setting follows the value carried by the event, whereas the publishing setting
        // below is flipped from its stored value.
        GameSettings::setCloudSyncSetting(ret.valBool);
        _updateCloudButton();
        break;
    case W_PublishingToggle:
        // A stored 1 becomes 0, and anything else becomes 1.
        GameSettings::setAllowFacebookPublishing(GameSettings::getAllowFacebookPublishing() != 1 ? 1 : 0);
        _updateFacebookPostsToggle();
        break;
    case W_ClearCloud:
        Frontend::broadcast(MID_RequestClearCloudData);
        break;
    case W_AccountLogout:
        Frontend::broadcast(MID_RequestAccountLogout);
        break;
    default:
        break;
    }
}

// The four replies return true whatever their value, but only a value of 1 has an effect. A reply
// of 0 does not hide a row that is already shown.
bool Screen_SettingsProfile::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyAccountLoggedIn:
        if (isOne(message, "loggedIn"))
            Frontend::setWidgetVisible(mWidgetMgr, W_AccountLogout, true);
        return true;
    case MID_NotifyTwitterLoggedIn:
        if (isOne(message, "isLoggedInTwitter"))
            _reveal(W_ShortMessageLogout);
        return true;
    case MID_NotifyFacebookLoggedIn:
        if (isOne(message, "isLoggedIn"))
        {
            _reveal(W_SocialLogout);
            if (GameSettings::getAllowFacebookPublishing() >= 0)
            {
                _reveal(W_PublishingRow);
                // The toggle is set from the stored setting before its label is refreshed, because
                // the label update works from the toggle.
                if (auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_PublishingToggle))
                    toggle->mOn = GameSettings::getAllowFacebookPublishing() == 1;
                _updateFacebookPostsToggle();
            }
        }
        return true;
    case MID_NotifyCloudAvailable:
        if (isOne(message, "iCloudAvailable"))
        {
            _reveal(W_CloudRow);
            if (auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_CloudToggle))
                toggle->mOn = GameSettings::getCloudSyncSetting();
            _updateCloudButton();
        }
        return true;
    default:
        return false;
    }
}

} // namespace Dadez
