#pragma once

// The program's own texts (message boxes, captions, status texts) in the user's language.
// The layers below the window have no Qt: they call translate() with a context and the source
// text, and whoever hosts them (the window, cidctl) installs the translation backend once at
// start-up, before any other thread runs. With no backend, or no translation for a text, the
// source text comes back unchanged.
//
// lupdate finds the texts by the calls: both arguments must be string literals.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cid {

using TranslationBackend = std::function<std::string(const char *context, const char *source)>;

// Replaces the backend (an empty one: no translation). Call before other threads start.
void setTranslationBackend(TranslationBackend backend);

// The text in the user's language, UTF-8.
std::string translate(const char *context, const char *source);

// Who reads the words. cidctl's own messages stay in English whatever the locale; the window's
// follow the user's language. A text is written once, in a function that takes a Words, and each
// reader gets it in its own language.
class Words {
public:
    static Words english() { return Words(false); }
    static Words usersLanguage() { return Words(true); }
    // The text in the reader's language, UTF-8.
    std::string translate(const char *context, const char *source) const
    {
        return m_translated ? cid::translate(context, source) : std::string(source);
    }

private:
    explicit Words(bool translated) : m_translated(translated) {}
    bool m_translated;
};

// Fills the place markers %1, %2, ... (up to %9) of a text with the arguments, in one pass, so
// an argument that holds a marker itself is left as it is.
std::string fillArguments(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace cid
