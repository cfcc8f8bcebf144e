/*
 * Keeps one process-wide translation function and fills %1..%9 markers in translated texts.
 */
#include "base/translate.h"

#include <utility>
#include <vector>

namespace cid {

namespace {
TranslationBackend &backend()
{
    // Starts empty, so translate gives back the source text until a backend is set.
    static TranslationBackend installed;
    return installed;
}
}  // namespace

void setTranslationBackend(TranslationBackend b)
{
    backend() = std::move(b);
}

std::string translate(const char *context, const char *source)
{
    if (const TranslationBackend &b = backend())
        return b(context, source);
    return source;
}

std::string fillArguments(std::string_view text, std::initializer_list<std::string_view> args)
{
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only one digit is read: "%10" becomes the first argument followed by '0'. A marker with
        // no matching argument, such as "%3" with two arguments, stays as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace cid
