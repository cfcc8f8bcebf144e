/*
 * Reads a command's input whole: a named file goes to the profile reader, and '-' is read from the
 * host's stdin in 64 KiB chunks under the same size limit.
 */
#include "cli/inputs.h"

#include "cli/options.h"
#include "profile/profile.h"

namespace cid::cli {

Expected<Bytes> readInput(const Host &host, const std::string &file)
{
    if (file != kStdio)
        return profile::readProfileFile(file);
    if (!host.in)
        return makeError(ErrorKind::Invalid, "there is no stdin to read '-' from");
    Bytes content;
    char chunk[65536];
    while (*host.in) {
        host.in->read(chunk, sizeof chunk);
        content.append(chunk, static_cast<std::size_t>(host.in->gcount()));
        // The limit is checked after each chunk, so at most one chunk past
        // profile::kProfileSizeLimit is held before the refusal.
        if (content.size() > profile::kProfileSizeLimit)
            return makeError(ErrorKind::Invalid,
                             "stdin holds more than " +
                                 std::to_string(profile::kProfileSizeLimit / (1024 * 1024)) +
                                 " MiB; nothing was read");
    }
    // The end of input sets failbit along with eofbit, so only badbit tells a read error from the
    // normal end.
    if (host.in->bad())
        return makeError(ErrorKind::Io, "cannot read stdin");
    return content;
}

}  // namespace cid::cli
