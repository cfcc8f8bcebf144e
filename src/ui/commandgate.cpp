/*
 * Gates each window command behind checks and questions before it reaches PageActions, and tracks
 * which page edits the unit or a profile has taken up. PageEdits keeps per-page edit counters:
 * started() takes a snapshot, ended() makes the snapshot the kept count once a command completes,
 * and settingsEdited/smsEdited tell mayLoseWork what would be lost. CommandGate does nothing until
 * setCommands supplies the actions, port and engine. A command that would replace a running one
 * goes through mayReplaceRunning, which asks, then stops it with m_replacing set. After a
 * completed factory reset, ended() chains a settings read and then an SMS read, each deferred
 * through whenNoBoxIsOpen.
 */
#include "ui/commandgate.h"

#include <QCoreApplication>
#include <QStringList>

#include "link/tcomtest.h"
#include "protocol/engine.h"
#include "protocol/pageactions.h"
#include "protocol/unitholds.h"
#include "ui/afterboxes.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"

namespace cid::ui {

// Edits made while the command runs are not part of what it reads or writes, so the counts are
// taken as they stand now.
void PageEdits::started()
{
    settingsAtStart = settings;
    smsAtStart = sms;
}

// Only a completed command moves the kept counts, and each one moves to the snapshot from
// started(), not to the current count. Example: settings is 5 when a write starts and the user
// makes two more edits while it runs; on completion settingsKept becomes 5 while settings is 7, so
// the page still counts as edited.
void PageEdits::ended(const Outcome &outcome)
{
    if (outcome.result != Result::Completed)
        return;
    switch (outcome.operation) {
        case Operation::SettingsRead:
        case Operation::SettingsWrite:
            settingsKept = settingsAtStart;
            break;
        case Operation::SmsRead:
        case Operation::SmsWrite:
        case Operation::SmsClear:
            smsKept = smsAtStart;
            break;
        case Operation::FactoryReset:
            settingsKept = settingsAtStart;
            smsKept = smsAtStart;
            break;
        case Operation::None:
        case Operation::VersionRead:
            break;
    }
}

// A profile holds the pages as they are now, so the current counts are kept, not a snapshot.
void PageEdits::kept()
{
    settingsKept = settings;
    smsKept = sms;
}

CommandGate::CommandGate(const Codec &codec, MessageBox &box, SettingsPage &settings,
                         SmsPage &sms, const PageEdits &edits)
    : m_codec(codec), m_box(box), m_settings(settings), m_sms(sms), m_edits(edits)
{
}

void CommandGate::openOrClosePort(const std::string &port)
{
    if (!m_commands.actions || !m_commands.com)
        return;
    // With the port closed, nothing running is stopped first and the call goes straight to opening
    // it.
    if (m_commands.com->iscomopen() && running()) {
        const Operation op = m_commands.engine->operation();
        const bool changesUnit = op == Operation::SettingsWrite || op == Operation::SmsWrite ||
                                 op == Operation::SmsClear || op == Operation::FactoryReset;
        // A No answer leaves both the command and the port as they are.
        if (changesUnit && !mayReplaceRunning(tr("close the port"), Result::Stopped))
            return;
        stopRunning(Result::Stopped);
    }
    m_commands.actions->openOrClosePort(*m_commands.com, port);
}

void CommandGate::readVersion()
{
    if (m_commands.actions && mayReplaceRunning(tr("read the version")))
        m_commands.actions->readVersion();
}

void CommandGate::readSettings()
{
    if (!m_commands.actions || !mayReplaceRunning(tr("read the settings")))
        return;
    // The marks and input problems go only after the user agreed, so a declined question leaves
    // the page untouched.
    m_settings.clearDifferenceMarks();
    m_settings.clearInputProblems();
    m_commands.actions->readSettings();
}

// A character the code page cannot hold would reach the device as '?': both saves refuse it,
// naming where it stands, before anything is sent.
bool CommandGate::refuseUnencodable(const std::optional<Unencodable> &found)
{
    if (!found)
        return false;
    m_box.show(tr("The character \"%1\" in %2 is not in the code page %3: nothing was sent.")
                   .arg(found->character, found->place, utf8(m_codec.codePage()))
                   .toStdString());
    return true;
}

void CommandGate::writeSettings()
{
    // The unencodable check comes before the question, so text that would be refused never stops
    // what runs.
    if (m_commands.actions && !refuseUnencodable(m_settings.findUnencodable()) &&
        mayReplaceRunning(tr("write the settings")))
        m_commands.actions->writeSettings();
}

void CommandGate::readSmsTable()
{
    if (!m_commands.actions || !mayReplaceRunning(tr("read the SMS table")))
        return;
    m_sms.clearDifferenceMarks();
    m_commands.actions->readSmsTable();
}

void CommandGate::writeSmsTable()
{
    if (!m_commands.actions || refuseUnencodable(m_sms.findUnencodable()))
        return;
    // A table that would be refused stops nothing.
    if (running() && m_commands.engine && !m_commands.engine->areacheck())
        return;
    if (mayReplaceRunning(tr("write the SMS table")))
        m_commands.actions->writeSmsTable();
}

// Nothing brings back what a delete or a reset erases, so the user says yes first; cancel is
// the default answer and sends nothing.
bool CommandGate::mayErase(const QString &question, const QString &next)
{
    // Short-circuit order: without actions nothing is asked; a No to the erase question skips the
    // question about the running command, so at most two boxes appear in a row.
    return m_commands.actions && m_box.confirm(question.toStdString()) && mayReplaceRunning(next);
}

void CommandGate::clearSmsTable()
{
    if (mayErase(tr("Delete the unit's SMS table? All 64 entries are emptied, on the unit and on "
                    "this page."),
                 tr("delete the SMS table")))
        m_commands.actions->clearSmsTable();
}

void CommandGate::factoryReset()
{
    if (mayErase(tr("Restore the unit's factory defaults? Its whole configuration and its SMS "
                    "table are erased."),
                 tr("restore the factory defaults")))
        m_commands.actions->factoryReset();
}

void CommandGate::onActions(void (PageActions::*command)())
{
    if (m_commands.actions)
        (m_commands.actions->*command)();
}

void CommandGate::call(const std::function<void()> &command)
{
    if (command)
        command();
}

void CommandGate::clearSmsDisplay()
{
    onActions(&PageActions::clearSmsDisplay);
}

void CommandGate::clearReceivedLog()
{
    onActions(&PageActions::clearReceivedLog);
}

void CommandGate::clearSentLog()
{
    onActions(&PageActions::clearSentLog);
}

void CommandGate::toggleMonitor()
{
    onActions(&PageActions::toggleMonitor);
}

void CommandGate::loadProfile()
{
    if (m_commands.loadProfile && mayLoadProfile())
        m_commands.loadProfile();
}

void CommandGate::loadProfileFile(const QString &path)
{
    if (m_commands.loadProfileFile && mayLoadProfile())
        m_commands.loadProfileFile(path);
}

bool CommandGate::mayLoadProfile()
{
    return mayLoseWork(tr("Load a profile anyway?"));
}

void CommandGate::saveProfile()
{
    call(m_commands.saveProfile);
}

void CommandGate::compareWithProfile()
{
    if (!m_commands.compareWithProfile)
        return;
    // With the port closed the comparison reads nothing into the pages: it says so itself.
    const bool reads = m_commands.com && m_commands.com->iscomopen();
    if (reads && !mayLoseWork(tr("Compare the unit with a profile anyway?")))
        return;
    m_commands.compareWithProfile();
}

void CommandGate::exportSmsCsv()
{
    call(m_commands.exportSmsCsv);
}

void CommandGate::importSmsCsv()
{
    call(m_commands.importSmsCsv);
}

void CommandGate::quit()
{
    // A No leaves the program and whatever runs untouched.
    if (!mayExit())
        return;
    if (m_commands.quit)
        m_commands.quit();
    else
        QCoreApplication::quit();
}

void CommandGate::stop()
{
    // Stopped, not Replaced: nothing follows, so replacing() stays false while the command ends.
    stopRunning(Result::Stopped);
}

void CommandGate::ended(const Outcome &outcome)
{
    const bool done = outcome.result == Result::Completed;
    if (outcome.operation == Operation::FactoryReset && done) {
        // Its account number is unset now, which a read leaves as the box shows it.
        m_settings.setText(SettingsBox::Edit1, "");
        m_readBack = ReadBack::Settings;
        readBack();
    } else if (m_readBack == ReadBack::Settings && outcome.operation == Operation::SettingsRead &&
               done) {
        m_readBack = ReadBack::Sms;
        readBack();
    } else if (outcome.operation != Operation::None && outcome.started) {
        m_readBack = ReadBack::None;
    }
}

void CommandGate::readBack()
{
    whenNoBoxIsOpen(this, [this] {
        PageActions *actions = m_commands.actions;
        // The chain is dropped when another command runs by then or the window has lost its
        // commands.
        if (m_readBack == ReadBack::None || running() || !actions) {
            m_readBack = ReadBack::None;
            return;
        }
        if (m_readBack == ReadBack::Settings)
            actions->readSettings();
        else
            actions->readSmsTable();
    });
}

bool CommandGate::running() const
{
    // Without an engine nothing counts as running.
    return m_commands.engine && m_commands.engine->operation() != Operation::None;
}

QString CommandGate::runningText() const
{
    if (!running())
        return {};
    // step.index counts from 1, so index 35 with count 64 reads "entry 34 of 64"; a single-step
    // command or index 0 gets the plain sentence.
    const Step &step = m_commands.engine->lastStep();
    const QString what =
        utf8(operationPhrase(m_commands.engine->operation(), Words::usersLanguage()));
    // Entries are named as the grid numbers them, 00 to 63.
    if (step.count > 1 && step.index > 0)
        return tr("%1 is running (entry %2 of %3).")
            .arg(what, QStringLiteral("%1").arg(step.index - 1, 2, 10, QLatin1Char('0')),
                 QString::number(step.count));
    return tr("%1 is running.").arg(what);
}

bool CommandGate::mayReplaceRunning(const QString &next, Result how)
{
    if (!running())
        return true;
    // runningText and `next` form one question; a No keeps what runs and drops the new command.
    if (!m_box.confirm(tr("%1 Stop it and %2?").arg(runningText(), next).toStdString()))
        return false;
    // It may have ended by itself while the question was open.
    stopRunning(how);
    return true;
}

bool CommandGate::mayLoseWork(const QString &question)
{
    // Collects what would be lost: the running command, then the edited pages, with one sentence
    // when both pages are edited.
    QStringList said;
    if (running())
        said << tr("%1 It will be stopped.").arg(runningText());
    const bool settings = m_edits.settingsEdited();
    const bool sms = m_edits.smsEdited();
    if (settings && sms)
        said << tr(
            "The changes on the Basic Information and SMS Message pages are neither "
            "written to the unit nor saved to a profile, and will be lost.");
    else if (settings)
        said << tr(
            "The changes on the Basic Information page are neither written to the unit "
            "nor saved to a profile, and will be lost.");
    else if (sms)
        said << tr(
            "The changes on the SMS Message page are neither written to the unit nor "
            "saved to a profile, and will be lost.");
    if (said.isEmpty())
        return true;
    said << question;
    if (!m_box.confirm(said.join(QLatin1Char(' ')).toStdString()))
        return false;
    // Stopped as Stopped even before a profile load, so replacing() is false for this end.
    stopRunning(Result::Stopped);
    return true;
}

bool CommandGate::mayExit()
{
    return mayLoseWork(tr("Exit anyway?"));
}

void CommandGate::stopRunning(Result how)
{
    if (!running())
        return;
    // m_replacing is true only while engine->stop runs, so code reached from that call can use
    // replacing() to tell a replacement from a plain stop.
    m_replacing = how == Result::Replaced;
    m_commands.engine->stop(how);
    m_replacing = false;
}

}  // namespace cid::ui
