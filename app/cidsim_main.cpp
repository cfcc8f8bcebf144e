// cidsim: a simulated converter on a pseudo-terminal. Prints the port path as its first line,
// then answers like the real unit until it is told to stop.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "sim/ptyhost.h"

namespace {

// Exit status for a command line that cannot be used; main returns it when parseArgs reports an
// error, before anything is opened.
constexpr int kBadUsage = 2;

// Printed on stdout by --help; every option it lists has a branch in parseArgs, and the widths it
// quotes are the ones the field checks enforce.
const char kUsage[] =
    "usage: cidsim [options]\n"
    "Serves a simulated GSM/GPRS Contact-ID converter on a pseudo-terminal and prints the\n"
    "port to open as the first line on stdout.\n"
    "\n"
    "  --model TEXT          model name in the version reply (12 characters)\n"
    "  --version TEXT        firmware version in the version reply (13 characters)\n"
    "  --imei TEXT           module IMEI in the version reply (15 characters)\n"
    "  --latency MS          delay before the first byte of each reply (default 20)\n"
    "  --rate BPS            bytes per second on the line, 0 = unpaced (default 11520)\n"
    "  --split GAP_MS        send each reply in two halves, GAP_MS apart\n"
    "  --bursts N            with --split: N pieces instead of two\n"
    "  --garbage             answer every request with as many bytes of noise\n"
    "  --repeat GAP_MS       send every reply a second time, GAP_MS after the first\n"
    "  --noise-before        send one byte of noise in front of every reply\n"
    "  --stale               send the previous reply again before each reply\n"
    "  --short-version N     send the version reply N bytes short, its line end kept\n"
    "  --chatter-in-replies  print a GPRS debug line into the middle of every reply\n"
    "  --chatter-before-replies  print a GPRS debug line just before every reply\n"
    "  --chatter-after-replies   print a GPRS debug line just after every reply\n"
    "  --loopback            send every byte straight back, as a loopback plug does\n"
    "  --answer-version      answer every request with the version reply\n"
    "  --silent              never answer\n"
    "  --ignore-every N      leave requests N, 2N, 3N, ... unanswered\n"
    "  --hangup-after N      hang up once request N has been answered\n"
    "  --chatter MS          print GPRS debug lines every MS milliseconds\n"
    "  --chatter-text TEXT   with --chatter: the lines carry TEXT, in which \\r \\n \\t \\xNN\n"
    "                        and \\\\ stand for those bytes (a unit passing on control bytes)\n"
    "  --state FILE          keep settings and SMS table in FILE between runs\n"
    "  --ignore-writes       acknowledge settings and SMS writes but store nothing\n"
    "  --refuse-writes       answer settings and SMS writes with ERROR and store nothing\n"
    "  --exit-with-parent    end when the process that started cidsim ends\n"
    "  --help                show this text\n";

// The host the signal handler stops. main sets it only once open() has succeeded and clears it
// after run() returns, so a signal outside that span finds null and does nothing.
cid::sim::PtyHost *g_host = nullptr;

// Runs for SIGTERM, SIGINT and SIGHUP once main installs it; asking the host to stop is what makes
// run() return and main exit normally.
void onStopSignal(int)
{
    if (g_host)
        g_host->stop();
}

// Filled by parseArgs: options goes to PtyHost as it is, while exitWithParent and help are acted
// on by main itself.
struct Args {
    cid::sim::HostOptions options;
    bool exitWithParent = false;
    bool help = false;
};

// "\\r", "\\n", "\\t", "\\xNN" and "\\\\" as the bytes they name; nothing for any other escape.
std::optional<cid::Bytes> unescaped(std::string_view text)
{
    // Walks the text byte by byte: bytes other than a backslash are copied as they are, and each
    // escape becomes one byte.
    cid::Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // A backslash as the last byte has nothing to name, so the whole text is refused rather
        // than cut short.
        if (++i >= text.size())
            return std::nullopt;
        const char c = text[i];
        if (c == 'r' || c == 'n' || c == 't' || c == '\\') {
            // Maps the letter to its control byte; a doubled backslash gives one backslash.
            out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : '\\');
        } else if (c == 'x' && i + 2 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // The two hex digits read base 16, so "\x41" gives the byte 0x41; fewer than two hex
            // digits after the x fall to the refusal below.
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            // Skips the two digits; the loop's own ++i then moves past the second one.
            i += 2;
        } else {
            // Any other letter after a backslash refuses the whole text, so a typo is reported
            // instead of being sent.
            return std::nullopt;
        }
    }
    return out;
}

// from_chars must use up the whole text and land inside [low, high]. "12ms" fails because parsing
// stops at 'm', an empty text fails with invalid_argument, and "-5" parses but falls below a low
// of 0; a value too large for int fails as out of range.
std::optional<int> parseNumber(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Returns an error text, or nothing when the command line is good.
std::optional<std::string> parseArgs(int argc, char **argv, Args &args)
{
    cid::sim::HostOptions &o = args.options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> inlineValue;
        // Only "--name=value" is split: "--rate=0" becomes name "--rate" with inline value "0".
        // "-h=x" stays whole and ends as an unknown option.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // A flag refuses an inline value such as "--silent=1"; the next argument is never taken,
        // so it is parsed as an option of its own.
        const auto flag = [&](bool &target) -> std::optional<std::string> {
            if (inlineValue)
                return name + " takes no value";
            target = true;
            return std::nullopt;
        };
        // The inline value wins; otherwise the next argument is taken whatever it looks like, so
        // "--state --silent" stores "--silent" as the file name.
        const auto value = [&](std::string &target) -> std::optional<std::string> {
            if (inlineValue) {
                target = *inlineValue;
            } else if (i + 1 < argc) {
                target = argv[++i];
            } else {
                return name + " needs a value";
            }
            return std::nullopt;
        };
        // Takes the value as value() does, then checks it with parseNumber; the error quotes the
        // text that was refused.
        const auto number = [&](int &target, int low, int high) -> std::optional<std::string> {
            std::string text;
            if (auto error = value(text))
                return error;
            const auto parsed = parseNumber(text, low, high);
            if (!parsed)
                return name + " needs a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not '" + text + "'";
            target = *parsed;
            return std::nullopt;
        };

        // A field of the version reply: a longer text would not fit its place in the reply.
        // Its width counts bytes, as the reply does.
        const auto field = [&](std::string &target,
                               std::size_t width) -> std::optional<std::string> {
            // The width is compared with size(), which counts bytes, so a multi-byte character
            // uses up more than one place.
            std::string text;
            if (auto error = value(text))
                return error;
            if (text.size() > width)
                return name + " takes at most " + std::to_string(width) +
                       " characters (its field in the version reply), not '" + text + "'";
            target = text;
            return std::nullopt;
        };

        // Each option assigns its own target, so an option given twice keeps its last value.
        std::optional<std::string> error;
        if (name == "--model")
            error = field(o.identity.model, cid::sim::kModelWidth);
        else if (name == "--version")
            error = field(o.identity.version, cid::sim::kVersionWidth);
        else if (name == "--imei")
            error = field(o.identity.imei, cid::sim::kImeiWidth);
        else if (name == "--latency")
            error = number(o.timing.latencyMs, 0, 600000);
        else if (name == "--rate")
            error = number(o.timing.bytesPerSecond, 0, 100000000);
        else if (name == "--split")
            error = number(o.timing.splitGapMs, 0, 600000);
        else if (name == "--bursts")
            error = number(o.timing.bursts, 2, 100000);
        else if (name == "--garbage")
            error = flag(o.timing.garbage);
        else if (name == "--repeat")
            error = number(o.timing.repeatGapMs, 0, 600000);
        else if (name == "--chatter-in-replies")
            error = flag(o.timing.chatterInReplies);
        else if (name == "--chatter-before-replies")
            error = flag(o.timing.chatterBeforeReplies);
        else if (name == "--chatter-after-replies")
            error = flag(o.timing.chatterAfterReplies);
        else if (name == "--loopback")
            error = flag(o.timing.loopback);
        else if (name == "--answer-version")
            error = flag(o.timing.versionForEverything);
        else if (name == "--silent")
            error = flag(o.timing.silent);
        else if (name == "--ignore-every")
            error = number(o.timing.ignoreEvery, 1, 1000000000);
        else if (name == "--hangup-after")
            error = number(o.timing.hangupAfter, 1, 1000000000);
        else if (name == "--chatter")
            error = number(o.chatterMs, 1, 3600000);
        else if (name == "--chatter-text") {
            std::string text;
            error = value(text);
            if (!error) {
                // chatterText is left empty when an escape is bad, and the error below is set.
                o.chatterText = unescaped(text);
                if (!o.chatterText)
                    error = "--chatter-text knows only the escapes \\r \\n \\t \\xNN and \\\\";
            }
        } else if (name == "--state")
            error = value(o.stateFile);
        else if (name == "--ignore-writes")
            error = flag(o.ignoreWrites);
        else if (name == "--refuse-writes")
            error = flag(o.refuseWrites);
        else if (name == "--noise-before")
            error = flag(o.timing.noiseBefore);
        else if (name == "--stale")
            error = flag(o.timing.staleBefore);
        else if (name == "--short-version")
            error = number(o.timing.shortVersion, 1, 60);
        else if (name == "--exit-with-parent")
            error = flag(args.exitWithParent);
        else if (name == "--help" || name == "-h")
            error = flag(args.help);
        else
            error = "unknown option '" + name + "'";
        // The first error ends parsing; later arguments are not looked at.
        if (error)
            return error;
    }
    // Every argument was accepted.
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv)
{
    Args args;
    // Errors go to stderr with a pointer to --help and exit with kBadUsage before any
    // pseudo-terminal exists.
    if (const auto error = parseArgs(argc, argv, args)) {
        std::cerr << "cidsim: " << *error << "\nTry 'cidsim --help'.\n";
        return kBadUsage;
    }
    // help is checked only after the whole line parsed, so "--help --bogus" still fails as bad
    // usage.
    if (args.help) {
        std::cout << kUsage;
        return 0;
    }

    if (args.exitWithParent) {
        // The parent may already be gone by the time the request is made; then the signal
        // never comes, and only a changed parent tells.
        const pid_t parent = ::getppid();
        // Asks the kernel to send SIGTERM when the parent ends. Until the handler is installed
        // below, that signal has its default effect and ends the process.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            std::cerr << "cidsim: cannot follow the parent process: " << std::strerror(errno)
                      << "\n";
            return 1;
        }
        // A parent that changed between the two getppid calls was already gone when the request
        // was made; this ends at once with 0.
        if (::getppid() != parent)
            return 0;
    }

    // Sends the host's notices to stderr with the program's prefix, so stdout carries only the
    // port path.
    args.options.notice = [](const std::string &text) { std::cerr << "cidsim: " << text << "\n"; };
    cid::sim::PtyHost host(args.options);
    // Fails before any path is printed, so a reader waiting for the first line sees end of file
    // instead.
    if (!host.open()) {
        std::cerr << "cidsim: " << host.error() << "\n";
        return 1;
    }

    // Set before the handlers are installed, so the first signal they catch already has a host to
    // stop.
    g_host = &host;
    // Value-initialised, so sa_flags is zero and no flags are set.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    // The first line of stdout is the port path, flushed at once: stdout to a pipe is fully
    // buffered, and a reader would otherwise wait while run() blocks.
    std::printf("%s\n", host.slavePath().c_str());
    std::fflush(stdout);

    // Blocks serving the line until stop() is called or the host fails.
    const bool ok = host.run();
    // Cleared before the host is destroyed at the end of main, so a late signal cannot reach it.
    g_host = nullptr;
    if (!ok) {
        std::cerr << "cidsim: " << host.error() << "\n";
        return 1;
    }
    return 0;
}
