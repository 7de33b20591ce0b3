// Every language the languages page offers, as a player meets it: the text tables hold every text id
// in it (written for it, not English standing in), every character of its texts has a glyph in the
// fonts the game loads for it, every layout's texts resolve, and the menu pages, drawn in real
// frames after the language was switched the way the languages page switches it, show no missing
// text mark, keep each text inside its own box and draw it at a size one can read.
// Frames go to <build>/test-frames/languages_*.png.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Frontend/FrontendTestSupport.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/FontManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "Screens/Menus/FontRefresh.h"
#include "Text/TextManager.h"
#include "Graphics/DrawableNode.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Widgets/Widget.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"

namespace
{

using FrontendTest::kHeight;
using FrontendTest::kWidth;

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The code points of UTF-8 text (line breaks left out); a byte that is no UTF-8 gives U+FFFD.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6          ? 2
            : (lead >> 4) == 0xE          ? 3
            : (lead >> 3) == 0x1E         ? 4
                                          : 0;
        if (length == 0 || i + length > text.size())
        {
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        if (code != '\n')
            codes.push_back(code);
        i += length;
    }
    return codes;
}

bool marked(const std::string& text)
{
    return text.find("*L*") != std::string::npos || text.find("*S*") != std::string::npos;
}

// A widget is shown when it and every node above it are visible.
bool shown(const Orvel::Widget& widget)
{
    for (const Orvel::Node* node = &widget; node != nullptr; node = node->getParentNode())
        if (const auto* drawable = dynamic_cast<const Orvel::DrawableNode*>(node); drawable && !drawable->isVisible())
            return false;
    return true;
}

// A text as a widget shows it: a label's or a push button's, and where its colours live.
struct ShownText
{
    Orvel::Widget* widget = nullptr;
    std::string text;
    std::vector<Orvel::Color*> colours;
};

std::vector<ShownText> textsOf(Orvel::WidgetManager& widgets)
{
    std::vector<ShownText> texts;
    for (Orvel::Widget* widget : widgets.getWidgetsInWalkOrder())
    {
        if (widget == nullptr || !shown(*widget))
            continue;
        if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget); label && !label->getText().empty())
            texts.push_back({widget, label->getText(), {&label->mTextColor}});
        else if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget); button && !button->mText.empty())
            texts.push_back({widget,
                             button->mText,
                             {&button->mTextColor, &button->mTextHilightColor, &button->mDisabledTextColor}});
    }
    return texts;
}

struct Box
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

Box boxOf(const Orvel::Widget& widget, int grow)
{
    const Orvel::AABB& box = widget.getAABB();
    return {static_cast<int>(std::floor(box.mMin.x)) - grow, static_cast<int>(std::floor(box.mMin.y)) - grow,
            static_cast<int>(std::ceil(box.mMax.x)) + grow, static_cast<int>(std::ceil(box.mMax.y)) + grow};
}

// The page drawn as the game draws its screens.
TestSupport::FrameCapture drawnPage()
{
    Orvel::ScreenManager::mLayerCount = 2;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
    return TestSupport::FrameCapture::read();
}

class EveryLanguageReads : public FrontendTest::FrontendFixture
{
protected:
    void TearDown() override
    {
        Orvel::TextManager::mDictionary.clear();
        Orvel::TextManager::mSubtitles.clear();
        FrontendFixture::TearDown();
    }

    // The language as the languages page applies it: the choice stored and announced (the game
    // root reloads its text tables on the announcement), then the fonts of the language loaded.
    static void switchTo(Orvel::Language language)
    {
        Dadez::GameSettings::setCurrentLanguage(language);
        Dadez::FontRefresh::reloadGameFontsEverywhere();
    }

    static std::string name(Orvel::Language language) { return Orvel::TextManager::languageToString(language); }

    struct Page
    {
        unsigned int screen;
        unsigned int under; // a screen drawn below it, or 0
        const char* name;
    };

    // Opens the page as the game opens it and draws it in a frame: no text shows a missing text
    // mark; every drawn letter lies inside the box of a text (a text spilling over its box or its
    // panel leaves ink outside every box); and each line of a text is drawn at least kSmallestLine
    // pixels high (the French settings buttons had shrunk to some 7).
    void expectReadable(const Page& page, Orvel::Language language)
    {
        constexpr int kSmallestLine = 10;
        constexpr int kOutline = 3; // an outlined letter reaches this far past its text's box
        SCOPED_TRACE(page.name);
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::commitScreenChanges();
        frame(0.0f);
        if (page.under != 0)
            Orvel::ScreenManager::pushScreen(page.under, Orvel::PropertyList());
        Orvel::GameScreen* screen = open<Orvel::GameScreen>(page.screen);
        ASSERT_NE(screen, nullptr);
        frames(1);
        ASSERT_NE(screen->mWidgetMgr, nullptr);
        std::vector<ShownText> texts = textsOf(*screen->mWidgetMgr);
        ASSERT_FALSE(texts.empty());
        for (const ShownText& shownText : texts)
        {
            EXPECT_FALSE(marked(shownText.text)) << shownText.text;
            // What the screen adds to a text (the aeroplane before "Languages") has its glyph too.
            const Orvel::BitmapFont* font = shownText.widget->getFont();
            ASSERT_NE(font, nullptr) << shownText.text;
            for (uint32_t code : codePoints(shownText.text))
                EXPECT_TRUE(font->mGlyphs.count(code)) << "no glyph for U+" << code << " in " << shownText.text;
        }

        const TestSupport::FrameCapture with = drawnPage();
        with.saveForInspection("languages_" + std::string(page.name) + "_" + name(language));
        std::vector<std::vector<Orvel::Color>> kept;
        for (ShownText& shownText : texts)
        {
            kept.emplace_back();
            for (Orvel::Color* colour : shownText.colours)
            {
                kept.back().push_back(*colour);
                *colour = Orvel::Color(0, 0, 0, 0);
            }
        }
        const TestSupport::FrameCapture without = drawnPage();
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t c = 0; c < texts[i].colours.size(); ++c)
                *texts[i].colours[c] = kept[i][c];

        std::vector<Box> boxes;
        for (const ShownText& shownText : texts)
            boxes.push_back(boxOf(*shownText.widget, kOutline));
        std::vector<int> top(texts.size(), -1), bottom(texts.size(), -1);
        int stray = 0;
        Box strayBox{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (with.pixel(x, y) == without.pixel(x, y))
                    continue;
                bool inside = false;
                for (size_t i = 0; i < boxes.size(); ++i)
                {
                    if (!boxes[i].holds(x, y))
                        continue;
                    inside = true;
                    top[i] = top[i] < 0 ? y : std::min(top[i], y);
                    bottom[i] = std::max(bottom[i], y);
                }
                if (!inside)
                {
                    ++stray;
                    strayBox = {std::min(strayBox.x0, x), std::min(strayBox.y0, y), std::max(strayBox.x1, x),
                                std::max(strayBox.y1, y)};
                }
            }
        EXPECT_LT(stray, 10) << "letters outside every text's box, within " << strayBox.x0 << "," << strayBox.y0
                             << " - " << strayBox.x1 << "," << strayBox.y1;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (top[i] < 0)
                continue; // drawn under another page, or in a colour of its own
            const int lines = 1 + static_cast<int>(std::count(texts[i].text.begin(), texts[i].text.end(), '\n'));
            EXPECT_GE((bottom[i] - top[i] + 1) / lines, kSmallestLine)
                << "\"" << texts[i].text << "\" is squeezed into " << bottom[i] - top[i] + 1 << " pixels";
        }
    }
};

// The text tables, the fonts, the layouts and the menu pages in every offered language, one language
// after the other in one game root (switching fonts is what costs).
TEST_F(EveryLanguageReads, EveryTextIsWrittenAndDrawnReadablyInEachLanguage)
{
    // The source of the text table gives every entry in every language of its languages line (a
    // language left out would show the English text).
    {
        std::istringstream source(readAll(std::string(DADEZ_SOURCE_DIR) + "/content/text/strings.txt"));
        std::vector<std::string> languages;
        std::map<std::string, std::set<std::string>> given;
        std::string entry;
        for (std::string line; std::getline(source, line);)
        {
            if (line.rfind("languages:", 0) == 0)
            {
                std::istringstream codes(line.substr(10));
                for (std::string code; codes >> code;)
                    languages.push_back(code);
            }
            else if (!line.empty() && line[0] != '#' && line[0] != ' ')
                entry = line;
            else if (line.size() > 2 && line[0] == ' ' && line.find(':') != std::string::npos)
                given[entry].insert(line.substr(2, line.find(':') - 2));
        }
        ASSERT_EQ(languages.size(), size_t(Dadez::GameSettings::mLanguageCount));
        for (const auto& [id, written] : given)
            for (const std::string& language : languages)
                EXPECT_TRUE(written.count(language)) << id << " has no " << language << " text";
    }

    // The text ids the layouts name.
    std::set<std::string> layoutIds;
    const std::regex textAttribute(R"re(\btext="([^"]+)")re");
    for (const auto& file : std::filesystem::recursive_directory_iterator(content() + "/Dadez/Data"))
    {
        if (file.path().extension() != ".xml")
            continue;
        const std::string xml = readAll(file.path().string());
        for (std::sregex_iterator it(xml.begin(), xml.end(), textAttribute), end; it != end; ++it)
            layoutIds.insert((*it)[1].str());
    }
    ASSERT_GT(layoutIds.size(), 50u);

    const Page pages[] = {
        {Dadez::SCREEN_SETTINGS, Dadez::SCREEN_SETTINGS_BACKGROUND, "settings"},
        {Dadez::SCREEN_LANGUAGES, 0, "languages"},
        {Dadez::SCREEN_SETTINGS_RESET, Dadez::SCREEN_SETTINGS_BACKGROUND, "reset"},
        {Dadez::SCREEN_CREDITS, Dadez::SCREEN_SETTINGS_BACKGROUND, "credits"},
        {Dadez::SCREEN_ACHIEVEMENTS, 0, "trophies"},
        {Dadez::SCREEN_COLLECTION, 0, "collectibles"},
    };

    // The pictures the loading screen loads for these pages: the panels under the texts.
    for (const char* atlas : {"ui_atlas", "Languages", "credits", "achievements", "collectibles"})
        Orvel::TextureManager::getManager()->loadTextureAtlas(std::string("/Dadez/Textures/") + atlas + ".imagelist",
                                                              Orvel::SharedPtr<Orvel::Callback>());

    // The English table is the reference: every other language holds each of its ids.
    switchTo(Orvel::ENGLISH_NTSC);
    const std::map<std::string, std::string> english = Orvel::TextManager::mDictionary[Orvel::ENGLISH_NTSC];
    ASSERT_GT(english.size(), 200u);
    for (Orvel::Language language : Dadez::GameSettings::mLanguageList)
    {
        SCOPED_TRACE(name(language));
        switchTo(language);
        ASSERT_EQ(Orvel::TextManager::mCurrentLanguage, language);
        for (const auto& [id, text] : english)
            EXPECT_FALSE(marked(Orvel::TextManager::getString(id))) << id;
        for (const std::string& id : layoutIds)
            EXPECT_FALSE(marked(Orvel::TextManager::getString(id))) << "a layout names " << id;

        // Every character of every text and subtitle has a glyph in both text fonts.
        std::vector<std::string> texts;
        for (const auto& [id, text] : Orvel::TextManager::mDictionary[language])
            texts.push_back(text);
        for (const auto& [key, subtitle] : Orvel::TextManager::mSubtitles[language])
            texts.push_back(subtitle.text);
        ASSERT_GE(texts.size(), english.size());
        for (const char* fontName : {"normal", "outlined"})
        {
            const Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont(fontName);
            ASSERT_NE(font, nullptr) << fontName;
            std::set<uint32_t> missing;
            for (const std::string& text : texts)
                for (uint32_t code : codePoints(text))
                    if (!font->mGlyphs.count(code))
                        missing.insert(code);
            std::string list;
            for (uint32_t code : missing)
                list += " U+" + std::to_string(code);
            EXPECT_TRUE(missing.empty()) << fontName << " lacks" << list;
        }

        // The menu pages in the language.
        for (const Page& page : pages)
            expectReadable(page, language);
    }
}

} // namespace
