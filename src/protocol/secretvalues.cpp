/*
 * Keeps a deduplicated list of secret byte strings, learned from settings records or given
 * directly, and uses it to mask every whole occurrence in a byte stream and to report where a
 * stream's tail might be the start of a secret. Both learning and the end of a command notify the
 * one listener so that held bytes can be rechecked.
 */
#include "protocol/secretvalues.h"

#include <algorithm>

#include "protocol/codecs.h"

namespace cid {

void SecretValues::learnRecord(BytesView record)
{
    ++m_records;
    add(proto::settingsSecrets(record));
}

void SecretValues::learnValues(const std::vector<Bytes> &values)
{
    add(values);
}

void SecretValues::add(std::vector<Bytes> values)
{
    for (Bytes &value : values) {
        // Values under kShortest and values already known are dropped, so every stored value has
        // at least 4 bytes.
        if (value.size() >= kShortest &&
            std::find(m_values.begin(), m_values.end(), value) == m_values.end())
            m_values.push_back(std::move(value));
    }
    // The stable sort keeps values of equal length in the order they were learned.
    std::stable_sort(m_values.begin(), m_values.end(),
                     [](const Bytes &a, const Bytes &b) { return a.size() > b.size(); });
    // The listener fires even when nothing new was added.
    if (onLearned)
        onLearned();
}

void SecretValues::commandEnded()
{
    ++m_ended;
    if (onLearned)
        onLearned();
}

std::vector<bool> SecretValues::occurrences(BytesView bytes) const
{
    std::vector<bool> secret(bytes.size(), false);
    for (const Bytes &value : m_values) {
        // The search resumes one byte past each match, so overlapping occurrences are masked too.
        for (std::size_t at = bytes.find(value); at != BytesView::npos;
             at = bytes.find(value, at + 1))
            std::fill_n(secret.begin() + static_cast<std::ptrdiff_t>(at), value.size(), true);
    }
    return secret;
}

Bytes SecretValues::masked(BytesView bytes) const
{
    Bytes out(bytes);
    const std::vector<bool> secret = occurrences(bytes);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (secret[i])
            out[i] = '*';
    }
    return out;
}

std::size_t SecretValues::unfinishedFrom(BytesView bytes) const
{
    std::size_t from = bytes.size();
    for (const Bytes &value : m_values) {
        // Stopping one byte short of the whole value leaves full matches to occurrences(). For
        // value "1234" and bytes "xx12": length 3 tries "x12" and fails, then length 2 finds "12",
        // so from becomes 2.
        const std::size_t longest = std::min(value.size() - 1, bytes.size());
        for (std::size_t length = longest; length > 0; --length) {
            // A tail that starts at or after the current from cannot move it earlier.
            if (bytes.size() - length >= from)
                break;
            if (BytesView(value).starts_with(bytes.substr(bytes.size() - length))) {
                from = bytes.size() - length;
                break;
            }
        }
    }
    return from;
}

}  // namespace cid
