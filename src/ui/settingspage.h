#pragma once

// The "Basic Information" page (ts1): the settings boxes, the 5 x 8 event ticks and the
// protocol type, as the engine and the profile code read and fill them.

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A control left holding what the unit cannot take (a profile lacked its element, held it out of
// range, or held a text that breaks the box's rule) carries this property as true, which the skin
// frames, and says why in its tooltip, until the user changes the control or the next load or
// read clears the marks. An empty `why` takes the mark off and gives the tooltip back.
inline constexpr char kInputProblemProperty[] = "inputProblem";
void setInputProblem(QWidget &control, const QString &why);
bool hasInputProblem(const QWidget &control);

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

    // Marks, in place of the last load's marks, what a profile load left that the unit cannot
    // take as it stands: the box, the row of ticks or the protocol type of each element the file
    // lacked (`missing`) or held out of range (`outOfRange`), by element name, and every box the
    // file filled with a text that breaks the box's rule. Gives the captions of the latter.
    QStringList markLoadProblems(const std::vector<std::string> &missing,
                                 const std::vector<std::string> &outOfRange);
    // Takes the input-problem marks off every box, tick and the protocol type.
    void clearInputProblems();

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
