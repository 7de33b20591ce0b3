// The languages page (549): one button per language of the game's list, each with a picture of the
// language's name; the language in use is shown disabled. Confirming another language shows widget 2,
// switches the game's texts and fonts one frame later and returns to the settings page the frame
// after; confirming without a change returns at once.
#pragma once

#include <string>

#include "Screens/Common/QelmScreen.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_Languages : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_Confirm = 1,
        W_Applying = 2,
        W_ButtonTemplate = 100,
        W_FirstButton = 101,
        W_PictureTemplate = 200,
        W_FirstPicture = 201,
    };
    static constexpr const char* kLayout = "/Dadez/Data/SN_Languages.xml";
    // Grid steps in fractions of the screen: a row is a tenth of the height, the second column starts
    // 0.46 of the width to the right.
    static constexpr float kRowStep = 0.1f;
    static constexpr float kColumnStep = 0.46f;

    Screen_Languages();

    void loadPropertyList(const Orvel::PropertyList&) override { }
    void enter() override;
    void exit() override { }
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    bool consumesInput() override { return false; }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    static std::string _getTextureNameForLanguage(Orvel::Language language);

    // Read back by tests.
    int buttonCount() const { return mButtonCount; }
    Orvel::Language selectedLanguage() const { return mSelectedLanguage; }
    int selectedButton() const { return mSelectedButton; }
    bool isApplying() const { return mApplying; }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _setUpLanguages();
    void _handleLanguageButtonTap(int widgetId);

    int mButtonCount = 0;
    Orvel::Language mSelectedLanguage = Orvel::ENGLISH_NTSC;
    Orvel::Language mStartingLanguage = Orvel::ENGLISH_NTSC;
    int mSelectedButton = 0;
    bool mApplying = false;
    int mApplyStep = 0;
};

} // namespace Dadez
