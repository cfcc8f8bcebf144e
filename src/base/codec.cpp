#include "base/codec.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cid {

namespace {

constexpr const char *kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// Longest byte sequence we ask iconv about; GB18030 and UTF-8 need four.
constexpr std::size_t kMaxSequence = 8;

// Table values that cannot be code points.
constexpr char32_t kNone = 0xFFFFFFFF;    // the byte (or byte pair) does not decode
constexpr char32_t kLead = 0xFFFFFFFE;    // single byte: starts a longer sequence
constexpr char32_t kLonger = 0xFFFFFFFD;  // byte pair: starts a sequence of three or more
constexpr char32_t kFirstMarker = kLonger;

constexpr std::uint32_t kNoEntry = 0;

bool isReserved(char32_t ch)
{
    return ch - Codec::kReservedBase < 256;
}

char32_t reservedFor(std::uint8_t byte)
{
    return Codec::kReservedBase + byte;
}

// One decoder and one encoder descriptor. iconv keeps shift state inside them, so a converter
// serves one thread at a time; every call starts from the initial state, which makes each
// character's bytes independent of its neighbours.
class Converter {
public:
    enum class Result { Char, Incomplete, Invalid };

    static std::unique_ptr<Converter> open(const std::string &codePage, std::string &error)
    {
        iconv_t decoder = iconv_open(kUtf32, codePage.c_str());
        if (decoder == reinterpret_cast<iconv_t>(-1)) {
            error = openError(codePage, errno);
            return nullptr;
        }
        iconv_t encoder = iconv_open(codePage.c_str(), kUtf32);
        if (encoder == reinterpret_cast<iconv_t>(-1)) {
            error = openError(codePage, errno);
            iconv_close(decoder);
            return nullptr;
        }
        return std::unique_ptr<Converter>(new Converter(decoder, encoder));
    }

    ~Converter()
    {
        iconv_close(m_decoder);
        iconv_close(m_encoder);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Char only when all of `bytes` make exactly one character, reversibly.
    Result decodeOne(BytesView bytes, char32_t &ch)
    {
        iconv(m_decoder, nullptr, nullptr, nullptr, nullptr);
        // iconv's prototype is not const-correct; it never writes through the input pointer.
        char *in = const_cast<char *>(bytes.data());
        std::size_t inLeft = bytes.size();
        char32_t buffer[4];
        char *const begin = reinterpret_cast<char *>(buffer);
        char *out = begin;
        std::size_t outLeft = sizeof buffer;
        const std::size_t converted = iconv(m_decoder, &in, &inLeft, &out, &outLeft);
        if (converted == static_cast<std::size_t>(-1))
            return errno == EINVAL && out == begin ? Result::Incomplete : Result::Invalid;
        if (converted != 0)
            return Result::Invalid;
        // Decoders that hold a character back to combine it with the next give it up on flush.
        if (iconv(m_decoder, nullptr, nullptr, &out, &outLeft) != 0)
            return Result::Invalid;
        if (inLeft != 0 || out != begin + sizeof(char32_t))
            return Result::Invalid;
        ch = buffer[0];
        return Result::Char;
    }

    // False when the code page has no exact encoding for the character (a nonzero result from
    // iconv means it substituted something).
    bool encodeOne(char32_t ch, Bytes &bytes)
    {
        iconv(m_encoder, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(&ch);
        std::size_t inLeft = sizeof ch;
        char buffer[2 * kMaxSequence];
        char *out = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(m_encoder, &in, &inLeft, &out, &outLeft) != 0)
            return false;
        if (iconv(m_encoder, nullptr, nullptr, &out, &outLeft) != 0)
            return false;
        if (out == buffer)
            return false;
        bytes.assign(buffer, out);
        return true;
    }

private:
    Converter(iconv_t decoder, iconv_t encoder) : m_decoder(decoder), m_encoder(encoder) {}

    static std::string openError(const std::string &codePage, int error)
    {
        return "cannot open code page \"" + codePage +
               "\": " + std::generic_category().message(error);
    }

    iconv_t m_decoder;
    iconv_t m_encoder;
};

// What a code page does with every one- and two-byte sequence, worked out once by asking iconv,
// so that decoding a long receive log is a table walk instead of a system library call per byte.
// An entry holds a character only if iconv decodes the bytes to it and encodes it back to the
// very same bytes, and it is not one of our reserved characters; everything else is kNone.
struct Tables {
    std::array<char32_t, 256> single;
    std::array<std::uint8_t, 256> leadIndex{};     // valid where single[b] == kLead
    std::vector<std::array<char32_t, 256>> pairs;  // by leadIndex, then the second byte
    std::vector<std::uint32_t> bmpEncode;          // by code point: (length << 16) | bytes
    std::unordered_map<char32_t, std::uint32_t> otherEncode;  // the rare table entry beyond BMP
    bool hasLonger = false;  // some sequences are longer than two bytes: iconv decodes those
    std::uint8_t question = '?';

    Tables() : bmpEncode(0x10000, kNoEntry) { single.fill(kNone); }

    void addEncoding(char32_t ch, std::uint32_t entry)
    {
        if (ch < bmpEncode.size())
            bmpEncode[ch] = entry;
        else
            otherEncode.emplace(ch, entry);
    }

    std::uint32_t encoding(char32_t ch) const
    {
        if (ch < bmpEncode.size())
            return bmpEncode[ch];
        auto it = otherEncode.find(ch);
        return it == otherEncode.end() ? kNoEntry : it->second;
    }
};

const Tables &emptyTables()
{
    static const Tables tables;
    return tables;
}

std::unique_ptr<Tables> buildTables(Converter &converter)
{
    auto tables = std::make_unique<Tables>();
    Bytes back;
    auto roundTrips = [&](BytesView bytes, char32_t ch) {
        return !isReserved(ch) && converter.encodeOne(ch, back) && back == bytes;
    };

    for (unsigned lead = 0; lead < 256; ++lead) {
        char sequence[2] = {static_cast<char>(lead), 0};
        char32_t ch = 0;
        switch (converter.decodeOne(BytesView(sequence, 1), ch)) {
            case Converter::Result::Char:
                if (roundTrips(BytesView(sequence, 1), ch)) {
                    tables->single[lead] = ch;
                    tables->addEncoding(ch, (1u << 16) | lead);
                }
                break;
            case Converter::Result::Invalid:
                break;
            case Converter::Result::Incomplete: {
                tables->single[lead] = kLead;
                tables->leadIndex[lead] = static_cast<std::uint8_t>(tables->pairs.size());
                auto &row = tables->pairs.emplace_back();
                row.fill(kNone);
                for (unsigned second = 0; second < 256; ++second) {
                    sequence[1] = static_cast<char>(second);
                    const BytesView pair(sequence, 2);
                    switch (converter.decodeOne(pair, ch)) {
                        case Converter::Result::Char:
                            if (roundTrips(pair, ch)) {
                                row[second] = ch;
                                tables->addEncoding(ch, (2u << 16) | (lead << 8) | second);
                            }
                            break;
                        case Converter::Result::Incomplete:
                            row[second] = kLonger;
                            tables->hasLonger = true;
                            break;
                        case Converter::Result::Invalid:
                            break;
                    }
                }
                break;
            }
        }
    }

    const std::uint32_t question = tables->encoding(U'?');
    if (question >> 16 == 1)
        tables->question = static_cast<std::uint8_t>(question);
    return tables;
}

// One code page's tables, plus the iconv converters for the sequences the tables leave to
// iconv. Shared by every Codec of that code page, for the life of the process.
class CodePage {
public:
    static std::shared_ptr<const CodePage> get(const std::string &name, std::string &error);

    const Tables &tables() const { return *m_tables; }

    std::unique_ptr<Converter> acquire() const
    {
        {
            std::lock_guard lock(m_poolMutex);
            if (!m_pool.empty()) {
                auto converter = std::move(m_pool.back());
                m_pool.pop_back();
                return converter;
            }
        }
        std::string ignored;
        return Converter::open(m_name, ignored);
    }

    void release(std::unique_ptr<Converter> converter) const
    {
        std::lock_guard lock(m_poolMutex);
        m_pool.push_back(std::move(converter));
    }

private:
    CodePage(std::string name, std::unique_ptr<Tables> tables, std::unique_ptr<Converter> converter)
        : m_name(std::move(name)), m_tables(std::move(tables))
    {
        m_pool.push_back(std::move(converter));
    }

    std::string m_name;
    std::unique_ptr<const Tables> m_tables;
    mutable std::mutex m_poolMutex;  // guards m_pool
    mutable std::vector<std::unique_ptr<Converter>> m_pool;
};

// Building a double-byte code page's tables takes tens of thousands of iconv calls, so each is
// built once per process. A failed open is not remembered: it is cheap to repeat, and what made
// it fail (too many open files, say) may pass.
std::shared_ptr<const CodePage> CodePage::get(const std::string &name, std::string &error)
{
    struct Entry {
        std::mutex mutex;  // guards page; held while the tables are built
        std::shared_ptr<const CodePage> page;
    };
    static std::mutex cacheMutex;  // guards cache
    static std::map<std::string, std::shared_ptr<Entry>> cache;

    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(cacheMutex);
        auto &slot = cache[name];
        if (!slot)
            slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::lock_guard lock(entry->mutex);
    if (!entry->page) {
        auto converter = Converter::open(name, error);
        if (!converter)
            return nullptr;
        auto tables = buildTables(*converter);
        entry->page.reset(new CodePage(name, std::move(tables), std::move(converter)));
    }
    return entry->page;
}

// Borrows a converter for the length of one call, and only if a long sequence needs one.
class Session {
public:
    explicit Session(const CodePage *page) : m_page(page) {}
    ~Session()
    {
        if (m_converter)
            m_page->release(std::move(m_converter));
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Converter *converter()
    {
        if (!m_converter && m_page)
            m_converter = m_page->acquire();
        return m_converter.get();
    }

    Bytes scratch;

private:
    const CodePage *m_page;
    std::unique_ptr<Converter> m_converter;
};

struct Step {
    char32_t ch;
    std::size_t length;
};

// A sequence of three or more bytes: iconv, one character at a time, held to the same
// round-trip rule as the table entries.
Step decodeLonger(BytesView bytes, std::size_t at, Session &session)
{
    Converter *converter = session.converter();
    if (converter) {
        for (std::size_t length = 3; length <= kMaxSequence && at + length <= bytes.size();
             ++length) {
            const BytesView sequence = bytes.substr(at, length);
            char32_t ch = 0;
            const auto result = converter->decodeOne(sequence, ch);
            if (result == Converter::Result::Incomplete)
                continue;
            if (result == Converter::Result::Char && !isReserved(ch) &&
                converter->encodeOne(ch, session.scratch) && session.scratch == sequence)
                return {ch, length};
            break;
        }
    }
    return {reservedFor(byteAt(bytes, at)), 1};
}

inline Step decodeStep(const Tables &tables, BytesView bytes, std::size_t at, Session &session)
{
    const std::uint8_t lead = byteAt(bytes, at);
    const char32_t single = tables.single[lead];
    if (single < kFirstMarker)
        return {single, 1};
    if (single == kLead && at + 1 < bytes.size()) {
        const char32_t pair = tables.pairs[tables.leadIndex[lead]][byteAt(bytes, at + 1)];
        if (pair < kFirstMarker)
            return {pair, 2};
        if (pair == kLonger)
            return decodeLonger(bytes, at, session);
    }
    return {reservedFor(lead), 1};
}

void appendEntry(Bytes &out, std::uint32_t entry)
{
    if (entry >> 16 == 2)
        out.push_back(static_cast<char>(entry >> 8));
    out.push_back(static_cast<char>(entry));
}

// A character outside the tables, for a code page with long sequences. Only bytes that decode
// back to the same character are taken: text typed into a field must read back as typed, or
// show as '?', never silently turn into a look-alike.
bool encodeLonger(const Tables &tables, char32_t ch, Session &session, Bytes &out)
{
    Converter *converter = session.converter();
    Bytes bytes;
    if (!converter || !converter->encodeOne(ch, bytes))
        return false;
    const Step step = decodeStep(tables, bytes, 0, session);
    if (step.ch != ch || step.length != bytes.size())
        return false;
    out += bytes;
    return true;
}

}  // namespace

struct Codec::Impl {
    std::string codePage;
    std::string error;
    std::shared_ptr<const CodePage> page;  // null when the code page did not open
    const Tables *tables = &emptyTables();
};

Codec::Codec(std::string codePage) : m_impl(std::make_unique<Impl>())
{
    m_impl->codePage = std::move(codePage);
    // iconv takes an empty name as the locale's charset; the device's code page must not
    // depend on how the program was started.
    if (m_impl->codePage.empty()) {
        m_impl->error = "no code page name given";
        return;
    }
    m_impl->page = CodePage::get(m_impl->codePage, m_impl->error);
    if (m_impl->page)
        m_impl->tables = &m_impl->page->tables();
}

Codec::~Codec() = default;

bool Codec::isValid() const
{
    return m_impl->page != nullptr;
}

const std::string &Codec::codePage() const
{
    return m_impl->codePage;
}

const std::string &Codec::error() const
{
    return m_impl->error;
}

std::u32string Codec::decode(BytesView bytes) const
{
    const Tables &tables = *m_impl->tables;
    Session session(m_impl->page.get());
    std::u32string text(bytes.size(), U'\0');
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const Step step = decodeStep(tables, bytes, at, session);
        text[count++] = step.ch;
        at += step.length;
    }
    text.resize(count);
    return text;
}

Bytes Codec::encode(std::u32string_view text) const
{
    const Tables &tables = *m_impl->tables;
    Session session(m_impl->page.get());
    Bytes bytes;
    bytes.reserve(text.size());
    for (const char32_t ch : text) {
        if (isReserved(ch)) {
            bytes.push_back(static_cast<char>(ch - kReservedBase));
            continue;
        }
        const std::uint32_t entry = tables.encoding(ch);
        if (entry != kNoEntry)
            appendEntry(bytes, entry);
        else if (!tables.hasLonger || !encodeLonger(tables, ch, session, bytes))
            bytes.push_back(static_cast<char>(tables.question));
    }
    return bytes;
}

bool Codec::canEncode(char32_t ch) const
{
    if (isReserved(ch))
        return true;
    const Tables &tables = *m_impl->tables;
    if (tables.encoding(ch) != kNoEntry)
        return true;
    if (!tables.hasLonger)
        return false;
    Session session(m_impl->page.get());
    Bytes scratch;
    return encodeLonger(tables, ch, session, scratch);
}

std::size_t Codec::charEnd(BytesView bytes, std::size_t chars) const
{
    const Tables &tables = *m_impl->tables;
    Session session(m_impl->page.get());
    std::size_t at = 0;
    for (; chars > 0 && at < bytes.size(); --chars)
        at += decodeStep(tables, bytes, at, session).length;
    return at;
}

// Our own texts are valid UTF-8, so there is no need to go through iconv and its descriptors.
// A byte that does not start a well-formed sequence (overlong, surrogate, beyond U+10FFFF,
// truncated) becomes one U+FFFD, and decoding goes on with the next byte.
std::u32string Codec::fromUtf8(std::string_view utf8)
{
    std::u32string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::uint8_t lead = byteAt(utf8, at);
        if (lead < 0x80) {
            text.push_back(lead);
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t ch = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            ch = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            ch = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            ch = lead & 0x07;
            least = 0x10000;
        }
        std::size_t taken = length == 0 ? 0 : 1;
        for (; taken < length && at + taken < utf8.size(); ++taken) {
            const std::uint8_t next = byteAt(utf8, at + taken);
            if ((next & 0xC0) != 0x80)
                break;
            ch = (ch << 6) | (next & 0x3F);
        }
        if (length != 0 && taken == length && ch >= least && ch <= 0x10FFFF &&
            (ch < 0xD800 || ch > 0xDFFF)) {
            text.push_back(ch);
            at += length;
        } else {
            text.push_back(U'\uFFFD');
            ++at;
        }
    }
    return text;
}

std::string Codec::toUtf8(std::u32string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (char32_t ch : text) {
        if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            ch = U'\uFFFD';
        if (ch < 0x80) {
            utf8.push_back(static_cast<char>(ch));
        } else if (ch < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else if (ch < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (ch >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return utf8;
}

std::string unknownCodePageMessage(const Codec &codec)
{
    return "unknown code page '" + codec.codePage() + "': " + codec.error();
}

}  // namespace cid
