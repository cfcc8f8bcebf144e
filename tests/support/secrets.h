#pragma once

// Looks for known secrets in what a program printed: as text, and as hexadecimal the way a
// byte dump would show them (upper or lower case, with or without spaces between the bytes).

#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace cid::test {

inline std::vector<std::string> secretSpellings(BytesView secret)
{
    static const char upper[] = "0123456789ABCDEF";
    static const char lower[] = "0123456789abcdef";
    std::string hexUpper, hexLower, spacedUpper, spacedLower;
    for (const char c : secret) {
        const auto b = static_cast<unsigned char>(c);
        for (std::string *s : {&spacedUpper, &spacedLower})
            if (!s->empty())
                *s += ' ';
        hexUpper += {upper[b >> 4], upper[b & 15]};
        hexLower += {lower[b >> 4], lower[b & 15]};
        spacedUpper += {upper[b >> 4], upper[b & 15]};
        spacedLower += {lower[b >> 4], lower[b & 15]};
    }
    return {std::string(secret), hexUpper, hexLower, spacedUpper, spacedLower};
}

// The first spelling of any secret found in `text`, with the secret it spells.
inline std::optional<std::string> findSecret(BytesView text, const std::vector<Bytes> &secrets)
{
    for (const Bytes &secret : secrets)
        for (const std::string &spelling : secretSpellings(secret))
            if (text.find(spelling) != BytesView::npos)
                return "'" + spelling + "' (secret '" + secret + "')";
    return std::nullopt;
}

}  // namespace cid::test
