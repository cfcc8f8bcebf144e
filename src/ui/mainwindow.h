#pragma once

// The main window TForm2: the top band (version labels, port choice, link pictures), the three
// pages, the menu bar of commands and the status bar. It implements the views the engine and
// the port connection write to; the Configurator wires it to them.

#include <QMainWindow>

#include <functional>
#include <optional>

#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace cid {
class tareac;
}

namespace cid::ui {

class SettingsPage;
class SmsPage;
class DebugPage;

class MainWindow : public QMainWindow,
                   public VersionView,
                   public StatusView,
                   public LinkView,
                   public PortListView {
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

    // The SMS table transfer's step is shown in a bar beside the panels while one runs.
    void setTransferSource(const tareac *engine) { m_engine = engine; }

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
    void clearPorts() override;
    void addPort(const std::string &name) override;
    void selectFirstPort() override;

signals:
    void openClicked();         // btn_opencom
    void readVersionClicked();  // btn_rmac
    void loadProfileClicked();  // N5
    void saveProfileClicked();  // N4
    void factoryClicked();      // N3
    void exitClicked();         // N1

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBand(QWidget *central);
    void buildMenu();
    void buildStatusBar();
    void installDrag();
    void showAbout();
    void updateTransferBar();

    const Codec &m_codec;
    MessageBox &m_box;
    const tareac *m_engine = nullptr;
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
