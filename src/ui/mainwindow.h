#pragma once

// The main window TForm2: the top band (version labels, port choice, link pictures), the three
// pages, the menu bar of commands and the status bar. It implements the views the engine and
// the port connection write to, and follows the engine's steps in its transfer bar; the
// Configurator wires it to them. Its click handlers are one-line forwards to the command gate,
// which asks what must be asked before a command reaches the unit.

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "protocol/outcome.h"
#include "ui/commandgate.h"
#include "ui/textcodec.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class QCloseEvent;

namespace cid::ui {

class SettingsPage;
class SmsPage;
class DebugPage;

class MainWindow : public QMainWindow,
                   public VersionView,
                   public StatusView,
                   public LinkView,
                   public PortListView,
                   public EngineObserver {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 911;
    static constexpr int kClientHeight = 578;

    MainWindow(const Codec &codec, MessageBox &messageBox, QWidget *parent = nullptr);
    ~MainWindow() override;

    SettingsPage &settingsPage() const;
    SmsPage &smsPage() const;
    DebugPage &debugPage() const;
    QComboBox *portCombo() const;     // cbb_serial
    QPushButton *openButton() const;  // btn_opencom
    QTabWidget *pages() const;        // pgc1
    QLabel *progressPanel() const;    // stat1 panel 0
    QLabel *replyPanel() const;       // stat1 panel 1
    QProgressBar *transferBar() const;
    // "Stop", beside the transfer bar while a command runs; Esc presses it.
    QPushButton *stopButton() const;
    // Which link picture is in front.
    LinkPicture linkPicture() const;
    // The port to open: the shown entry's device path, or the text the user typed.
    std::string portName() const;

    // What the buttons and menu items do (ui/commandgate.h).
    using Commands = WindowCommands;
    void setCommands(Commands commands);
    // The Tools menu's log items. traceToFile is asked to start (true) or stop (false) the
    // trace and says whether one runs afterwards; the item's tick follows that answer.
    struct LogCommands {
        std::function<bool(bool on)> traceToFile;
        std::function<void()> saveDebugLog;
    };
    void setLogCommands(LogCommands commands) { m_logCommands = std::move(commands); }
    // The Tools menu's transfer options, each told when its tick changes.
    struct TransferOptions {
        std::function<void(bool on)> fastAnswers;
        std::function<void(bool on)> checkWritten;
    };
    void setTransferOptions(TransferOptions options) { m_transferOptions = std::move(options); }
    QAction *fastAnswersAction() const;   // "Fast Answers", checkable, off
    QAction *checkWrittenAction() const;  // "Check What Was Written", checkable, off
    QAction *traceAction() const;         // "Trace to File…", checkable
    QAction *saveDebugLogAction() const;  // "Save Debug Log…"
    // "Add a Byte Order Mark to Exported CSV (for Excel)", checkable, on.
    QAction *csvByteOrderMarkAction() const;
    // "Show a Box When a Command Completes", checkable, on. Off, a completed command says so in
    // the status bar alone; a failure always has its box.
    QAction *boxOnCompletionAction() const;
    bool boxOnCompletion() const;
    // "Recent Profiles": one item per profile, newest first, each loading its file; the menu is
    // greyed out while the list is empty.
    QMenu *recentProfilesMenu() const;
    void setRecentProfiles(const QStringList &paths);
    // A command of the window's own (a save, a load, an import) did what it should: the status
    // bar says so (`statusText`: in other words), and a box too unless the user turned those
    // off.
    void sayCompleted(const std::string &utf8Text, const std::string &statusText);
    void sayCompleted(const std::string &utf8Text) { sayCompleted(utf8Text, utf8Text); }

    // The click handlers: one-line forwards to the gate.
    void btn_opencomClick();
    void btn_rmacClick();
    void btn1Click();
    void btn2Click();
    void btn_area_rClick();
    void btn_area_wClick();
    void btn_area_allclrClick();
    void btn_clearmmoClick();
    void btn_c_rClick();
    void btn_c_sClick();
    void btn_monitorClick();
    void N5Click();
    void N4Click();
    void N3Click();
    void N1Click();
    void compareWithProfileClick();
    void stopClick();

    // Edits the user made that neither a write to the unit, a read from it nor a profile has
    // taken up since, per page.
    bool settingsEdited() const { return m_edits.settingsEdited(); }
    bool smsEdited() const { return m_edits.smsEdited(); }
    // A profile was saved from the pages or loaded into them: they hold nothing that would be
    // lost.
    void pagesKept();
    // The line hung up: what the labels say of the unit no longer stands.
    void clearVersionLabels();
    // The text of the box that goes with an end (the engine's end wording): an end that left
    // the unit other than asked says how it ended and what the unit now holds.
    std::string endText(const Outcome &outcome) const;
    // The engine's box for an end: endText, or nothing for a completed command while the boxes
    // that say so are turned off (ended() then puts the text in the status bar).
    std::string boxText(const Outcome &outcome);

    // EngineObserver: the SMS table transfer's step is shown in a bar beside the panels while
    // one runs.
    void started(Operation op) override;
    void stepped(const Step &step) override;
    void ended(const Outcome &outcome) override;

    // VersionView
    void setModel(BytesView text) override;
    void setVersion(BytesView text) override;
    void setImei(BytesView text) override;
    // StatusView
    void setProgressPanel(const std::string &utf8) override;
    void setReplyPanel(BytesView text) override;
    void setTimeLabel(const std::string &text) override;
    void setTrueLabel(const std::string &text) override;
    // LinkView
    void setOpenCaption(const std::string &caption) override;
    void showLinkPicture(LinkPicture picture) override;
    // PortListView
    void showPorts(const std::vector<SerialPort> &ports, int select, bool picked) override;
    int shownPort() const override;
    bool portPicked() const override;

signals:
    // The port list was filled afresh.
    void portsShown();
    // The link picture went back to the unplugged cable: the port is closed.
    void linkClosed();
    // F1 or Help › Help for This Page.
    void helpAsked();
    // The link picture shows the plugged cable: a port was opened.
    void linkOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The window's own size is its smallest; more room goes to the pages and the status bar.
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTopBand(QWidget *central);
    void buildMenu();
    void addSmsCsvItems(QMenu *tools);
    void addLogItems(QMenu *tools);
    void addTransferItems(QMenu *tools);
    void addRecentProfiles(QMenu *file);
    void buildStatusBar();
    void installDrag();
    void showAbout();
    void connectPages();
    // Brings the box or SMS cell a refused command names before the user, with the keys on it.
    void showRefusedInput(const RefusedInput &refused);
    bool running() const;

    const Codec &m_codec;
    MessageBox &m_box;
    LogCommands m_logCommands;
    TransferOptions m_transferOptions;
    bool m_portPicked = false;
    // The completed command's text whose box was left out, for the status bar.
    std::string m_quietCompletion;
    PageEdits m_edits;
    std::unique_ptr<CommandGate> m_gate;
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
