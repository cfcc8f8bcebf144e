#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QStringView>

#include <functional>

class QTextCursor;

namespace cid::ui {

// A read-only memo that keeps only the newest text, so that a device that never stops talking
// can neither freeze the window nor fill the memory. The debug page's memos and the watch
// window's log and reply memo are all of this kind.
//
// What it keeps: at most kMaxRows rows and kMaxChars characters (UTF-16 units, a row end
// counting as one). When an append goes over, the oldest rows go first, then the oldest
// characters, so that what stays is always the newest text.
//
// A row ends at CR LF, CR or LF, and after kMaxRowChars characters without one. Qt lays a
// paragraph out whole on every change to it: a megabyte without a line end (a hex dump has
// none) costs seconds per append, while rows of a kilobyte keep every append cheap.
//
// The view follows the end when it stood at the end; a user who scrolled up keeps the rows
// in view while new text comes in and old text goes.
//
// Each row keeps the time its text came (in the row's block, so it goes when the row goes), for
// a saved log; the memo itself shows only the text.
class TailMemo : public QPlainTextEdit {
public:
    static constexpr int kMaxRows = 10000;
    static constexpr int kMaxChars = 1 << 20;
    static constexpr int kMaxRowChars = 1024;

    explicit TailMemo(QWidget *parent = nullptr);

    // Adds the text as a new row (a new line of the memo).
    void appendLine(const QString &text);
    // Adds the text at the very end, continuing the last row.
    void appendText(const QString &text);

    // Where the times come from (the wall clock unless a test says otherwise).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The memo's text, each line after the local time its text came,
    // "2026-12-14 05:01:02.345 text"; the rows a long line was broken into join up again. Lines
    // end in LF, the last one too; nothing for an empty memo.
    QString timedText() const;

private:
    void append(QStringView text, bool newRow);
    // Drops the oldest rows and characters over the bounds, in one edit; returns how many
    // visual lines went.
    int trimFront(QTextCursor &cursor);

    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

}  // namespace cid::ui
