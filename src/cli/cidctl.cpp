#include "cli/cidctl.h"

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

int runCommand(const std::vector<std::string> &args, Host &host)
{
    const ParsedArguments parsed = parseArguments(args);
    const Options &o = parsed.options;
    if (o.help) {
        host.out << kUsage << std::flush;
        return kExitDone;
    }
    if (o.version) {
        host.out << "cidctl " << CIDCONF_VERSION << '\n' << std::flush;
        return kExitDone;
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
            return reported("write", run.finish(run.write()));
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

int runCidctl(const std::vector<std::string> &args, Host &host)
{
    const int status = runCommand(args, host);
    // What was printed must have arrived: a reader that went away or a full disk is a failure,
    // whatever the device did.
    host.out.flush();
    if (!host.out.fail())
        return status;
    host.err << "cidctl: cannot write the output: the reader went away or the disk is full\n"
             << std::flush;
    return status == kExitDone ? kExitFailed : status;
}

}  // namespace cid::cli
