#pragma once

// The code-page codec: the one place where device bytes become Unicode text and back.
//
// Bytes decode through glibc iconv for a named code page (default GBK). A byte that does not
// start a valid character, or starts one that would not encode back to the very same bytes,
// decodes to a reserved character U+F700 + byte; that character encodes back to the byte.
// So every byte string survives bytes -> text -> bytes unchanged, whatever it holds.
//
// A Codec is immutable after construction and may be shared between threads.

#include <cstddef>
#include <memory>
#include <string>

#include "base/bytes.h"

namespace cid {

class Codec {
public:
    // First of the 256 reserved characters: byte b that does not decode maps to kReservedBase + b.
    static constexpr char32_t kReservedBase = 0xF700;

    // Opens the code page by its iconv name ("GBK", "CP1252", ...). An unknown name leaves the
    // codec invalid: isValid() is false and error() says why; it then maps every byte to its
    // reserved character.
    explicit Codec(std::string codePage = "GBK");
    ~Codec();
    Codec(const Codec &) = delete;
    Codec &operator=(const Codec &) = delete;

    bool isValid() const;
    const std::string &codePage() const;
    const std::string &error() const;

    // Bytes -> Unicode text (code points).
    std::u32string decode(BytesView bytes) const;

    // Unicode text -> bytes. A reserved character gives its byte back; a character the code
    // page cannot encode gives '?'.
    Bytes encode(std::u32string_view text) const;

    // Whether encode() gives the character's own bytes rather than '?': true for every
    // character the code page holds and for the reserved characters.
    bool canEncode(char32_t ch) const;

    // The byte offset at which the first `chars` characters of `bytes` end (a double-byte
    // character counts as one; an undecodable byte counts as one character). When the bytes
    // hold fewer characters, the whole length.
    std::size_t charEnd(BytesView bytes, std::size_t chars) const;

    // Convenience for the program's own texts: UTF-8 <-> code points.
    static std::u32string fromUtf8(std::string_view utf8);
    static std::string toUtf8(std::u32string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// What a program says when the code page it was given does not open (UTF-8, without the
// program's name): "unknown code page 'NAME': " and the reason.
std::string unknownCodePageMessage(const Codec &codec);

}  // namespace cid
