#pragma once
// A one-line text entry over a stretched background image. Headless there is no system
// keyboard: the game sets and reads the text, and tests type into the box as a player
// would (typeText, deleteBackward, pressReturn), with the maximum length applied the way
// the phone's keyboard applies it.
//
// Lengths count characters (UTF-8 code points), not bytes. The keyboard hints (input
// mode, the capitals rule, the return key) are recorded for the system keyboard; typed
// text is kept exactly as typed.
#include <functional>
#include <string>

#include "eng/node.h"
#include "eng/types.h"

namespace eng {

class EditBox : public Node {
public:
    // Which keyboard the system shows.
    enum class InputMode { ANY, SINGLE_LINE, EMAIL_ADDRESS };
    // How the keyboard treats what is typed.
    enum class InputFlag { NONE, PASSWORD, INITIAL_CAPS_SENTENCE };
    // The label of the keyboard's return key.
    enum class ReturnType { DEFAULT, DONE };

    // A box of `size` whose background is `backgroundImage` stretched to that size (found
    // through the file search order; a missing image is logged and the box has none).
    static EditBox* create(const Size& size, const std::string& backgroundImage);
    bool initWithSizeAndBackground(const Size& size, const std::string& backgroundImage);

    const std::string& getBackgroundImage() const { return backgroundImage_; }
    // Full path of the background image; empty when it was not found.
    const std::string& getBackgroundPath() const { return backgroundPath_; }

    // The text. Setting it applies the maximum length (longer texts are cut), as the
    // phone's input filters do.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }

    void setFont(const std::string& fontName, float fontSize);
    const std::string& getFontName() const { return fontName_; }
    float getFontSize() const { return fontSize_; }
    void setFontColor(const Color3B& color) { fontColor_ = Color4B(color, 255); }
    void setFontColor(const Color4B& color) { fontColor_ = color; }
    const Color4B& getFontColor() const { return fontColor_; }

    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceholderFont(const std::string& fontName, float fontSize);
    const std::string& getPlaceholderFontName() const { return placeholderFontName_; }
    float getPlaceholderFontSize() const { return placeholderFontSize_; }
    void setPlaceholderFontColor(const Color3B& color) { placeholderColor_ = Color4B(color, 255); }
    void setPlaceholderFontColor(const Color4B& color) { placeholderColor_ = color; }
    const Color4B& getPlaceholderFontColor() const { return placeholderColor_; }

    // At most this many characters; 0 or less means no limit. A text already in the box
    // is left as it is.
    void setMaxLength(int maxLength) { maxLength_ = maxLength; }
    int getMaxLength() const { return maxLength_; }

    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag flag) { inputFlag_ = flag; }
    InputFlag getInputFlag() const { return inputFlag_; }
    bool isPassword() const { return inputFlag_ == InputFlag::PASSWORD; }
    void setReturnType(ReturnType type) { returnType_ = type; }
    ReturnType getReturnType() const { return returnType_; }

    // What the box shows: the placeholder while the text is empty, one bullet per
    // character for a password, else the text.
    std::string getDisplayedText() const;
    bool isShowingPlaceholder() const { return text_.empty(); }

    // --- the player's side ---
    // Opens the system keyboard on this box (a tap on the box does the same on a phone).
    void openKeyboard();
    void closeKeyboard();
    bool isKeyboardOpen() const { return keyboardOpen_; }
    // Types characters at the end of the text until the maximum length is reached; the
    // characters beyond it are dropped. Answers how many characters went in. Opens the
    // keyboard first when it is closed.
    int typeText(const std::string& characters);
    // Deletes the last character (nothing when the box is empty).
    void deleteBackward();
    // The return key: closes the keyboard and tells the listener.
    void pressReturn();

    // Optional listener callbacks (screens may leave them empty).
    struct Listener {
        std::function<void(EditBox*)> editingDidBegin;
        std::function<void(EditBox*, const std::string&)> textChanged;
        std::function<void(EditBox*)> editingDidEnd;
        std::function<void(EditBox*)> returnPressed;
    };
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // Characters (UTF-8 code points) of a text; a stray byte counts as one.
    static std::size_t characterCount(const std::string& text);
    // The first `count` characters of a text.
    static std::string firstCharacters(const std::string& text, std::size_t count);

protected:
    EditBox();

private:
    void changeText(std::string text);

    std::string backgroundImage_;
    std::string backgroundPath_;
    std::string text_;
    std::string fontName_;
    float fontSize_ = 20;
    Color4B fontColor_ = Color4B::WHITE;
    std::string placeholder_;
    std::string placeholderFontName_;
    float placeholderFontSize_ = 20;
    Color4B placeholderColor_ = Color4B(166, 166, 166, 255);
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::ANY;
    InputFlag inputFlag_ = InputFlag::NONE;
    ReturnType returnType_ = ReturnType::DEFAULT;
    bool keyboardOpen_ = false;
    Listener listener_;
};

}  // namespace eng
