#pragma once

// The "Basic Information" page (ts1): the settings boxes, the 5 x 8 event ticks and the
// protocol type, as the engine and the profile code read and fill them.

#include <QWidget>

#include <memory>
#include <optional>

#include "base/codec.h"
#include "base/forms.h"
#include "ui/textcodec.h"

class QLineEdit;
class QCheckBox;
class QComboBox;

namespace cid::ui {

// A control whose value differs from a compared profile carries this property as true, which the
// skin colours, until the user changes the control or the marks are cleared.
inline constexpr char kDifferenceProperty[] = "differsFromProfile";
void setDifferenceMark(QWidget &control, bool on);
bool hasDifferenceMark(const QWidget &control);

class SettingsPage : public QWidget, public SettingsForm {
    Q_OBJECT
public:
    SettingsPage(const Codec &codec, QWidget *parent = nullptr);
    ~SettingsPage() override;

    // SettingsForm
    Bytes text(SettingsBox box) const override;
    void setText(SettingsBox box, BytesView text) override;
    bool tick(int number, int column) const override;
    void setTick(int number, int column, bool on) override;
    int protocolIndex() const override;
    void setProtocolIndex(int index) override;

    // The first character of a box (in the boxes' order) that the code page cannot hold, named
    // by the box's caption; nothing when the code page holds every text.
    std::optional<Unencodable> findUnencodable() const;

    // Takes the difference marks off every box, tick and the protocol type.
    void clearDifferenceMarks();

    QLineEdit *box(SettingsBox box) const;
    QCheckBox *tickBox(int number, int column) const;
    QComboBox *protocolBox() const;

signals:
    void readClicked();  // btn1 "Read Settings"
    void saveClicked();  // btn2 "Save Settings"
    // The user changed a box, a tick or the protocol type (a read or a load is no edit).
    void edited();

private:
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
