#include "qtbridge/rememberedstate.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringDecoder>

#include <utility>

#include "base/files.h"

namespace cid {

namespace {

// A settings file is a few lines of text; one bigger than this is not ours.
constexpr std::uint64_t kSettingsLimit = 1024 * 1024;

const QString kGeometry = QStringLiteral("window/geometry");
const QString kPage = QStringLiteral("window/page");
const QString kBoxOnCompletion = QStringLiteral("window/boxOnCompletion");
const QString kPort = QStringLiteral("port/last");
const QString kProfileFolder = QStringLiteral("folders/profiles");
const QString kCsvFolder = QStringLiteral("folders/csv");
const QString kRecentProfilesKey = QStringLiteral("profiles/recent");
const QString kCodePage = QStringLiteral("codepage");

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void addRecentProfile(QStringList &list, const QString &path)
{
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentProfiles)
        list.removeLast();
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

std::optional<QString> SettingsFile::unreadable() const
{
    // Looked at without blocking before QSettings opens it: a named pipe or a device would hold
    // its read up for good.
    const Expected<Bytes> file = readRegularFile(m_path.toStdString(), kSettingsLimit);
    if (!file)
        return file.error().kind == ErrorKind::NotFound
                   ? std::nullopt
                   : std::optional(fromUtf8(file.error().message));
    // Settings are text: a NUL byte or a byte that is no UTF-8 is damage, which QSettings would
    // read past without a word.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder(QByteArrayView(file->data(), static_cast<qsizetype>(file->size())));
    if (decoder.hasError() || text.contains(QChar(0)))
        return QCoreApplication::translate("cid::SettingsFile", "%1 is damaged: it is not text")
            .arg(m_path);
    return std::nullopt;
}

RememberedState SettingsFile::load()
{
    RememberedState state;
    // Opened only once it is known to be a regular file.
    std::optional<QSettings> settings;
    std::optional<QString> why = unreadable();
    if (!why) {
        settings.emplace(m_path, QSettings::IniFormat);
        if (settings->status() != QSettings::NoError)
            why = QCoreApplication::translate("cid::SettingsFile", "%1 is damaged").arg(m_path);
    }
    if (why) {
        m_mayWrite = false;
        m_problem = QCoreApplication::translate(
                        "cid::SettingsFile",
                        "The settings cannot be read (%1). The window starts with its defaults "
                        "and leaves the file as it is.")
                        .arg(*why);
        return state;
    }
    state.geometry = settings->value(kGeometry).toByteArray();
    bool ok = false;
    const int page = settings->value(kPage).toInt(&ok);
    state.page = ok && page >= 0 ? page : 0;
    state.boxOnCompletion = settings->value(kBoxOnCompletion, true).toBool();
    state.port = settings->value(kPort).toString();
    state.profileFolder = settings->value(kProfileFolder).toString();
    state.csvFolder = settings->value(kCsvFolder).toString();
    // Listed again one by one, so that a hand-edited list keeps its order, loses its doubles
    // and empty entries, and is no longer than the menu shows.
    const QStringList recent = settings->value(kRecentProfilesKey).toStringList();
    for (auto it = recent.crbegin(); it != recent.crend(); ++it) {
        if (!it->isEmpty())
            addRecentProfile(state.recentProfiles, *it);
    }
    state.codePage = settings->value(kCodePage).toString();
    return state;
}

bool SettingsFile::save(const RememberedState &state)
{
    if (!m_mayWrite)
        return false;
    std::optional<QString> why = unreadable();
    if (!why) {
        QSettings settings(m_path, QSettings::IniFormat);
        settings.setValue(kGeometry, state.geometry);
        settings.setValue(kPage, state.page);
        settings.setValue(kBoxOnCompletion, state.boxOnCompletion);
        settings.setValue(kPort, state.port);
        settings.setValue(kProfileFolder, state.profileFolder);
        settings.setValue(kCsvFolder, state.csvFolder);
        settings.setValue(kRecentProfilesKey, state.recentProfiles);
        settings.setValue(kCodePage, state.codePage);
        // QSettings writes a new file beside the old one and renames it over it, or leaves the
        // old one whole; it only says that it failed, so the save path is asked why.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            const Expected<OutputTarget> target = checkOutput(m_path.toStdString());
            why = target ? QCoreApplication::translate("cid::SettingsFile", "%1 cannot be written")
                               .arg(m_path)
                         : fromUtf8(target.error().message);
        }
    }
    if (why) {
        if (!m_saveFailing)
            m_problem = QCoreApplication::translate(
                            "cid::SettingsFile",
                            "The settings cannot be saved (%1). What the window remembers is "
                            "lost when it closes.")
                            .arg(*why);
        m_saveFailing = true;
        return false;
    }
    m_saveFailing = false;
    return true;
}

}  // namespace cid
