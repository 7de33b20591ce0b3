// Text wrapped into a label with the game's own font: the label's paddings are screen units taken
// off its box, so a padded label keeps its text inside what the paddings leave, at a scale above
// zero, however wide the paddings are against the box.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Flow/ScreenSettings.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsTestSupport.h"
#include "Math/ScreenCoord.h"
#include "Widgets/Widget_Label.h"

namespace
{

// The font's fit searches the scale in steps and settles within a few per cent of the box.
constexpr float kFitSlack = 1.05f;

class LabelPaddingFit : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        if (!GraphicsTest::mountBuiltContent())
            GTEST_SKIP() << "no content tree";
        GLFixture::SetUp();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
        Orvel::FontManager* fonts = Orvel::FontManager::getInstancePtr();
        fonts->removeAllFonts();
        fonts->mTextureFolder = "/Dadez/Fonts/";
        fonts->addFont("normal", "/Dadez/Fonts/LeftHook.fnt");
        ASSERT_NE(fonts->getFont("normal"), nullptr);
    }
    void TearDown() override { Orvel::FontManager::getInstancePtr()->removeAllFonts(); }
};

TEST_F(LabelPaddingFit, WrappedTextStaysInsideWhatThePaddingsLeave)
{
    const std::string text = "The water found its way past the rock and the star seed drank every drop of it";
    struct Case
    {
        float width, height, sidePadding, topPadding;
    };
    const Case cases[] = {{240, 80, 0, 0}, {240, 80, 30, 8}, {200, 120, 60, 20}, {300, 60, 100, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " padded "
                     + std::to_string(c.sidePadding));
        Orvel::Widget_Label label(1, Orvel::Vector2(160, 240), Orvel::Vector2(c.width, c.height));
        label.mPaddingLeft = label.mPaddingRight = c.sidePadding;
        label.mPaddingTop = label.mPaddingBottom = c.topPadding;
        label.setText(text);
        Dadez::ScreenSettings::wrapTextInLabel(&label, 1.0f);
        const float scale = label.mTextScale;
        ASSERT_GT(scale, 0.0f);
        Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont("normal");
        std::istringstream lines(label.getText());
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_LE(font->measureString(line, scale).x, kFitSlack * (c.width - 2.0f * c.sidePadding)) << line;
        EXPECT_GE(count, 1);
        EXPECT_LE(font->measureString(label.getText(), scale).y, kFitSlack * (c.height - 2.0f * c.topPadding));
    }
}

} // namespace
