// GameSettings: numbered copies of template labels and buttons for lists built in code.

#include "Data/GameSettings.h"

#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

namespace
{
Orvel::SharedPtr<Orvel::Texture> gameTexture(const std::string& name)
{
    // Names are relative to the game's texture folder, so callers pass them without the leading
    // path.
    return Orvel::TextureManager::getManager()->getTexture(
        "/Dadez/Textures/" + name, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

std::string textFor(const std::string& text, bool localize)
{
    // Pass localize as false for text that is already final, such as a number; otherwise the text
    // is used as a lookup key.
    return localize ? Orvel::TextManager::getString(text) : text;
}

// Names the copy by its id and moves it to its place in the list.
void placeCopy(Orvel::Widget& copy, int newId, int index, const Orvel::Vector2& offset)
{
    copy.setName(std::to_string(newId));
    // The offset is the step between neighbours: with (0, -40), index 0 stays at the template's
    // position and index 2 moves by (0, -80).
    copy.applyPositionOffset2D(offset * static_cast<float>(index));
}
} // namespace

std::unique_ptr<Orvel::Widget_Label>
GameSettings::copyAndFormatLabel(const Orvel::Widget_Label& labelTemplate, int newId, int index,
                                 const Orvel::Vector2& offset, const std::string& text, const std::string& textureName,
                                 bool requireText, bool requireTexture, bool localize)
{
    // Required parts are checked before anything is copied. The caller must handle a null result,
    // which means this list entry has no label.
    if ((requireText && text.empty()) || (requireTexture && textureName.empty()))
    {
        return nullptr;
    }
    auto label = std::make_unique<Orvel::Widget_Label>(labelTemplate);
    placeCopy(*label, newId, index, offset);
    // An optional texture or text that is empty is skipped, so the copy keeps what it took from
    // the template.
    if (!textureName.empty())
    {
        label->setTexture(0, gameTexture(textureName));
    }
    if (!text.empty())
    {
        label->setText(textFor(text, localize));
    }
    return label;
}

std::unique_ptr<Orvel::Widget_PushButton>
GameSettings::copyAndFormatButton(const Orvel::Widget_PushButton& buttonTemplate, int newId, int index,
                                  const Orvel::Vector2& offset, const std::string& text, const std::string& textureName,
                                  const std::string& textureName2, bool requireText, bool localize)
{
    // Only the text can be required here; a button with empty texture names is still built, with
    // the template's images.
    if (requireText && text.empty())
    {
        return nullptr;
    }
    // The template is const and stays unchanged; the caller owns the new button and has to add it
    // to a parent itself.
    auto button = std::make_unique<Orvel::Widget_PushButton>(buttonTemplate);
    placeCopy(*button, newId, index, offset);
    if (!textureName.empty())
    {
        button->setTexture(gameTexture(textureName));
        // Repeated after each texture change, because either name may be empty and its branch
        // skipped.
        button->_applyTile();
    }
    if (!textureName2.empty())
    {
        button->setHilightTexture(gameTexture(textureName2));
        button->_applyTile();
    }
    if (!text.empty())
    {
        button->setText(textFor(text, localize));
        // Follows setText so that the font is fitted to the new text and not to the template's.
        button->_resizeFont();
    }
    return button;
}

} // namespace Dadez
