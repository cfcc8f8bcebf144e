#pragma once

// What the window remembers from one working day to the next, and the settings file it is kept
// in: the same file as the "language" setting (qttranslation.h), which it leaves as it is.
//
// The file is ours, but anything can stand at its path: a damaged file, a named pipe, a folder,
// a file we may not read or write. None of them may stop the window or hold it up. A file that
// cannot be read is never written over, so nothing in it is lost, and the window starts from
// the defaults; a file that cannot be written is said once, however often the state changes.
// Create, use and destroy on the main thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace cid {

// How many profiles the recent-profiles list keeps.
inline constexpr int kRecentProfiles = 8;

// The remembered items, as a value. An empty member is one nothing was remembered for.
struct RememberedState {
    QByteArray geometry;  // QWidget::saveGeometry()
    int page = 0;         // the page in view
    QString port;         // the last port opened, as its device path
    QString profileFolder;
    QString csvFolder;
    QStringList recentProfiles;  // newest first, at most kRecentProfiles
    QString codePage;
    bool boxOnCompletion = true;  // a box says so when a command completes

    bool operator==(const RememberedState &) const = default;
};

// Puts `path` at the top of `list`, once, and keeps at most kRecentProfiles.
void addRecentProfile(QStringList &list, const QString &path);

class SettingsFile {
public:
    explicit SettingsFile(QString path);
    const QString &path() const { return m_path; }

    // What the file remembers; the defaults for a file that is not there, and for anything it
    // holds that is not of its item's kind. A file that cannot be read (damaged, no regular
    // file, no permission) gives the defaults, leaves a problem, and is not written to after.
    RememberedState load();
    // Writes every item (the other keys stay); false when it could not. The first failure
    // leaves a problem; a later one does not, until one has worked again.
    bool save(const RememberedState &state);
    // The problem the last load or save left that nobody has taken yet, in the user's language.
    std::optional<QString> takeProblem() { return std::exchange(m_problem, std::nullopt); }

private:
    // Why the file must not be read (nothing when it can be read, or is not there).
    std::optional<QString> unreadable() const;

    QString m_path;
    bool m_mayWrite = true;
    bool m_saveFailing = false;
    std::optional<QString> m_problem;
};

}  // namespace cid
