#pragma once

// What stands between a click and the unit: the window's buttons and menu items come here, and
// a command goes on only once nothing speaks against it. A command that would end another half
// done, lose edits nobody kept, or erase what nothing brings back (a reset, a delete) is asked
// about first, with No as the default answer; text the code page cannot hold is refused, naming
// where it stands. Before the window has its commands, a click does nothing.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "base/codec.h"
#include "base/seams.h"
#include "protocol/outcome.h"
#include "ui/textcodec.h"

namespace cid {
class PageActions;
class Tcomtest;
class tmonitor;
}  // namespace cid

namespace cid::ui {

class SettingsPage;
class SmsPage;

// What the buttons and menu items do. The profile and CSV commands are the Configurator's.
struct WindowCommands {
    PageActions *actions = nullptr;
    Tcomtest *com = nullptr;
    // The engine the actions drive: what runs, and stopping it.
    tmonitor *engine = nullptr;
    std::function<void()> saveProfile;
    std::function<void()> loadProfile;
    std::function<void()> compareWithProfile;
    // The SMS grid to and from a CSV file.
    std::function<void()> exportSmsCsv;
    std::function<void()> importSmsCsv;
    // Ends the program ("Exit"); unset: QCoreApplication::quit.
    std::function<void()> quit;
    // Loads the profile at this path, as "Recent Profiles" offers it.
    std::function<void(const QString &path)> loadProfileFile;
};

// Edits counted per page, and the count a write, a read or a profile last took up; the counts
// when the command under way started.
struct PageEdits {
    int settings = 0;
    int sms = 0;
    int settingsKept = 0;
    int smsKept = 0;
    int settingsAtStart = 0;
    int smsAtStart = 0;

    bool settingsEdited() const { return settings != settingsKept; }
    bool smsEdited() const { return sms != smsKept; }
    // A command started, or ended: what a page showed when it started is on the unit now, or
    // came from it, once it completed.
    void started();
    void ended(const Outcome &outcome);
    // A profile was saved from the pages or loaded into them.
    void kept();
};

class CommandGate : public QObject {
    Q_OBJECT
public:
    CommandGate(const Codec &codec, MessageBox &box, SettingsPage &settings, SmsPage &sms,
                const PageEdits &edits);

    void setCommands(WindowCommands commands) { m_commands = std::move(commands); }
    const WindowCommands &commands() const { return m_commands; }

    // Opens `port`, or closes the open one. Closing ends what runs; only a command that changes
    // the unit is worth a question (a read loses nothing there), but either is stopped and its
    // end said before the port closes.
    void openOrClosePort(const std::string &port);
    void readVersion();
    void readSettings();
    void writeSettings();
    void readSmsTable();
    void writeSmsTable();
    void clearSmsTable();
    void factoryReset();
    void clearSmsDisplay();
    void clearReceivedLog();
    void clearSentLog();
    void toggleMonitor();
    void loadProfile();
    void loadProfileFile(const QString &path);
    void saveProfile();
    void compareWithProfile();
    void exportSmsCsv();
    void importSmsCsv();
    void quit();
    void stop();

    bool running() const;
    // A command ended. Once the unit has confirmed a reset, the pages are read back from it
    // (the settings, then the SMS table), so that they show what it holds now, which need not
    // be empty.
    void ended(const Outcome &outcome);
    // True when nothing runs and no page holds edits that would be lost, or the user agreed to
    // go on (`question`: "Exit anyway?"); what ran is then stopped and its end reported.
    bool mayLoseWork(const QString &question);
    // mayLoseWork for leaving the program.
    bool mayExit();
    // mayLoseWork before a profile replaces what the pages show.
    bool mayLoadProfile();
    // Set while the gate itself stops a command for the next one.
    bool replacing() const { return m_replacing; }

private:
    // Commands that need no question: nothing happens before the window has them.
    void onActions(void (PageActions::*command)());
    static void call(const std::function<void()> &command);
    // Shows why the text cannot go to the device as it stands; true when there was a reason.
    bool refuseUnencodable(const std::optional<Unencodable> &found);
    // "The SMS table write is running (entry 34 of 64)."
    QString runningText() const;
    // True when nothing runs, or the user agreed to stop what runs so that `next` (a verb
    // phrase: "read the settings") can start; what ran is then stopped and its end reported.
    bool mayReplaceRunning(const QString &next, Result how = Result::Replaced);
    void stopRunning(Result how);
    // Asks `question` (Yes / No, No the default), then mayReplaceRunning(next).
    bool mayErase(const QString &question, const QString &next);

    const Codec &m_codec;
    MessageBox &m_box;
    SettingsPage &m_settings;
    SmsPage &m_sms;
    const PageEdits &m_edits;
    WindowCommands m_commands;
    bool m_replacing = false;
    enum class ReadBack { None, Settings, Sms };
    ReadBack m_readBack = ReadBack::None;
    void readBack();
};

}  // namespace cid::ui
