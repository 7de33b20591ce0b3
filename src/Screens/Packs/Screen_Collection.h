// The collectibles screen (504): one vertically scrolled shelf with a section per collection group
// (the collectibles of one pack), two rows a section, up to three collectibles a row and the row's
// hidden-level button. A collectible not found yet is a dark silhouette that jiggles when tapped;
// a found one opens its dialogue. A row whose collectibles are all found unlocks its hidden level.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Screens/Packs/ShelfScreen.h"

namespace Orvel
{
class Widget_Animation;
class Widget_Group;
} // namespace Orvel

namespace Dadez
{

class Screen_Collection : public ShelfScreen
{
public:
    struct ButtonInfo
    {
        bool unlocked = false;
        bool viewed = false;
        bool framed = false;
        std::string texture;
        std::string fullImage;
        std::string levelFile;
        std::string headerKey;
        std::string bodyKey;
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Collection.xml";
    // The dog on the shelf: its widget, skeleton and animation groups.
    static constexpr int kCharacterId = 5001;
    static constexpr const char* kCharacterSkeleton = "/Dadez/Skeletons/Snuffet_snuffetwhole.skeleton";
    static constexpr const char* kCharacterAnimations = "/Dadez/Animations/Snuffet_Snuffet.xml";

    Screen_Collection();

    void enter() override;
    void draw(int layer) override { _drawShelf(layer); }
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);

    const std::vector<std::string>& groupTitles() const { return mGroupTitles; }
    const std::map<int, ButtonInfo>& buttonTable() const { return mButtonTable; }
    bool dialogueOpen() const { return mDialogueOpen; }
    Orvel::Widget_Animation* character() const { return mCharacter; }

private:
    void _buildGroup(int group, const std::string& title, float boardHeight);
    bool _buildCollectibles(int group, int row, const std::string& title, const Orvel::Vector2& offset);
    void _buildHiddenLevelButton(int group, int row, const std::string& title, bool allFound,
                                 const Orvel::Vector2& offset);
    std::string _fullImageOf(const std::string& lowerBase) const;
    void _addToShelf(Orvel::Widget* widget, int layer);
    // The dog at widget 5000's place, playing its idle group and its tapped group when touched.
    void _addCharacter();

    std::vector<std::string> mGroupTitles;
    std::map<int, ButtonInfo> mButtonTable;
    bool mDialogueOpen = false;
    Orvel::Widget_Group* mShelf = nullptr;
    Orvel::Widget_Animation* mCharacter = nullptr;
};

} // namespace Dadez
