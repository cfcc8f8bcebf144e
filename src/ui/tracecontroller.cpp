// The configurator's trace of the link's traffic into a file, and the debug page's log saved to
// a file.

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
#include "ui/configuratorparts.h"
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

bool Configurator::tracing() const
{
    return m->trace != nullptr;
}

// Returns whether a trace is running once the call is done. Turning it on does nothing when a
// trace already runs, and returns false when the user cancels the file choice or the confirmation,
// or when the file fails to open.
bool Configurator::setTrace(bool on)
{
    if (!on) {
        if (!m->trace)
            return false;
        // The tap comes off first, so the link has no trace to call while this one is flushed and
        // destroyed.
        m->engine->link.setTap(nullptr);
        m->trace->flush();
        m->trace->note("trace stopped");
        // The trace goes before its file is closed, since its writer writes into that file.
        m->trace.reset();
        m->traceFile.close();
        return false;
    }
    if (m->trace)
        return true;
    const auto chosen =
        chooseFile(FileMode::SaveLog, QString(), QStringLiteral("cidconf-trace.log"), logFilter());
    if (!chosen)
        return false;
    const std::optional<OutputOptions> options = confirmOutput(*chosen, Writing::Append);
    if (!options)
        return false;
    if (const Status opened = m->traceFile.open(chosen->toLocal8Bit().toStdString(), *options);
        !opened) {
        m->box->show(opened.error().message);
        return false;
    }
    // Cleared for each new trace, so the first failed write of this trace is reported again.
    m->traceFailing = false;
    // A failed write calls traceFailed once. Later failures of the same trace are dropped until
    // the trace is stopped.
    m->trace = std::make_unique<TrafficTrace>([this](const std::string &line) {
        if (m->traceFile.writeLine(line) || m->traceFailing)
            return;
        // Not from inside the link's receive path: the box opens once it has returned.
        m->traceFailing = true;
        // With the main window as the context, the call waits for the next event-loop pass and is
        // dropped if that window is gone.
        QTimer::singleShot(0, m->main.get(), [this] { traceFailed(); });
    });
    PortConnection &com = m->engine->link.comtest();
    m->trace->note(std::string("cidconf " CIDCONF_VERSION ": trace started; ") +
                   (com.iscomopen() ? "port " + m->engine->link.cm1().commName() + " open"
                                    : std::string("no port open")));
    m->trace->followSecrets(m->engine->engine.secrets());
    // The tap is set last, so no traffic reaches the trace before its start note.
    m->engine->link.setTap(m->trace.get());
    return true;
}

// Stops the trace after a write failed and unchecks the menu action to match, then shows the
// file's error.
void Configurator::traceFailed()
{
    if (!m->trace)
        return;
    // The error is taken while the file that failed is still open, before setTrace(false) closes
    // it.
    const std::string error = m->traceFile.error();
    setTrace(false);
    {
        // Blocked so that unchecking the action emits no signal; the trace is already stopped.
        const QSignalBlocker quiet(m->main->traceAction());
        m->main->traceAction()->setChecked(false);
    }
    m->box->show(error);
}

void Configurator::saveDebugLog()
{
    // The proposed name carries the local time to the second, so each save is offered a new file.
    const QString proposed = QStringLiteral("cidconf-debug-%1.txt")
                                 .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    const auto chosen = chooseFile(FileMode::SaveLog, QString(), proposed, logFilter());
    if (!chosen)
        return;
    // Replace, unlike the trace's Append: each save holds the whole log.
    const std::optional<OutputOptions> options = confirmOutput(*chosen, Writing::Replace);
    if (!options)
        return;
    const DebugPage &debug = m->main->debugPage();
    // Each line after the time it came: what the memos show without it is not enough to line
    // the log up with the server's.
    const QString text = QCoreApplication::translate("cid::ui::DebugPage", "GPRS Received Data:") +
                         '\n' + debug.receivedMemo()->timedText() + '\n' +
                         QCoreApplication::translate("cid::ui::DebugPage", "GPRS Sent Out Data:") +
                         '\n' + debug.sentMemo()->timedText();
    // The text is written as UTF-8.
    const Status saved = profile::writeFileAtomically(chosen->toLocal8Bit().toStdString(),
                                                      text.toUtf8().toStdString(), *options);
    if (!saved)
        m->box->show(saved.error().message);
}

}  // namespace cid::ui
