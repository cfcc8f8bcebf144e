#pragma once

// Who reads the words of the engine's ends. cidctl's own messages stay in English whatever the
// locale; the window's follow the user's language (base/translate.h). The texts are written once,
// in the functions that take a Words, and each reader gets them in its own language.

#include <string>

#include "base/translate.h"

namespace cid {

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

}  // namespace cid
