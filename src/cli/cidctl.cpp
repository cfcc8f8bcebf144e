#include "cli/cidctl.h"

#include "cli/configfile.h"
#include "cli/format.h"
#include "cli/journalcommand.h"
#include "cli/parallel.h"
#include "cli/ports.h"
#include "cli/run.h"

#ifndef CIDCONF_VERSION
#define CIDCONF_VERSION "unknown"
#endif

namespace cid::cli {

namespace {

// A run a stop signal ended exits as a shell reports a program the signal killed, 128 + the
// signal, whatever the command found: the messages have said what the unit holds.
int signalled(const Host &host, int status)
{
    const int signal = host.stopSignal ? host.stopSignal() : 0;
    return signal > 0 ? 128 + signal : status;
}

// `onlyHelp`: what went to stdout was the help or the version, which a reader may leave
// before its end.
int runCommand(const std::vector<std::string> &args, Host &host, bool &onlyHelp)
{
    std::string configNote;
    const Expected<FileDefaults> defaults = readConfigFile(host.configFile, configNote);
    const ParsedArguments parsed = parseArguments(args, defaults ? *defaults : FileDefaults{});
    const Options &o = parsed.options;
    onlyHelp = o.help || o.version;
    if (o.help) {
        host.out << kUsage << std::flush;
        return kExitDone;
    }
    if (o.version) {
        host.out << "cidctl " << CIDCONF_VERSION << '\n' << std::flush;
        return kExitDone;
    }
    if (!configNote.empty())
        host.err << "cidctl: " << configNote << '\n' << std::flush;
    if (!defaults) {
        host.err << "cidctl: " << defaults.error().message << '\n' << std::flush;
        return kExitUsage;
    }
    if (!parsed.error.empty()) {
        host.err << "cidctl: " << parsed.error << "\nTry 'cidctl --help'.\n" << std::flush;
        return kExitUsage;
    }
    if (o.command == Command::Ports) {
        for (const SerialPort &p : listedPorts(host))
            host.out << portLine(p) << '\n';
        host.out.flush();
        return kExitDone;
    }
    if (o.command == Command::Journal)
        return listJournal(o, host);

    const Codec codec(o.codepage);
    Run run(host, o, codec);
    if (!codec.isValid()) {
        run.say(unknownCodePageMessage(codec));
        return kExitUsage;
    }
    if (isParallelWrite(o))
        return runParallelWrite(o, host);
    std::string error;
    const auto port = choosePort(o, host, error);
    if (!port) {
        run.say(error);
        return kExitUsage;
    }
    run.setPort(*port);
    run.setCommandLine(args);

    // The commands that can report as JSON print their report once they are done, whatever the
    // outcome: a script reads one object either way.
    const auto reported = [&](std::string_view command, int status) {
        status = signalled(host, status);
        if (o.json) {
            host.out << reportJson(run.report(command, status)) << '\n';
            host.out.flush();
        }
        return status;
    };
    switch (o.command) {
        case Command::Info:
            return reported("info", run.finish(run.info()));
        case Command::Read:
            return reported("read", run.finish(run.read()));
        case Command::Write:
            return reported("write", run.finish(o.dryRun ? run.dryRun() : run.write()));
        case Command::SmsClear:
            return reported("sms-clear", run.finish(run.smsClear()));
        case Command::SmsExport:
            return run.finish(run.smsExport());
        case Command::SmsImport:
            return run.finish(run.smsImport());
        case Command::FactoryReset:
            return reported("factory-reset", run.finish(run.factoryReset()));
        case Command::Monitor:
            return run.finish(run.monitor());
        case Command::Diff:
            return reported("diff", run.finish(run.diff()));
        case Command::Show:
            return run.finish(run.show());
        case Command::Ports:
        case Command::Journal:
        case Command::None:
            break;
    }
    return kExitUsage;
}

}  // namespace

std::string engineLanguage(const std::string &localeLanguage)
{
    return localeLanguage == "zh_CN" ? "zh_CN" : "en";
}

int runCidctl(const std::vector<std::string> &args, Host &host)
{
    bool onlyHelp = false;
    const int status = signalled(host, runCommand(args, host, onlyHelp));
    // What was printed must have arrived: a reader that went away or a full disk is a failure,
    // whatever the device did. The help is the exception: a reader may stop after what it
    // wanted (cidctl --help | head).
    host.out.flush();
    if (!host.out.fail() || (onlyHelp && host.outReaderLeft && host.outReaderLeft()))
        return status;
    host.err << "cidctl: cannot write the output: the reader went away or the disk is full\n"
             << std::flush;
    return status == kExitDone ? kExitFailed : status;
}

}  // namespace cid::cli
