// Every layout the game ships, read as a player reads it: in a real frame of the Linux root (headless,
// text tables and fonts loaded), in each language the text table declares, every visible label's and
// button's text stands out from the pixels behind it by a contrast of at least 4.5 : 1 and lies
// inside the screen (the texts the layouts give; the texts the screens set are read on their
// screens). A failure names the layout, the language and the label. One game root serves every
// language; each layout is drawn with and without its texts (zoomed out as well when a text's box
// reaches past the screen's edge). Failing frames go to <build>/test-frames/layouts_*.png.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <GLES/gl.h>

#include "Data/GameSettings.h"
#include "Graphics/GraphicsGL.h"
#include "LinuxRootSession.h"
#include "Screens/Common/QelmScreen.h"
#include "Screens/Menus/FontRefresh.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"
#include "support/InkContrast.h"

namespace
{

namespace fs = std::filesystem;

// Fewer changed pixels than this are no readable text at all (a text drawn fully transparent).
constexpr int kLeastInk = 8;
constexpr unsigned int kProbeScreenId = 9990;

using Box = TestSupport::PixelBox;

// A text of the layout: the widget, its text as loaded, and its box on the screen.
struct Text
{
    Orvel::Widget* widget = nullptr;
    std::string id;
    std::string text;
    Box box;
    bool alone = true;    // no other text's box overlaps this one
    bool atTheEdge = false; // its box reaches past the screen's edge
};

// The layout drawn into the test's frame by a screen that is never pushed: the widget manager and
// the sprite batch of a game screen, the screen's own projection.
class LayoutProbe final : public Dadez::QelmScreen
{
public:
    LayoutProbe()
        : Dadez::QelmScreen(kProbeScreenId)
    {
    }
    void enter() override {}
    void exit() override {}
    void update(float dt, bool) override { mWidgetMgr->update(dt); }
    void draw(int) override { drawWidgetsStandard(1); }

    bool load(const std::string& path)
    {
        int status = 0;
        struct Result
        {
            int* status;
            void loaded(void* value) { *status = value != nullptr ? *static_cast<int32_t*>(value) : -1; }
        } result{&status};
        Orvel::WidgetHelper::loadWidgetsXML(path, mWidgetMgr, Orvel::CreateMemberCallbackPtr(result, &Result::loaded));
        return status == Orvel::WidgetHelper::LOAD_APPLIED;
    }
};

std::string textOf(Orvel::Widget* widget)
{
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        return label->getText();
    if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
        return button->mText;
    return std::string();
}

void setTextOf(Orvel::Widget* widget, const std::string& text)
{
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        label->setText(text);
    else if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
    {
        button->setText(text);
        button->_resizeFont();
    }
}

class LayoutsRead : public FlowTest::LinuxRootSession
{
protected:
    // The languages the text table declares, in its column order.
    std::vector<Orvel::Language> declaredLanguages() const
    {
        std::ifstream table(mContent + "/Dadez/Script/Qelm.txt");
        std::string header;
        std::getline(table, header);
        std::vector<Orvel::Language> languages;
        std::stringstream columns(header);
        std::string column;
        std::getline(columns, column, '\t'); // the text id column
        while (std::getline(columns, column, '\t'))
        {
            Orvel::Language language = Orvel::ENGLISH_NTSC;
            if (!column.empty() && Orvel::TextManager::stringToLanguage(column, language))
                languages.push_back(language);
        }
        return languages;
    }

    // Every layout in the content tree: the XML files whose root is "Widgets", by content path.
    std::vector<std::string> shippedLayouts() const
    {
        std::vector<std::string> layouts;
        for (const auto& entry : fs::recursive_directory_iterator(mContent + "/Dadez"))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".xml")
                continue;
            std::ifstream in(entry.path());
            std::string head(512, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            if (head.find("<Widgets") == std::string::npos)
                continue;
            layouts.push_back(entry.path().string().substr(mContent.size()));
        }
        std::sort(layouts.begin(), layouts.end());
        return layouts;
    }

    // The language as a player who picks it gets it: the table and the fonts of that language.
    void speak(Orvel::Language language)
    {
        Dadez::GameSettings::setCurrentLanguage(language);
        Dadez::FontRefresh::reloadGameFontsEverywhere();
        runUntil([] { return false; }, 2);
    }

    // Draws the probe's widgets over the host's clear colour; `zoomOut` shows three screens in each
    // direction around the screen (the screen is the middle third) to see text that leaves it.
    TestSupport::FrameCapture drawn(LayoutProbe& probe, bool zoomOut)
    {
        clearFrame();
        if (!zoomOut)
            probe.draw(1);
        else
        {
            Orvel::SpriteBatch batch;
            batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            const float w = Orvel::ScreenCoord::sScreenSize.x;
            const float h = Orvel::ScreenCoord::sScreenSize.y;
            glOrthof(-w, 2.0f * w, 2.0f * h, -h, 0.1f, 1.0f);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(0.0f, 0.0f, -0.11f);
            Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            probe.mWidgetMgr->drawAll(batch);
            batch.flush();
        }
        return TestSupport::FrameCapture::read();
    }

    // The texts of the loaded layout a player can see: visible labels and buttons with a text whose
    // box lies on the screen (a widget parked off the screen, its middle outside, shows nothing).
    static std::vector<Text> visibleTexts(LayoutProbe& probe)
    {
        std::vector<Text> texts;
        const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
        for (Orvel::Widget* widget : probe.mWidgetMgr->getWidgetsInWalkOrder())
        {
            const bool label = dynamic_cast<Orvel::Widget_Label*>(widget) != nullptr;
            const bool button = dynamic_cast<Orvel::Widget_PushButton*>(widget) != nullptr;
            if ((!label && !button) || !widget->isVisible() || widget->getFont() == nullptr)
                continue;
            const Orvel::AABB area = widget->getAABB();
            const Orvel::Vector2 middle = (area.mMin + area.mMax) * 0.5f;
            if (middle.x < 0.0f || middle.y < 0.0f || middle.x > screen.x || middle.y > screen.y)
                continue;
            Text text;
            text.widget = widget;
            text.id = widget->getName();
            text.text = textOf(widget);
            if (text.text.empty())
                continue;
            text.atTheEdge = area.mMin.x < -0.5f || area.mMin.y < -0.5f || area.mMax.x > screen.x + 0.5f
                || area.mMax.y > screen.y + 0.5f;
            text.box = {std::max(0, static_cast<int>(std::floor(area.mMin.x))),
                        std::max(0, static_cast<int>(std::floor(area.mMin.y))),
                        std::min(static_cast<int>(screen.x), static_cast<int>(std::ceil(area.mMax.x))),
                        std::min(static_cast<int>(screen.y), static_cast<int>(std::ceil(area.mMax.y)))};
            texts.push_back(text);
        }
        for (Text& a : texts)
            for (const Text& b : texts)
                if (&a != &b && a.box.overlaps(b.box))
                    a.alone = false;
        return texts;
    }

    // Whether any pixel differs between the two zoomed-out frames outside their middle third (the
    // screen).
    static bool inkOutsideTheScreen(const TestSupport::FrameCapture& with, const TestSupport::FrameCapture& without)
    {
        const int w = with.width(), h = with.height();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool inside = x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3;
                if (!inside && !(with.pixel(x, y) == without.pixel(x, y)))
                    return true;
            }
        return false;
    }

    // Reads one layout in the current language; adds a line per fault to `faults`.
    void readLayout(const std::string& layout, const std::string& language, std::vector<std::string>& faults)
    {
        LayoutProbe probe;
        if (!probe.load(layout))
        {
            faults.push_back(layout + " (" + language + "): the layout does not load");
            return;
        }
        runUntil([] { return !Orvel::OrvelGame::isLoadingThreadBusy(); }, 60);
        probe.update(0.0f, true);
        std::vector<Text> texts = visibleTexts(probe);
        if (texts.empty())
            return;
        const std::string where = layout + " (" + language + ")";
        for (const Text& text : texts)
            if (text.text.find("*S*") != std::string::npos || text.text.find("*L*") != std::string::npos)
                faults.push_back(where + ", label " + text.id + ": the text id is missing (\"" + text.text + "\")");

        const bool wide = std::any_of(texts.begin(), texts.end(), [](const Text& text) { return text.atTheEdge; });
        const TestSupport::FrameCapture with = drawn(probe, false);
        const TestSupport::FrameCapture withWide = wide ? drawn(probe, true) : with;
        for (const Text& text : texts)
            setTextOf(text.widget, std::string());
        const TestSupport::FrameCapture without = drawn(probe, false);
        const TestSupport::FrameCapture withoutWide = wide ? drawn(probe, true) : without;
        bool saved = false;
        const auto saveOnce = [&]
        {
            if (saved)
                return;
            saved = true;
            std::string name = "layouts_" + language + "_" + fs::path(layout).stem().string();
            with.saveForInspection(name);
        };

        const bool outside = wide && inkOutsideTheScreen(withWide, withoutWide);
        for (const Text& text : texts)
        {
            TestSupport::InkReading measured;
            if (text.alone)
                measured = TestSupport::readInk(with, without, text.box);
            else
            {
                // Boxes overlap: this text alone against the frame with all the others.
                for (const Text& other : texts)
                    setTextOf(other.widget, &other == &text ? std::string() : other.text);
                const TestSupport::FrameCapture others = drawn(probe, false);
                for (const Text& other : texts)
                    setTextOf(other.widget, other.text);
                const TestSupport::FrameCapture all = drawn(probe, false);
                measured = TestSupport::readInk(all, others, text.box);
                for (const Text& other : texts)
                    setTextOf(other.widget, std::string());
            }
            const std::string label = where + ", label " + text.id + " (\"" + text.text + "\")";
            if (measured.pixels < kLeastInk)
            {
                faults.push_back(label + ": no text is drawn");
                saveOnce();
            }
            else if (measured.contrast < TestSupport::kReadableContrast)
            {
                std::ostringstream line;
                line.precision(2);
                line << std::fixed << label << ": contrast " << measured.contrast << " : 1 against what lies behind it";
                faults.push_back(line.str());
                saveOnce();
            }
            if (outside)
            {
                // Which text leaves the screen: each one drawn alone, zoomed out.
                setTextOf(text.widget, text.text);
                const TestSupport::FrameCapture alone = drawn(probe, true);
                setTextOf(text.widget, std::string());
                if (inkOutsideTheScreen(alone, withoutWide))
                {
                    faults.push_back(label + ": the text leaves the screen");
                    saveOnce();
                }
            }
        }
    }
};

} // namespace

// Every visible text of every shipped layout reads at 4.5 : 1 or better and stays on the screen, in
// every language the text table declares.
TEST_F(LayoutsRead, EveryLabelOfEveryLayoutReadsInEveryLanguage)
{
    start();
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::peekTop() != nullptr && !Orvel::OrvelGame::isLoadingThreadBusy(); }));
    const std::vector<Orvel::Language> languages = declaredLanguages();
    ASSERT_GE(languages.size(), 3u) << "the text table declares its languages on its first line";
    const std::vector<std::string> layouts = shippedLayouts();
    ASSERT_GT(layouts.size(), 50u);
    std::vector<std::string> faults;
    for (const Orvel::Language language : languages)
    {
        const std::string name = Orvel::TextManager::languageToString(language);
        speak(language);
        ASSERT_EQ(Orvel::TextManager::mCurrentLanguage, language) << name;
        for (const std::string& layout : layouts)
            readLayout(layout, name, faults);
    }
    std::string all;
    for (const std::string& fault : faults)
        all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts a player cannot read:\n" << all;
}
