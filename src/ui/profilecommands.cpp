// The configurator's profile commands: save, load and compare with a profile, and the one way a
// file is saved after asking.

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

namespace {

// The status bar's word on a loaded profile: the elements it lacked or held out of range, by
// their names in the file, and the boxes it filled with what their rule does not take.
QString loadReport(const profile::ProfileLoad &result, const QStringList &breaking)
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
    if (const std::optional<QString> saved = saveChosenFile(
            profile::saveProfile(m->main->settingsPage(), m->main->smsPage()), Folder::Profiles,
            QString::fromStdString(profile::proposedFileName(std::time(nullptr))), profileFilter(),
            QT_TRANSLATE_NOOP("cid::ui::Configurator", "save complete"))) {
        m->main->pagesKept();
        rememberProfile(*saved);
    }
}

std::optional<QString> Configurator::saveChosenFile(BytesView content, Folder folder,
                                                    const QString &proposed, const QString &filter,
                                                    const char *done)
{
    const auto chosen = chooseFile(FileMode::Save, folder, proposed, filter);
    if (!chosen)
        return std::nullopt;
    const std::optional<OutputOptions> options = confirmOutput(*chosen, Writing::ReplaceAsking);
    if (!options)
        return std::nullopt;
    const Status saved =
        profile::writeFileAtomically(chosen->toLocal8Bit().toStdString(), content, *options);
    if (!saved) {
        m->box->show(saved.error().message);
        return std::nullopt;
    }
    m->main->sayCompleted(QCoreApplication::translate("cid::ui::Configurator", done).toStdString());
    return chosen;
}

std::optional<OutputOptions> Configurator::confirmOutput(const QString &chosen, Writing writing)
{
    // Looked at as forced, so that a read-only file, which the user may choose to replace, is
    // told apart from every refusal that stands whatever they answer. A trace only appends: its
    // folder need not take a new name, so only the target is looked at.
    const std::string path = chosen.toLocal8Bit().toStdString();
    const OutputOptions forced{.force = true};
    const Expected<OutputTarget> target =
        writing == Writing::Append ? outputTarget(path, forced) : checkOutput(path, forced);
    if (!target) {
        m->box->show(target.error().message);
        return std::nullopt;
    }
    // The file dialog is told not to ask (a typed name never meets its question): we ask here,
    // for every way a name can come, with keeping the file as the default answer. One question
    // at most: a read-only file is one that is there, and the user hears the stronger reason.
    const char *question = nullptr;
    if (target->readOnly)
        question =
            writing == Writing::Append
                ? QT_TRANSLATE_NOOP("cid::ui::Configurator",
                                    "%1 is read-only. Append the trace to it anyway?")
                : QT_TRANSLATE_NOOP("cid::ui::Configurator", "%1 is read-only. Replace it anyway?");
    else if (target->existing && writing == Writing::ReplaceAsking)
        question = QT_TRANSLATE_NOOP("cid::ui::Configurator", "%1 already exists. Replace it?");
    if (question && !m->box->confirm(QCoreApplication::translate("cid::ui::Configurator", question)
                                         .arg(chosen)
                                         .toStdString()))
        return std::nullopt;
    return OutputOptions{.force = target->readOnly};
}

void Configurator::loadProfile()
{
    QString chosen;
    if (const std::optional<Bytes> content =
            readChosenFile(Folder::Profiles, profileFilter(), chosen))
        putProfile(*content, chosen);
}

void Configurator::loadProfile(const QString &path)
{
    const Expected<Bytes> content = profile::readProfileFile(path.toLocal8Bit().toStdString());
    if (content) {
        putProfile(*content, path);
        return;
    }
    if (content.error().kind != ErrorKind::NotFound) {
        m->box->show(content.error().message);
        return;
    }
    forgetProfile(path);
    m->box->show(
        QCoreApplication::translate("cid::ui::Configurator",
                                    "%1 is no longer there: it was taken off the recent profiles.")
            .arg(QDir::toNativeSeparators(path))
            .toStdString());
}

void Configurator::putProfile(const Bytes &content, const QString &path)
{
    const auto result = profile::loadProfile(content, m->main->settingsPage(), m->main->smsPage());
    if (!result) {
        m->box->show(result.error().message);
        return;
    }
    // The page now shows the profile: what a comparison marked no longer stands.
    m->main->settingsPage().clearDifferenceMarks();
    m->main->smsPage().clearDifferenceMarks();
    // A missing element still empties its box, as it always has; the window says which, and
    // marks what the unit could not take as it stands, before a save refuses it.
    const QStringList breaking =
        m->main->settingsPage().markLoadProblems(result->missing, result->outOfRange);
    m->main->pagesKept();
    rememberProfile(path);
    // The status bar keeps what the load found, with or without the box.
    m->main->sayCompleted(
        QCoreApplication::translate("cid::ui::Configurator", "load complete").toStdString(),
        loadReport(*result, breaking).toStdString());
}

void Configurator::compareWithProfile()
{
    m->comparison->start();
}

ProfileComparison &Configurator::profileComparison()
{
    return *m->comparison;
}

}  // namespace cid::ui
