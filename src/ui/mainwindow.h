#pragma once

// The main window TForm2: the top band (version labels, port choice, link pictures), the three
// pages, the menu bar of commands and the status bar. It implements the views the engine and
// the port connection write to, and follows the engine's steps in its transfer bar; the
// Configurator wires it to them. Its click handlers are one-line forwards to the page actions.

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "protocol/outcome.h"
#include "ui/textcodec.h"

class QAction;
class QComboBox;
class QMenu;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace cid {
class PageActions;
class Tcomtest;
}  // namespace cid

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
    // Which link picture is in front.
    LinkPicture linkPicture() const;
    // The port to open: the shown entry's device path, or the text the user typed.
    std::string portName() const;

    // What the buttons and menu items do. The profile commands are the Configurator's.
    struct Commands {
        PageActions *actions = nullptr;
        Tcomtest *com = nullptr;
        std::function<void()> saveProfile;
        std::function<void()> loadProfile;
        std::function<void()> compareWithProfile;
        // The SMS grid to and from a CSV file (the Configurator's).
        std::function<void()> exportSmsCsv;
        std::function<void()> importSmsCsv;
    };
    void setCommands(Commands commands) { m_commands = std::move(commands); }
    // The Tools menu's log items. traceToFile is asked to start (true) or stop (false) the
    // trace and says whether one runs afterwards; the item's tick follows that answer.
    struct LogCommands {
        std::function<bool(bool on)> traceToFile;
        std::function<void()> saveDebugLog;
    };
    void setLogCommands(LogCommands commands) { m_logCommands = std::move(commands); }
    QAction *traceAction() const;         // "Trace to File…", checkable
    QAction *saveDebugLogAction() const;  // "Save Debug Log…"

    // The click handlers.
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

    // EngineObserver: the SMS table transfer's step is shown in a bar beside the panels while
    // one runs.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBand(QWidget *central);
    void buildMenu();
    void addSmsCsvItems(QMenu *tools);
    void addLogItems(QMenu *tools);
    void buildStatusBar();
    void installDrag();
    void showAbout();
    void connectPages();
    // Shows why the text cannot go to the device as it stands; true when there was a reason.
    bool refuseUnencodable(const std::optional<Unencodable> &found);
    // Brings the box or SMS cell a refused command names before the user, with the keys on it.
    void showRefusedInput(const RefusedInput &refused);

    const Codec &m_codec;
    MessageBox &m_box;
    Commands m_commands;
    LogCommands m_logCommands;
    bool m_portPicked = false;
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
