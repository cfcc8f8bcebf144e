#include "ui/configurator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <malloc.h>

#include <ctime>

#include "base/logfile.h"
#include "link/portlist.h"
#include "profile/profile.h"
#include "profile/smscsv.h"
#include "protocol/assembly.h"
#include "protocol/grid.h"
#include "protocol/traffictrace.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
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
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

QString profileFilter()
{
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

// Why a CSV file was refused, in the user's language, from the reader's own table.
QString csvReason(const profile::SmsCsvRead &read)
{
    if (read.problem == profile::CsvProblem::None)
        return utf8(read.error);
    return utf8(profile::csvProblemText(read.problem, read.arguments, Words::usersLanguage()));
}

// The status bar's word on a loaded profile: the elements it lacked or held out of range, by
// their names in the file, and the boxes it filled with what their rule does not take.
QString loadReport(const profile::LoadResult &result, const QStringList &breaking)
{
    const auto names = [](const std::vector<std::string> &list) {
        QStringList out;
        for (const std::string &name : list)
            out << QString::fromStdString(name);
        return out.join(QStringLiteral(", "));
    };
    QStringList parts;
    if (!result.missing.empty())
        parts << QCoreApplication::translate("cid::ui::Configurator", "missing: %1")
                     .arg(names(result.missing));
    if (!result.outOfRange.empty())
        parts << QCoreApplication::translate("cid::ui::Configurator", "out of range: %1")
                     .arg(names(result.outOfRange));
    if (!breaking.isEmpty())
        parts << QCoreApplication::translate("cid::ui::Configurator", "breaking their rule: %1")
                     .arg(breaking.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return QCoreApplication::translate("cid::ui::Configurator", "Profile loaded");
    return QCoreApplication::translate("cid::ui::Configurator", "Loaded with %1")
        .arg(parts.join(QStringLiteral("; ")));
}

}  // namespace

struct Configurator::Parts {
    Options options;
    Codec codec;
    std::unique_ptr<QtMessageBox> ownBox;
    MessageBox *box = nullptr;
    QtPost post;
    QtReplyTimer timer;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<Trecognitionserial> portList;
    std::unique_ptr<PortWatch> portWatch;
    std::unique_ptr<WatchWindow> watch;
    std::unique_ptr<EngineAssembly> engine;
    std::unique_ptr<ProfileComparison> comparison;
    // The trace, while one runs; its file stays open until it stops.
    AppendFile traceFile;
    std::unique_ptr<TrafficTrace> trace;
    bool traceFailing = false;

    explicit Parts(Options o) : options(std::move(o)), codec(options.codePage) {}
};

Configurator::Configurator(Options options) : m(std::make_unique<Parts>(std::move(options)))
{
    if (m->options.messageBox) {
        m->box = m->options.messageBox;
    } else {
        m->ownBox = std::make_unique<QtMessageBox>();
        m->box = m->ownBox.get();
    }

    // The main window first, shown at once; its creation fills the port list and writes the
    // grid's headings.
    m->main = std::make_unique<MainWindow>(m->codec, *m->box);
    if (m->ownBox)
        m->ownBox->setParent(m->main.get());
    m->portList = std::make_unique<Trecognitionserial>(m->options.portRoots);
    if (m->options.extraPorts)
        m->portList->setExtraPorts(*m->options.extraPorts);
    m->portList->listports(*m->main);
    sheet3plan(m->main->smsPage());
    if (m->options.show)
        m->main->show();

    // Then the hidden watch window, which hosts the link.
    m->watch = std::make_unique<WatchWindow>(m->codec);
    m->watch->hide();
    MainWindow &w = *m->main;
    m->engine = std::make_unique<EngineAssembly>(
        AssemblySeams{m->post, m->timer, *m->box, *m->watch, w, w.settingsPage(), w.smsPage(), w,
                      w.debugPage(), w, m->codec});
    m->engine->engine.addObserver(&w);
    m->engine->engine.setEndWording([&w](const Outcome &outcome) { return w.endText(outcome); });
    // Before the port closes under it: the port's name is still known, and the labels go
    // before the box that says how the command under way ended.
    m->engine->onLineGone = [this] {
        m->portList->linegone(m->engine->link.cm1().commName());
        m->main->clearVersionLabels();
    };
    m->comparison = std::make_unique<ProfileComparison>(
        w, m->engine->actions, m->engine->link.comtest(), *m->box, m->codec,
        [this] { return chooseFile(FileMode::Open, QString(), profileFilter()); });
    m->engine->engine.addObserver(m->comparison.get());
    w.setCommands({&m->engine->actions, &m->engine->link.comtest(), &m->engine->engine,
                   [this] { saveProfile(); }, [this] { loadProfile(); },
                   [this] { compareWithProfile(); }, [this] { exportSmsCsv(); },
                   [this] { importSmsCsv(); }, m->options.quit});
    w.setLogCommands({[this](bool on) { return setTrace(on); }, [this] { saveDebugLog(); }});
    fitButtonTexts(m->main.get());
    fitButtonTexts(m->watch.get());
    wire();

    // From here on the list follows adapters as they are plugged in and pulled out.
    m->portWatch = std::make_unique<PortWatch>(m->options.portRoots);
    if (!m->portWatch->watching())
        qWarning("cidconf: %s", m->portWatch->error().c_str());
    QObject::connect(m->portWatch.get(), &PortWatch::changed, m->main.get(),
                     [this] { relistPorts(); });
    QObject::connect(m->main.get(), &MainWindow::linkClosed, m->portWatch.get(),
                     [this] { m->portWatch->poke(); });
}

Configurator::~Configurator()
{
    setTrace(false);
    m->main->setLogCommands({});
    m->portWatch.reset();
    m->engine->onLineGone = {};
    m->engine->engine.setEndWording({});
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
tmonitor &Configurator::engine()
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
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/config"));
    return dir.exists() ? dir.absolutePath() : QString();
}

void Configurator::wire()
{
    MainWindow &w = *m->main;
    Tcomtest &com = m->engine->link.comtest();
    const auto portText = [&w] { return w.portName(); };

    WatchWindow &watch = *m->watch;
    QObject::connect(&w.debugPage(), &DebugPage::guardClicked, &w,
                     [&watch] { watch.setVisible(!watch.isVisible()); });

    // The watch window's console.
    QObject::connect(&watch, &WatchWindow::copyClicked, &watch, [&com, &watch] {
        com.setpending(watch.sendText());
        com.showpending();
    });
    QObject::connect(&watch, &WatchWindow::sendClicked, &watch, [&com, &watch] {
        com.setpending(watch.sendText());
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
    Tcomtest &com = m->engine->link.comtest();
    const std::string open = com.iscomopen() ? m->engine->link.cm1().commName() : std::string();
    m->portList->relist(*m->main, open);
}

void Configurator::saveProfile()
{
    // A character the code page cannot hold would be written as '?'.
    std::optional<Unencodable> found = m->main->settingsPage().findUnencodable();
    if (!found)
        found = m->main->smsPage().findUnencodable();
    if (found) {
        m->box->show(QCoreApplication::translate(
                         "cid::ui::Configurator",
                         "The character \"%1\" in %2 is not in the code page %3: the profile "
                         "was not saved.")
                         .arg(found->character, found->place, utf8(m->codec.codePage()))
                         .toStdString());
        return;
    }
    if (saveChosenFile(profile::saveProfile(m->main->settingsPage(), m->main->smsPage()),
                       QString::fromStdString(profile::proposedFileName(std::time(nullptr))),
                       profileFilter(),
                       QT_TRANSLATE_NOOP("cid::ui::Configurator", "save complete")))
        m->main->pagesKept();
}

bool Configurator::saveChosenFile(BytesView content, const QString &proposed, const QString &filter,
                                  const char *done)
{
    const auto chosen = chooseFile(FileMode::Save, proposed, filter);
    if (!chosen)
        return false;
    // The file dialog is told not to ask (a typed name never meets its question): we ask here,
    // for every way a name can come, with keeping the file as the default answer.
    const QFileInfo there(*chosen);
    if ((there.exists() || there.isSymLink()) &&
        !m->box->confirm(
            QCoreApplication::translate("cid::ui::Configurator", "%1 already exists. Replace it?")
                .arg(*chosen)
                .toStdString()))
        return false;
    std::string error;
    if (!profile::writeFileAtomically(chosen->toLocal8Bit().toStdString(), content, error)) {
        m->box->show(error);
        return false;
    }
    m->box->show(QCoreApplication::translate("cid::ui::Configurator", done).toStdString());
    return true;
}

void Configurator::loadProfile()
{
    const auto chosen = chooseFile(FileMode::Open, QString(), profileFilter());
    if (!chosen)
        return;
    Bytes content;
    std::string error;
    if (!profile::readProfileFile(chosen->toLocal8Bit().toStdString(), content, error)) {
        m->box->show(error);
        return;
    }
    const profile::LoadResult result =
        profile::loadProfile(content, m->main->settingsPage(), m->main->smsPage());
    if (!result.ok) {
        m->box->show(result.error);
        return;
    }
    // The page now shows the profile: what a comparison marked no longer stands.
    m->main->settingsPage().clearDifferenceMarks();
    m->main->smsPage().clearDifferenceMarks();
    // A missing element still empties its box, as it always has; the window says which, and
    // marks what the unit could not take as it stands, before a save refuses it.
    const QStringList breaking =
        m->main->settingsPage().markLoadProblems(result.missing, result.outOfRange);
    m->main->setProgressPanel(loadReport(result, breaking).toStdString());
    m->main->pagesKept();
    m->box->show(
        QCoreApplication::translate("cid::ui::Configurator", "load complete").toStdString());
}

void Configurator::compareWithProfile()
{
    m->comparison->start();
}

ProfileComparison &Configurator::profileComparison()
{
    return *m->comparison;
}

std::optional<QString> Configurator::chooseFile(FileMode mode, const QString &proposed,
                                                const QString &filter)
{
    const QString folder = profileFolder();
    return m->options.chooseFile ? m->options.chooseFile(mode, folder, proposed)
                                 : dialogChooser(mode, folder, proposed, m->main.get(), filter);
}

// The grid as it stands, as text: a character the code page cannot hold is written as the user
// sees it, since nothing goes to the device.
void Configurator::exportSmsCsv()
{
    const SmsPage &page = m->main->smsPage();
    profile::SmsTextTable table;
    for (int entry = 0; entry < profile::kSmsEntries; ++entry) {
        const AreaPosition at = areaPosition(entry);
        const auto text = [&](int column) { return page.cellText(column, at.row).toStdString(); };
        table[static_cast<std::size_t>(entry)] = {text(at.column), text(at.column + 1),
                                                  text(at.column + 2)};
    }
    saveChosenFile(profile::smsTextsToCsv(table),
                   QString::fromStdString(profile::proposedSmsCsvName(std::time(nullptr))),
                   csvFilter(), QT_TRANSLATE_NOOP("cid::ui::Configurator", "export complete"));
}

// The whole file is checked before a cell changes. Nothing is sent: the page's save button
// does that, with its own checks.
void Configurator::importSmsCsv()
{
    const auto chosen = chooseFile(FileMode::Open, QString(), csvFilter());
    if (!chosen)
        return;
    Bytes content;
    std::string error;
    if (!profile::readProfileFile(chosen->toLocal8Bit().toStdString(), content, error)) {
        m->box->show(error);
        return;
    }
    const profile::SmsCsvRead read = profile::smsTableFromCsv(content, m->codec);
    if (!read.ok) {
        const QString reason = csvReason(read);
        const QString text =
            read.line > 0
                ? QCoreApplication::translate(
                      "cid::ui::Configurator",
                      "%1 was not imported: line %2: %3. The SMS table was left as it was.")
                      .arg(*chosen, QString::number(read.line), reason)
                : QCoreApplication::translate(
                      "cid::ui::Configurator",
                      "%1 was not imported: %2. The SMS table was left as it was.")
                      .arg(*chosen, reason);
        m->box->show(text.toStdString());
        return;
    }
    profile::putSmsTable(read.table, m->main->smsPage());
    const QString save = QCoreApplication::translate("cid::ui::SmsPage", "Save Settings");
    m->box->show(QCoreApplication::translate("cid::ui::Configurator",
                                             "import complete: \"%1\" on the SMS page sends "
                                             "the table to the device.")
                     .arg(save)
                     .toStdString());
}

void keepLargeBuffersReturnable()
{
    constexpr int kLargeBuffer = 128 * 1024;  // glibc's own starting value, kept fixed
    mallopt(M_MMAP_THRESHOLD, kLargeBuffer);
    mallopt(M_TRIM_THRESHOLD, kLargeBuffer);
}

bool Configurator::tracing() const
{
    return m->trace != nullptr;
}

bool Configurator::setTrace(bool on)
{
    if (!on) {
        if (!m->trace)
            return false;
        m->engine->link.setTap(nullptr);
        m->trace->flush();
        m->trace->note("trace stopped");
        m->trace.reset();
        m->traceFile.close();
        return false;
    }
    if (m->trace)
        return true;
    const auto chosen = m->options.chooseFile
                            ? m->options.chooseFile(FileMode::SaveLog, QString(),
                                                    QStringLiteral("cidconf-trace.log"))
                            : dialogChooser(FileMode::SaveLog, QString(),
                                            QStringLiteral("cidconf-trace.log"), m->main.get(),
                                            logFilter());
    if (!chosen)
        return false;
    std::string error;
    if (!m->traceFile.open(chosen->toLocal8Bit().toStdString(), error)) {
        m->box->show(error);
        return false;
    }
    m->traceFailing = false;
    m->trace = std::make_unique<TrafficTrace>([this](const std::string &line) {
        if (m->traceFile.writeLine(line) || m->traceFailing)
            return;
        // Not from inside the link's receive path: the box opens once it has returned.
        m->traceFailing = true;
        QTimer::singleShot(0, m->main.get(), [this] { traceFailed(); });
    });
    Tcomtest &com = m->engine->link.comtest();
    m->trace->note(std::string("cidconf " CIDCONF_VERSION ": trace started; ") +
                   (com.iscomopen() ? "port " + m->engine->link.cm1().commName() + " open"
                                    : std::string("no port open")));
    m->engine->link.setTap(m->trace.get());
    return true;
}

void Configurator::traceFailed()
{
    if (!m->trace)
        return;
    const std::string error = m->traceFile.error();
    setTrace(false);
    {
        const QSignalBlocker quiet(m->main->traceAction());
        m->main->traceAction()->setChecked(false);
    }
    m->box->show(error);
}

void Configurator::saveDebugLog()
{
    const QString proposed = QStringLiteral("cidconf-debug-%1.txt")
                                 .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    const auto chosen = m->options.chooseFile
                            ? m->options.chooseFile(FileMode::SaveLog, QString(), proposed)
                            : dialogChooser(FileMode::SaveLog, QString(), proposed, m->main.get(),
                                            logFilter());
    if (!chosen)
        return;
    const DebugPage &debug = m->main->debugPage();
    const QString text = QCoreApplication::translate("cid::ui::DebugPage", "GPRS Received Data:") +
                         '\n' + debug.receivedMemo()->toPlainText() + "\n\n" +
                         QCoreApplication::translate("cid::ui::DebugPage", "GPRS Sent Out Data:") +
                         '\n' + debug.sentMemo()->toPlainText() + '\n';
    std::string error;
    if (!profile::writeFileAtomically(chosen->toLocal8Bit().toStdString(),
                                      text.toUtf8().toStdString(), error))
        m->box->show(error);
}

}  // namespace cid::ui
