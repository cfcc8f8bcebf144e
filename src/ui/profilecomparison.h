#pragma once

// "Compare with Profile…": asks for a profile, reads the unit's settings and SMS table into the
// pages through the same page actions their buttons use, then marks every box, tick and SMS
// cell that differs from the profile and lists the differences in a plain-text window.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "base/codec.h"
#include "base/seams.h"
#include "protocol/compare.h"
#include "protocol/headlessforms.h"
#include "protocol/outcome.h"

class QDialog;
class QPlainTextEdit;

namespace cid {
class PageActions;
class Tcomtest;
}  // namespace cid

namespace cid::ui {

class MainWindow;

class ProfileComparison : public QObject, public EngineObserver {
    Q_OBJECT
public:
    // Asks for the profile file; nothing when cancelled.
    using FileChooser = std::function<std::optional<QString>()>;

    ProfileComparison(MainWindow &window, PageActions &actions, Tcomtest &com, MessageBox &box,
                      const Codec &codec, FileChooser chooseFile);
    ~ProfileComparison() override;

    // Starts a comparison; while one runs, does nothing.
    void start();
    bool running() const { return m_stage != Stage::Idle; }
    // The last comparison's differences, in the page's order.
    const std::vector<Difference> &differences() const { return m_differences; }
    // The window that lists them (made by the first comparison that finds any).
    QDialog *listWindow() const { return m_list; }

    // EngineObserver
    void ended(const Outcome &outcome) override;

signals:
    // A comparison has shown its result.
    void compared();

private:
    enum class Stage { Idle, ReadingSettings, ReadingSms, Waiting };
    // Runs `step` once the engine's own message box is closed.
    void whenIdle(std::function<void()> step);
    void readSms();
    void compare();
    void mark();
    void showList();

    MainWindow &m_window;
    PageActions &m_actions;
    Tcomtest &m_com;
    MessageBox &m_box;
    const Codec &m_codec;
    FileChooser m_chooseFile;
    Stage m_stage = Stage::Idle;
    HeadlessForms m_profile;
    std::vector<Difference> m_differences;
    QDialog *m_list = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

}  // namespace cid::ui
