#pragma once

// What the configurator's files share: the parts it creates once (the windows, the engine, the
// trace) and the file filters of its dialogs. configurator.cpp makes and wires the parts;
// profilecommands.cpp, csvcommands.cpp and tracecontroller.cpp hold the commands over them.
// Private to src/ui.

#include <QString>

#include <memory>

#include "base/codec.h"
#include "base/logfile.h"
#include "link/portlist.h"
#include "protocol/assembly.h"
#include "protocol/plainnames.h"
#include "protocol/traffictrace.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "ui/configurator.h"
#include "ui/helpwindow.h"
#include "ui/journalwindow.h"
#include "ui/mainwindow.h"
#include "ui/portwatch.h"
#include "ui/profilecomparison.h"
#include "ui/qtmessagebox.h"
#include "ui/watchwindow.h"
#include "ui/windowjournal.h"
#include "ui/writtencheck.h"

namespace cid::ui {

struct Configurator::Parts {
    Options options;
    Codec codec;
    std::unique_ptr<QtMessageBox> ownBox;
    MessageBox *box = nullptr;
    QtPost post;
    QtReplyTimer timer;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<PortList> portList;
    std::unique_ptr<PortWatch> portWatch;
    std::unique_ptr<WatchWindow> watch;
    std::unique_ptr<HelpWindow> help;  // made when first asked for
    std::unique_ptr<EngineAssembly> engine;
    std::unique_ptr<ProfileComparison> comparison;
    std::unique_ptr<WrittenCheck> writtenCheck;
    std::unique_ptr<WindowJournal> journal;        // a row per command that reached a unit
    std::unique_ptr<JournalWindow> journalWindow;  // made when first asked for
    // The trace, while one runs; its file stays open until it stops.
    AppendFile traceFile;
    std::unique_ptr<TrafficTrace> trace;
    bool traceFailing = false;
    // What the window remembers, and the settings file it is kept in (none: nothing is).
    std::unique_ptr<SettingsFile> settings;
    RememberedState remembered;
    RememberedState written;

    explicit Parts(Options o) : options(std::move(o)), codec(options.codePage) {}
};

// The filters of the file dialogs, in the user's language.
QString profileFilter();
QString logFilter();
QString csvFilter();

}  // namespace cid::ui
