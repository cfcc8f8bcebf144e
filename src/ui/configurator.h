#pragma once

// The whole configurator: creates the windows and the services once, in start-up order, and
// wires every button and menu item to them. One object lives for the program's run.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/codec.h"
#include "base/files.h"
#include "base/seams.h"
#include "qtbridge/rememberedstate.h"
#include "link/portlist.h"

namespace cid {
class EngineAssembly;
class LinkHost;
class tmonitor;
using CommandEngine = tmonitor;  // protocol/plainnames.h
class PageActions;
}  // namespace cid

namespace cid::ui {

class MainWindow;
class WatchWindow;
class QtMessageBox;
class ProfileComparison;

class Configurator {
public:
    enum class FileMode { Save, Open, SaveLog };
    // Asks the user for a profile file (SaveLog: a log file to write); nothing when cancelled.
    using FileChooser = std::function<std::optional<QString>(
        FileMode mode, const QString &startFolder, const QString &proposedName)>;

    struct Options {
        std::string codePage = "GBK";
        // Default: a modal QMessageBox over the main window.
        MessageBox *messageBox = nullptr;
        // Default: the file dialogs.
        FileChooser chooseFile;
        // Colon-separated ports put in front of the port list (the demo's pty). Unset: the
        // CIDCONF_PORTS environment variable.
        std::optional<std::string> extraPorts;
        // Where the port list finds the system's serial devices, and watches them come and go.
        PortRoots portRoots;
        // Show the main window at once, as at start-up.
        bool show = true;
        // Ends the program ("Exit"); unset: QCoreApplication::quit.
        std::function<void()> quit;
        // The port of the simulated unit the window was started with, if it was: the title
        // and the status bar say that this is a demo.
        std::optional<std::string> demoPort;
        // The settings file the window remembers its state in from one run to the next (the
        // program's cidconf.conf); empty: nothing is remembered, read or written.
        QString settingsFile;
        // The journal of every unit; unset: $CIDCONF_JOURNAL, else the default place
        // (~/.local/share/cidconf/journal.sqlite3); empty: no journal is kept.
        std::optional<QString> journalFile;
    };

    explicit Configurator(Options options);
    ~Configurator();
    Configurator(const Configurator &) = delete;
    Configurator &operator=(const Configurator &) = delete;

    MainWindow &mainWindow();
    WatchWindow &watchWindow();
    LinkHost &link();
    tmonitor &engine();
    PageActions &actions();
    const Codec &codec() const;

    // "Save Profile" and "Loading Profile" (the window's N4 and N5).
    void saveProfile();
    void loadProfile();
    // "Recent Profiles": loads the profile at `path`. One that is no longer there is said, and
    // leaves the list.
    void loadProfile(const QString &path);
    // "Compare with Profile…" in the Tools menu.
    void compareWithProfile();
    ProfileComparison &profileComparison();

    // "Export SMS Table to CSV…" and "Import SMS Table from CSV…" in the Tools menu: the grid to
    // and from the file cidctl's "sms export" and "sms import" use.
    void exportSmsCsv();
    void importSmsCsv();

    // "Trace to File…": starts a trace of the link's traffic into a file the user chooses
    // (appended to; see protocol/traffictrace.h), or stops it. Whether a trace runs now.
    bool setTrace(bool on);
    bool tracing() const;
    // "Save Debug Log…": the GPRS Debug page's two memos, labelled, into a UTF-8 text file.
    void saveDebugLog();

    // The folder the profile dialogs start in: "config/" beside the program, when it exists.
    static QString profileFolder();

    // F1: the help of the page in view.
    void showHelp();

private:
    void markDemo(const QString &port);
    // The folders the file dialogs start in, each remembered apart: where the last profile was
    // saved or loaded, and where the last CSV file was.
    enum class Folder { Profiles, Csv };
    QString startFolder(Folder folder) const;
    QString &rememberedFolder(Folder folder) const;
    // Asks for a file of `folder`'s kind, starting where the last one was; the folder of the
    // file chosen is remembered.
    std::optional<QString> chooseFile(FileMode mode, Folder folder, const QString &proposed,
                                      const QString &filter);
    // The one way a file is chosen: the file chooser of the options, or a file dialog with the
    // filter, starting in `folder`.
    std::optional<QString> chooseFile(FileMode mode, const QString &folder, const QString &proposed,
                                      const QString &filter);
    // Asks for a file to open and reads it: its content, and its name in `chosen`; nothing when
    // the user cancelled or it could not be read (the box has said why).
    std::optional<Bytes> readChosenFile(Folder folder, const QString &filter, QString &chosen);
    // How a chosen file is to be written: replaced after asking whether a file that is there may
    // go (saves), replaced without that question (the debug log), or added to (the trace).
    enum class Writing { ReplaceAsking, Replace, Append };
    // Whether `chosen` is to be written, and with which options, once the user has been asked
    // what only they can decide: a file that is there (`ReplaceAsking`), a read-only file. What
    // no answer could change (a link another user planted, a link to nothing, a pipe, a device,
    // a folder, a folder that cannot take the file) is said at once, before any question.
    // Nothing when nothing is to be written.
    std::optional<OutputOptions> confirmOutput(const QString &chosen, Writing writing);
    // Asks where to save `content` (proposing `proposed`), asks before replacing a file, writes
    // it atomically and says how that went: `done` (translated) when it worked, the error
    // otherwise. The file, once it is written.
    std::optional<QString> saveChosenFile(BytesView content, Folder folder, const QString &proposed,
                                          const QString &filter, const char *done);
    // Fills the pages from a profile read from `path`, and says how that went.
    void putProfile(const Bytes &content, const QString &path);
    // What the window remembers: put back at start, and written when it changes.
    void restoreState();
    void rememberProfile(const QString &path);
    // Tools > Journal…
    void showJournal();
    void startJournal();
    void forgetProfile(const QString &path);
    // Writes the remembered state when it changed since it was last written; a problem with the
    // settings file is said in the status bar, once.
    void remember();
    void wire();
    // Lists the ports again after devices came or went, or the port was closed.
    void relistPorts();
    // A trace write failed: the trace stops and the user hears why.
    void traceFailed();

    struct Parts;
    std::unique_ptr<Parts> m;
};

// Freed large buffers go straight back to the system, and a free top of the heap is given back
// early. A flood of received bytes passes megabytes through the window each second (receive
// buffers, their copies, decoded log text); with glibc's adaptive thresholds those would be
// served from the heap and stay resident long after the flood. Call once, before the window
// is made.
void keepLargeBuffersReturnable();

}  // namespace cid::ui
