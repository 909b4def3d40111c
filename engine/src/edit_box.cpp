/*
 * Keeps the text of an input field and tells a listener about edits, keyboard opening and closing,
 * and Return. Text is UTF-8, and limits and deletions count characters, not bytes, by way of the
 * offsets from characterStarts(). setText(), typeText() and deleteBackward() all store their
 * result through changeText(), which drops edits that change nothing.
 */
#include "eng/edit_box.h"

#include <algorithm>
#include <vector>

#include "eng/file_utils.h"
#include "eng/log.h"

namespace eng {

namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Byte offsets of each character start, plus the end.
std::vector<std::size_t> characterStarts(const std::string& text) {
    // For "aé" (bytes 61 C3 A9) the result is {0, 1, 3}: two characters and the end. Empty text
    // gives {0}, so the list is never empty and its size is the character count plus one.
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        std::size_t n = sequenceLength(static_cast<unsigned char>(text[i]));
        // A sequence cut short by the end of the text, or with a byte that does not
        // continue it, counts as one stray byte.
        bool whole = i + n <= text.size();
        for (std::size_t k = 1; whole && k < n; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        i += whole ? n : 1;
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace

EditBox::EditBox() { setAnchorPoint(Vec2::ANCHOR_MIDDLE); }

EditBox* EditBox::create(const Size& size, const std::string& backgroundImage) {
    auto* box = new EditBox();
    if (!box->initWithSizeAndBackground(size, backgroundImage)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool EditBox::initWithSizeAndBackground(const Size& size, const std::string& backgroundImage) {
    if (!Node::init()) return false;
    setContentSize(size);
    backgroundImage_ = backgroundImage;
    backgroundPath_ = backgroundImage.empty() ? std::string()
                                              : FileUtils::instance().fullPathForFilename(backgroundImage);
    // A missing background is only logged; the box is still created, with an empty
    // backgroundPath_.
    if (!backgroundImage.empty() && backgroundPath_.empty())
        log("EditBox: background image not found: %s", backgroundImage.c_str());
    return true;
}

std::size_t EditBox::characterCount(const std::string& text) { return characterStarts(text).size() - 1; }

std::string EditBox::firstCharacters(const std::string& text, std::size_t count) {
    std::vector<std::size_t> starts = characterStarts(text);
    // starts has one entry more than there are characters. With "aé", a count of 2 returns the
    // whole text, while a count of 1 cuts at starts[1] = 1 and gives "a".
    if (count + 1 >= starts.size()) return text;
    return text.substr(0, starts[count]);
}

void EditBox::setText(const std::string& text) {
    changeText(maxLength_ > 0 ? firstCharacters(text, static_cast<std::size_t>(maxLength_)) : text);
}

void EditBox::changeText(std::string text) {
    if (text == text_) return;
    // Stored before the callback, so a handler that reads the box sees the new text.
    text_ = std::move(text);
    if (listener_.textChanged) listener_.textChanged(this, text_);
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    fontName_ = fontName;
    fontSize_ = fontSize;
}

void EditBox::setPlaceholderFont(const std::string& fontName, float fontSize) {
    placeholderFontName_ = fontName;
    placeholderFontSize_ = fontSize;
}

std::string EditBox::getDisplayedText() const {
    if (text_.empty()) return placeholder_;
    if (!isPassword()) return text_;
    std::string bullets;
    for (std::size_t i = characterCount(text_); i > 0; --i) bullets += "\xE2\x80\xA2";  // U+2022
    return bullets;
}

void EditBox::openKeyboard() {
    if (keyboardOpen_) return;
    keyboardOpen_ = true;
    if (listener_.editingDidBegin) listener_.editingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (!keyboardOpen_) return;
    keyboardOpen_ = false;
    if (listener_.editingDidEnd) listener_.editingDidEnd(this);
}

int EditBox::typeText(const std::string& characters) {
    // Comes before the counting, so text set by an editingDidBegin handler is included in `have`.
    openKeyboard();
    std::size_t have = characterCount(text_);
    std::size_t offered = characterCount(characters);
    std::size_t room = offered;
    if (maxLength_ > 0) {
        std::size_t limit = static_cast<std::size_t>(maxLength_);
        // The test for a full box comes first because the subtraction is unsigned. With a limit of
        // 5, 3 characters present and 4 offered, room is 2.
        room = have >= limit ? 0 : std::min(offered, limit - have);
    }
    if (room == 0) return 0;
    changeText(text_ + firstCharacters(characters, room));
    return static_cast<int>(room);
}

void EditBox::deleteBackward() {
    if (text_.empty()) return;
    std::vector<std::size_t> starts = characterStarts(text_);
    // The last entry is the end of the text, the one before it the start of the last character.
    // "aé" is cut at 1, so both bytes of é go together.
    changeText(text_.substr(0, starts[starts.size() - 2]));
}

void EditBox::pressReturn() {
    // Closing first means editingDidEnd arrives before returnPressed; if the keyboard is already
    // closed, only returnPressed is sent.
    closeKeyboard();
    if (listener_.returnPressed) listener_.returnPressed(this);
}

}  // namespace eng
