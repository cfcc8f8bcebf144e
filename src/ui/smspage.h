#pragma once

// The "SMS Message" page (ts2): the 12 x 26 grid strngrd1 that holds the SMS table, its four
// buttons and the help text.

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "ui/textcodec.h"

class QKeyEvent;
class QTableWidget;
class QTableWidgetSelectionRange;

namespace cid::ui {

class SmsPage : public QWidget, public AreaCells {
    Q_OBJECT
public:
    SmsPage(const Codec &codec, MessageBox &messageBox, QWidget *parent = nullptr);
    ~SmsPage() override;

    // AreaCells
    Bytes cell(int column, int row) const override;
    void setCell(int column, int row, BytesView text) override;

    QTableWidget *grid() const;

    // A cell whose text differs from a compared profile: its item holds true in this role and
    // shows on a marked background until the user edits it or the marks are cleared.
    static constexpr int kDifferenceRole = Qt::UserRole + 1;
    void setDifferenceMark(int column, int row, bool on);
    bool hasDifferenceMark(int column, int row) const;
    void clearDifferenceMarks();

    // The first character of an SMS entry's partition, zone or message (entries in order) that
    // the code page cannot hold, named by the entry and the cell's heading; nothing when the
    // code page holds every cell.
    std::optional<Unencodable> findUnencodable() const;

    // The grid's edit rule, run on every change of the text being edited and once more when
    // the editor closes, after the text has been stored in the cell.
    void strngrd1SetEditText(int column, int row, const QString &text);

    // A cell's text as the grid shows it, characters the code page cannot hold included.
    QString cellText(int column, int row) const;

signals:
    void readClicked();    // btn_area_r "Read Settings"
    void saveClicked();    // btn_area_w "Save Settings"
    void deleteClicked();  // btn_area_allclr "Delete Settings"
    void clearClicked();   // btn_clearmmo "Clear Display"
    // The user changed a cell's text (a transfer, a load or an import is no edit).
    void edited();

public:
    // Room the window has beyond its drawn size: it goes to the grid, the text columns the wider.
    void setExtraRoom(QSize more);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct CellEdit;

    void setCellText(int column, int row, const QString &text);
    // "SMS entry 07 (Zone)".
    QString cellPlace(int column, int row) const;
    // Delete, copy, paste and undo on the grid while no editor is open: whether the key was one.
    bool gridKey(const QKeyEvent &event);
    QTableWidgetSelectionRange selectedBlock() const;
    void deleteSelection();
    void copySelection() const;
    void pasteClipboard();
    std::optional<QString> pasteFault(int column, int row, const QString &value) const;
    void applyUserEdits(const std::vector<CellEdit> &edits);
    void recordEdit(std::vector<CellEdit> edits);
    void undoLastEdit();
    // Stores what the editor holds, then runs the edit rule on it.
    void editorTextChanged(int column, int row, const QString &text);
    void fitHelpFont();

    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
