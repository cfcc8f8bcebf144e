#pragma once

// Tools > Journal…: the journal of every unit as a table, newest first, filtered by IMEI and by
// failure, and exported as CSV (the columns cidctl journal --csv gives).

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace cid::ui {

class JournalWindow : public QDialog {
    Q_OBJECT
public:
    // `exportCsv` gets the rows shown, as CSV text, to save where the user chooses.
    JournalWindow(QString path, std::function<void(const std::string &csv)> exportCsv,
                  QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Reads the journal again with the filter as it stands.
    void refresh();

    QTableWidget *table() const;
    QLineEdit *imeiFilter() const;
    QCheckBox *failedOnly() const;
    QLabel *statusLabel() const;

private:
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
