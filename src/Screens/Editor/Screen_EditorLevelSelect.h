// The level editor's level browser (514): one folder of the level tree "/Content/Dadez/Levels" at a
// time, its subfolders and level images as a scrolling list of buttons or as an icon grid. A subfolder
// opens a browser one folder deeper; a level opens in the level editor (513), or is played (518) while
// the play toggle is on. The folder's contents come from the platform's directory listing.
#pragma once

#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Texture;
}

namespace Dadez
{

class Screen_EditorLevelSelect : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_EditorLevelSelect.xml";
    static constexpr const char* kLevelsFolder = "/Content/Dadez/Levels";
    static constexpr int W_Back = 100;
    static constexpr int W_PathLabel = 200;
    static constexpr int W_Icons = 210;
    static constexpr int W_ListGroup = 220;
    static constexpr int W_PlayToggle = 300;
    static constexpr int W_ViewSwitch = 310;
    static constexpr int W_Scroll = 400;
    static constexpr int W_FirstEntry = 401;
    static constexpr int W_LastEntry = 1401;

    Screen_EditorLevelSelect();
    ~Screen_EditorLevelSelect() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;
    bool messageRx(const Orvel::Message& message) override;

    const std::vector<std::string>& folderPath() const { return mFolderPath; }
    const std::vector<std::string>& subfolders() const { return mSubfolders; }
    bool listShown() const { return mListShown; }
    // The content folder the browser lists.
    std::string listedFolder() const;

private:
    void _finishedLoadingWidgets(void* result);
    void _takeListing(const Orvel::Message& message);
    void _layOutList(int firstNewFolder, int firstNewLevel);
    void _showList(bool shown);
    void _openSubfolder(size_t index);
    void _chooseLevel(int index);
    void _openChosenLevel();
    // The folder keys of the first `length` folders of the path, and "EditMode" while the toggle is off.
    Orvel::PropertyList _folderProperties(size_t length, bool withEditMode) const;
    bool _playToggleOn() const;

    std::vector<std::string> mFolderPath;
    std::vector<std::string> mSubfolders;
    bool mEditMode = false;
    bool mListShown = true;
    bool mOpenPending = false;
    int mListedLevels = 0;
    Orvel::SharedPtr<Orvel::Texture> mFolderTexture;
    Orvel::SharedPtr<Orvel::Texture> mFileTexture;
};

} // namespace Dadez
