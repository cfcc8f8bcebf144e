/*
 * Builds and wires the configurator program: the main window, the hidden watch window that hosts
 * the link, the engine assembly, and the observers that follow its commands (profile comparison,
 * written check, journal). The constructor's order matters: the box comes before the main window,
 * the port list before restoreState picks a port, and the watch window before the engine.
 * Remembered state (geometry, page, port, recent profiles, folders) lives in m->remembered, and
 * remember() writes it to the settings file only when it differs from what was last written. File
 * choices go through chooseFile, either a Qt dialog or the options' hook. The destructor saves the
 * state and clears the callbacks and observers it handed out.
 */
#include "ui/configurator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <malloc.h>

#include <ctime>

#include "base/logfile.h"
#include "link/portlist.h"
#include "profile/profile.h"
#include "profile/smscsv.h"
#include "protocol/assembly.h"
#include "protocol/grid.h"
#include "protocol/plainnames.h"
#include "protocol/traffictrace.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "journal/journal.h"
#include "ui/configuratorparts.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/mnemonics.h"
#include "ui/portwatch.h"
#include "ui/profilecomparison.h"
#include "ui/qtmessagebox.h"
#include "ui/settingspage.h"
#include "ui/skin.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"
#include "ui/watchwindow.h"

namespace cid::ui {

namespace {

// Used when the options give no chooseFile hook: any mode but Open gets a save dialog starting at
// the proposed name inside the folder; Open starts in the folder and ignores the proposed name.
std::optional<QString> dialogChooser(Configurator::FileMode mode, const QString &folder,
                                     const QString &proposed, QWidget *parent,
                                     const QString &filter)
{
    const QString start = folder.isEmpty() ? proposed : QDir(folder).filePath(proposed);
    // The name is taken as typed: no extension is added to one typed without it.
    const QString chosen =
        mode != Configurator::FileMode::Open
            ? QFileDialog::getSaveFileName(parent, QString(), start, filter, nullptr,
                                           QFileDialog::DontConfirmOverwrite)
            : QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // A cancelled dialog gives an empty name, which is reported as no choice.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

}  // namespace

QString profileFilter()
{
    // Translated in the Configurator's context; ";;" separates the filter entries, with the
    // catch-all last.
    return QCoreApplication::translate("cid::ui::Configurator", "XML (*.xml);;ALL (*)");
}

QString logFilter()
{
    return QCoreApplication::translate("cid::ui::Configurator", "Text (*.txt *.log);;ALL (*)");
}

QString csvFilter()
{
    return QCoreApplication::translate("cid::ui::Configurator", "CSV (*.csv);;ALL (*)");
}

Configurator::Configurator(Options options) : m(std::make_unique<Parts>(std::move(options)))
{
    // The caller's box is used as given; otherwise the configurator owns one in ownBox for as long
    // as the parts live.
    if (m->options.messageBox) {
        m->box = m->options.messageBox;
    } else {
        m->ownBox = std::make_unique<QtMessageBox>();
        m->box = m->ownBox.get();
    }

    // The main window first, shown at once; its creation fills the port list and writes the
    // grid's headings.
    m->main = std::make_unique<MainWindow>(m->codec, *m->box);
    // Only an owned box gets the window as parent, and only now: the window needs the box to be
    // built.
    if (m->ownBox)
        m->ownBox->setParent(m->main.get());
    m->portList = std::make_unique<PortList>(m->options.portRoots);
    if (m->options.extraPorts)
        m->portList->setExtraPorts(*m->options.extraPorts);
    // The ports are listed before restoreState, which chooses the remembered port from that list.
    m->portList->listports(*m->main);
    sheet3plan(m->main->smsPage());
    // This runs before show, so the saved geometry and page apply before the window appears.
    restoreState();
    if (m->options.show)
        m->main->show();

    // Then the hidden watch window, which hosts the link.
    m->watch = std::make_unique<WatchWindow>(m->codec);
    m->watch->hide();
    MainWindow &w = *m->main;
    // The main window is passed for several of the assembly's seams, and the watch window as the
    // link's host, so both must exist first.
    m->engine = std::make_unique<EngineAssembly>(
        AssemblySeams{m->post, m->timer, *m->box, *m->watch, w, w.settingsPage(), w.smsPage(), w,
                      w.debugPage(), w, m->codec});
    m->engine->engine.addObserver(&w);
    m->engine->engine.setEndWording([&w](const Outcome &outcome) { return w.boxText(outcome); });
    // Before the port closes under it: the port's name is still known, and the labels go
    // before the box that says how the command under way ended.
    m->engine->onLineGone = [this] {
        m->portList->linegone(m->engine->link.cm1().commName());
        m->main->clearVersionLabels();
    };
    // The comparison picks its profile through chooseFile, starting in the remembered profile
    // folder.
    m->comparison = std::make_unique<ProfileComparison>(
        w, m->engine->actions, m->engine->link.comtest(), *m->box, m->codec, [this] {
            return chooseFile(FileMode::Open, Folder::Profiles, QString(), profileFilter());
        });
    m->engine->engine.addObserver(m->comparison.get());
    // Given in WindowCommands field order; options.quit may be empty, and then the gate quits
    // through QCoreApplication::quit.
    w.setCommands({&m->engine->actions, &m->engine->link.comtest(), &m->engine->engine,
                   [this] { saveProfile(); }, [this] { loadProfile(); },
                   [this] { compareWithProfile(); }, [this] { exportSmsCsv(); },
                   [this] { importSmsCsv(); }, m->options.quit,
                   [this](const QString &path) { loadProfile(path); }});
    w.setLogCommands({[this](bool on) { return setTrace(on); }, [this] { saveDebugLog(); }});
    // Built before setTransferOptions, whose second callback switches it on and off.
    m->writtenCheck = std::make_unique<WrittenCheck>(m->engine->actions, w.smsPage(), *m->box);
    m->engine->engine.addObserver(m->writtenCheck.get());
    startJournal();
    w.setTransferOptions({[this](bool on) { m->engine->engine.setFast(on); },
                          [this](bool on) { m->writtenCheck->setEnabled(on); }});
    fitButtonTexts(m->main.get());
    fitButtonTexts(m->watch.get());
    wire();
    if (m->options.demoPort)
        markDemo(QString::fromStdString(*m->options.demoPort));
    QObject::connect(m->main.get(), &MainWindow::helpAsked, m->main.get(), [this] { showHelp(); });

    // From here on the list follows adapters as they are plugged in and pulled out.
    m->portWatch = std::make_unique<PortWatch>(m->options.portRoots);
    // A port watch that cannot watch only leads to a warning; the program goes on without it.
    if (!m->portWatch->watching())
        qWarning("cidconf: %s", m->portWatch->error().c_str());
    QObject::connect(m->portWatch.get(), &PortWatch::changed, m->main.get(),
                     [this] { relistPorts(); });
    QObject::connect(m->main.get(), &MainWindow::linkClosed, m->portWatch.get(),
                     [this] { m->portWatch->poke(); });
}

void Configurator::restoreState()
{
    MainWindow &w = *m->main;
    // Without a settings file nothing is restored and m->settings stays null, so remember() does
    // nothing and the destructor saves nothing.
    if (m->options.settingsFile.isEmpty())
        return;
    m->settings = std::make_unique<SettingsFile>(m->options.settingsFile);
    RememberedState &state = m->remembered;
    state = m->settings->load();
    // written mirrors what is on disk, so remember() saves only what differs from it.
    m->written = state;
    if (!state.geometry.isEmpty())
        w.restoreGeometry(state.geometry);
    if (state.page >= 0 && state.page < w.pages()->count())
        w.pages()->setCurrentIndex(state.page);
    // Chosen again only where the list has it: a port that is not there now is no choice.
    const std::vector<SerialPort> &ports = m->portList->ports();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Paths are compared as local 8-bit text, the same decoding linkOpened uses when it stores
        // the port.
        if (QString::fromLocal8Bit(ports[i].path.data(),
                                   static_cast<qsizetype>(ports[i].path.size())) == state.port) {
            w.showPorts(ports, static_cast<int>(i), true);
            break;
        }
    }
    w.setRecentProfiles(state.recentProfiles);
    w.boxOnCompletionAction()->setChecked(state.boxOnCompletion);
    // The codec's code page goes into the state, so the remember() below saves it when it has
    // changed.
    state.codePage = utf8(m->codec.codePage());

    // From here on, a toggled box option and each opened link are saved at once.
    QObject::connect(w.boxOnCompletionAction(), &QAction::toggled, &w, [this](bool on) {
        m->remembered.boxOnCompletion = on;
        remember();
    });
    QObject::connect(&w, &MainWindow::linkOpened, &w, [this] {
        const std::string port = m->engine->link.cm1().commName();
        m->remembered.port =
            QString::fromLocal8Bit(port.data(), static_cast<qsizetype>(port.size()));
        remember();
    });
    remember();
}

void Configurator::remember()
{
    if (!m->settings)
        return;
    // A failed save leaves written as it was, so the next remember() tries again.
    if (m->remembered != m->written && m->settings->save(m->remembered))
        m->written = m->remembered;
    // A problem the settings file reports is shown even when nothing was saved this time.
    if (const std::optional<QString> problem = m->settings->takeProblem()) {
        qWarning("cidconf: %s", qPrintable(*problem));
        m->main->setProgressPanel(problem->toStdString());
    }
}

void Configurator::rememberProfile(const QString &path)
{
    // The path is made absolute before it joins the list.
    addRecentProfile(m->remembered.recentProfiles, QFileInfo(path).absoluteFilePath());
    m->main->setRecentProfiles(m->remembered.recentProfiles);
    remember();
}

void Configurator::forgetProfile(const QString &path)
{
    m->remembered.recentProfiles.removeAll(path);
    m->main->setRecentProfiles(m->remembered.recentProfiles);
    remember();
}

Configurator::~Configurator()
{
    // Geometry and page are read while the window still exists, and only when a settings file can
    // hold them.
    if (m->settings) {
        m->remembered.geometry = m->main->saveGeometry();
        m->remembered.page = m->main->pages()->currentIndex();
        remember();
    }
    // The trace is switched off, then the callbacks and observers handed out in the constructor
    // are cleared before the parts are destroyed, so the engine and the port watch cannot call
    // into a part that is gone.
    setTrace(false);
    m->main->setLogCommands({});
    m->portWatch.reset();
    m->engine->onLineGone = {};
    m->engine->engine.setEndWording({});
    m->main->setTransferOptions({});
    m->engine->engine.removeObserver(m->writtenCheck.get());
    if (m->journal)
        m->engine->engine.removeObserver(m->journal.get());
    m->engine->engine.removeObserver(m->comparison.get());
    m->engine->engine.removeObserver(m->main.get());
    m->main->setCommands({});
}

MainWindow &Configurator::mainWindow()
{
    return *m->main;
}
WatchWindow &Configurator::watchWindow()
{
    return *m->watch;
}
LinkHost &Configurator::link()
{
    return m->engine->link;
}
CommandEngine &Configurator::engine()
{
    return m->engine->engine;
}
PageActions &Configurator::actions()
{
    return m->engine->actions;
}
const Codec &Configurator::codec() const
{
    return m->codec;
}

QString Configurator::profileFolder()
{
    // The config folder beside the executable, or an empty string when that folder does not exist.
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/config"));
    return dir.exists() ? dir.absolutePath() : QString();
}

void Configurator::wire()
{
    MainWindow &w = *m->main;
    PortConnection &com = m->engine->link.comtest();
    // Read at each click, so the console opens whatever port the window shows at that moment.
    const auto portText = [&w] { return w.portName(); };

    WatchWindow &watch = *m->watch;
    QObject::connect(&w.debugPage(), &DebugPage::guardClicked, &w,
                     [&watch] { watch.setVisible(!watch.isVisible()); });
    // The console is a window of its own, reached from the Tools menu.
    if (auto *tools = w.findChild<QMenu *>(QStringLiteral("toolsMenu"))) {
        // Added only when the window has a menu named toolsMenu; the journal action below looks it
        // up again.
        QAction *console = tools->addAction(withMnemonic(
            QCoreApplication::translate("cid::ui::Configurator", "Serial Console"), 'S'));
        console->setObjectName(QStringLiteral("serialConsole"));
        QObject::connect(console, &QAction::triggered, &watch, [&watch] {
            // Show, raise and activate bring the console forward even when it is already open.
            watch.show();
            watch.raise();
            watch.activateWindow();
        });
    }

    // The journal of every unit, beside the console.
    if (auto *tools = w.findChild<QMenu *>(QStringLiteral("toolsMenu"))) {
        QAction *journal = tools->addAction(
            withMnemonic(QCoreApplication::translate("cid::ui::Configurator", "Journal…"), 'J'));
        journal->setObjectName(QStringLiteral("journalAction"));
        QObject::connect(journal, &QAction::triggered, &w, [this] { showJournal(); });
    }

    // The watch window's console.
    QObject::connect(&watch, &WatchWindow::copyClicked, &watch, [&com, &watch] {
        // Copy puts the text in the pending buffer and shows it without sending it.
        com.setpending(watch.sendText());
        com.showpending();
    });
    QObject::connect(&watch, &WatchWindow::sendClicked, &watch, [&com, &watch] {
        com.setpending(watch.sendText());
        // Sent as hex or as text, as the watch window's format setting says.
        if (watch.hexFormat())
            com.sendpendinghex();
        else
            com.sendpending();
    });
    QObject::connect(&watch, &WatchWindow::opencomClicked, &watch,
                     [&com, portText] { com.togglecom(portText()); });
}

void Configurator::relistPorts()
{
    PortConnection &com = m->engine->link.comtest();
    // The open port's name, or empty when no port is open.
    const std::string open = com.iscomopen() ? m->engine->link.cm1().commName() : std::string();
    m->portList->relist(*m->main, open);
}

QString &Configurator::rememberedFolder(Folder folder) const
{
    // Any folder other than Profiles is the CSV folder; the reference lets chooseFile store into
    // the remembered state.
    return folder == Folder::Profiles ? m->remembered.profileFolder : m->remembered.csvFolder;
}

QString Configurator::startFolder(Folder folder) const
{
    const QString &remembered = rememberedFolder(folder);
    // A remembered folder that is gone or is not a directory falls back to profileFolder(), which
    // may itself be empty.
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : profileFolder();
}

std::optional<QString> Configurator::chooseFile(FileMode mode, Folder folder,
                                                const QString &proposed, const QString &filter)
{
    std::optional<QString> chosen = chooseFile(mode, startFolder(folder), proposed, filter);
    // Only a choice moves the remembered folder, to the chosen file's folder, and saves it; a
    // cancel keeps the old one.
    if (chosen) {
        rememberedFolder(folder) = QFileInfo(*chosen).absolutePath();
        remember();
    }
    return chosen;
}

std::optional<QString> Configurator::chooseFile(FileMode mode, const QString &folder,
                                                const QString &proposed, const QString &filter)
{
    // The options' hook, when set, replaces the dialog and gets no filter.
    return m->options.chooseFile ? m->options.chooseFile(mode, folder, proposed)
                                 : dialogChooser(mode, folder, proposed, m->main.get(), filter);
}

std::optional<Bytes> Configurator::readChosenFile(Folder folder, const QString &filter,
                                                  QString &chosen)
{
    const auto picked = chooseFile(FileMode::Open, folder, QString(), filter);
    if (!picked)
        return std::nullopt;
    // chosen is set as soon as a file is picked, even when reading it then fails.
    chosen = *picked;
    Expected<Bytes> content = profile::readProfileFile(chosen.toLocal8Bit().toStdString());
    if (!content) {
        // A read failure is shown in a box and counts as no file.
        m->box->show(content.error().message);
        return std::nullopt;
    }
    return std::move(*content);
}

void keepLargeBuffersReturnable()
{
    constexpr int kLargeBuffer = 128 * 1024;  // glibc's own starting value, kept fixed
    // Fixing both values keeps glibc from raising them after large frees, so blocks of 128 KiB or
    // more keep going to mmap and return to the system when freed, and free memory above 128 KiB
    // at the heap top is trimmed.
    mallopt(M_MMAP_THRESHOLD, kLargeBuffer);
    mallopt(M_TRIM_THRESHOLD, kLargeBuffer);
}

// Where the journal is: as the options say, else as cidctl finds it.
void Configurator::startJournal()
{
    QString path;
    if (m->options.journalFile) {
        path = *m->options.journalFile;
    } else if (const QByteArray named = qgetenv("CIDCONF_JOURNAL"); !named.isEmpty()) {
        path = QString::fromLocal8Bit(named);
    } else {
        // defaultPath gets both variables as getenv returns them, set or not.
        path = QString::fromLocal8Bit(
            journal::defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    }
    MainWindow &w = *m->main;
    // The unit lambda runs at each record, so it reads the port, the labels and the Edit1 box as
    // they are then; a missing label gives an empty string.
    m->journal = std::make_unique<WindowJournal>(
        path,
        [&w] {
            const auto label = [&w](const char *name) {
                const QLabel *l = w.findChild<QLabel *>(name);
                return l ? l->text().toStdString() : std::string();
            };
            return WindowJournal::Unit{
                w.portName(), label("lbl_v_3"), label("lbl_v_1"), label("lbl_V_2"),
                w.settingsPage().box(SettingsBox::Edit1)->text().toStdString()};
        },
        [this](const std::string &reason) {
            m->box->show(
                QCoreApplication::translate("cid::ui::Configurator",
                                            "The journal could not record this command: %1")
                    .arg(utf8(reason))
                    .toStdString());
        });
    m->engine->engine.addObserver(m->journal.get());
}

void Configurator::showJournal()
{
    // Built once, then refreshed each time it is shown.
    if (!m->journalWindow) {
        m->journalWindow = std::make_unique<JournalWindow>(
            m->journal ? m->journal->path() : QString(),
            [this](const std::string &csv) {
                // The byte order mark goes in front of the CSV only when that menu option is
                // checked.
                saveChosenFile(m->main->csvByteOrderMarkAction()->isChecked()
                                   ? std::string(profile::kUtf8ByteOrderMark) + csv
                                   : csv,
                               Folder::Csv, QStringLiteral("journal.csv"), csvFilter(),
                               QT_TRANSLATE_NOOP("cid::ui::Configurator", "Journal exported"));
            },
            m->main.get());
    }
    m->journalWindow->refresh();
    m->journalWindow->show();
    m->journalWindow->raise();
    m->journalWindow->activateWindow();
}

void Configurator::showHelp()
{
    // Created on first use and kept.
    if (!m->help)
        m->help = std::make_unique<HelpWindow>(m->main.get());
    const int page = m->main->pages()->currentIndex();
    // Tab 1 gets the SMS help, tab 2 the debug help, and any other tab the settings help.
    m->help->showPage(page == 1   ? HelpWindow::Page::Sms
                      : page == 2 ? HelpWindow::Page::Debug
                                  : HelpWindow::Page::Settings);
}

// Nobody is to take the demo's unit for a real one: the title says so, and so does a panel of
// the status bar that stays while the window is open.
void Configurator::markDemo(const QString &port)
{
    const QString demo =
        QCoreApplication::translate("cid::ui::Configurator", "Demo: simulated unit");
    // The title keeps its text and gets the demo note appended after a dash.
    m->main->setWindowTitle(m->main->windowTitle() + QStringLiteral(" — ") + demo);
    // The label belongs to the status bar, which deletes it along with the window.
    auto *label = new QLabel(demo, m->main->statusBar());
    label->setObjectName(QStringLiteral("demoLabel"));
    label->setToolTip(QCoreApplication::translate("cid::ui::Configurator",
                                                  "The unit on %1 is simulated by this program")
                          .arg(port));
    // As a permanent widget, it is not covered by temporary status messages.
    m->main->statusBar()->addPermanentWidget(label);
}

}  // namespace cid::ui
