#include "ui/smspage.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "base/smsentry.h"
#include "base/tabtext.h"
#include "base/unitlimits.h"
#include "protocol/constants.h"
#include "ui/mnemonics.h"
#include "ui/textcodec.h"
#include "ui/unittextvalidator.h"

namespace cid::ui {

namespace {

constexpr std::array<int, kGridColumns> kColumnWidths{40, 52,  40, 148, 41, 51,
                                                      41, 146, 43, 50,  46, 156};
constexpr int kRowHeight = 26;
constexpr int kDataRows = kGridRows - 1;

// Place of a column inside its group of four: SN, partition, zone, message.
constexpr int kSnField = 0;
constexpr int kPartitionField = 1;
constexpr int kZoneField = 2;

// The cell of an SMS entry a grid column holds; nothing for the SN columns.
std::optional<SmsCell> smsCellOf(int column)
{
    switch (column % 4) {
        case kPartitionField:
            return SmsCell::Partition;
        case kZoneField:
            return SmsCell::Zone;
        case kSnField:
            return std::nullopt;
        default:
            return SmsCell::Text;
    }
}

const QColor kSnBackground(192, 192, 192);
// A cell that differs from a compared profile; the skin gives the settings page's controls the
// same colour.
const QColor kDifferenceBackground(255, 217, 102);

// The translation context of the page's texts: the one tr() takes inside SmsPage, so that the
// texts marked here and those in tr() calls share one translation file section.
constexpr char kContext[] = "cid::ui::SmsPage";

// Each line is translated on its own, so that a translation keeps the line breaks the help
// font is fitted to.
constexpr const char *kHelpLines[] = {
    QT_TRANSLATE_NOOP("cid::ui::SmsPage",
                      "1. Partition and Zone Number must corresponding to Alarm Panel;"),
    QT_TRANSLATE_NOOP("cid::ui::SmsPage",
                      "2. If you ticked Alarm to send SMS to alarm numbers in the Basic "
                      "Information page, please rename the SMS Text Message, this message will "
                      "send"),
    QT_TRANSLATE_NOOP("cid::ui::SmsPage",
                      " to alarm numbers while alarm occurrence, if you don't rename it, will "
                      "send default CID Code via SMS to alarm numbers."),
};

QStringList helpLines()
{
    QStringList lines;
    for (const char *line : kHelpLines)
        lines << QCoreApplication::translate(kContext, line);
    return lines;
}

// The headings the engine writes into row 0. They are data to the engine and the profile code,
// which read them back as written, so only their display is translated; any other heading is
// shown as it stands.
constexpr const char *kHeadings[] = {
    QT_TRANSLATE_NOOP("cid::ui::SmsPage", "SN"),
    QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Partition"),
    QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Zone"),
    QT_TRANSLATE_NOOP("cid::ui::SmsPage", "SMS Text Message(max.59)"),
};

QString shownHeading(const QString &heading)
{
    for (const char *known : kHeadings) {
        if (heading == QLatin1String(known))
            return QCoreApplication::translate(kContext, known);
    }
    return heading;
}

// What a screen reader calls a heading: the heading and the entries of its column.
constexpr const char *kEntriesName = QT_TRANSLATE_NOOP("cid::ui::SmsPage", "%1, entries %2 to %3");

// A heading cell: holds the heading as written and displays it translated.
class HeadingItem : public QTableWidgetItem {
public:
    // The column's group of four: entries first to first + kDataRows - 1 (63 at most).
    explicit HeadingItem(int group) : QTableWidgetItem(UserType), m_group(group) {}

    QVariant data(int role) const override
    {
        const QString shown = shownHeading(QTableWidgetItem::data(Qt::EditRole).toString());
        if (role == Qt::AccessibleTextRole) {
            // The three groups repeat their headings: the name says which entries are meant.
            const int first = m_group * kDataRows;
            const int last = std::min(first + kDataRows, proto::kAreaEntries) - 1;
            return QCoreApplication::translate(kContext, kEntriesName)
                .arg(shown)
                .arg(first, 2, 10, QLatin1Char('0'))
                .arg(last, 2, 10, QLatin1Char('0'));
        }
        if (role != Qt::DisplayRole)
            return QTableWidgetItem::data(role);
        // The edit role reads the same stored value as the display role, untranslated.
        return shown;
    }

    QTableWidgetItem *clone() const override { return new HeadingItem(*this); }

private:
    int m_group = 0;
};

// The edit rule counts characters as the user sees them, so a character outside the BMP (two
// UTF-16 units) is one character and is never cut in half.
std::u32string characters(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString fromCharacters(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

int pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// Captions keep their wording on every desktop: when a font measures too wide for its space,
// take its condensed face, then smaller sizes, until the texts fit.
QFont fittedFont(QFont font, const std::function<bool(const QFontMetrics &)> &fits)
{
    if (fits(QFontMetrics(font)))
        return font;
    font.setStretch(QFont::Condensed);
    font.setPixelSize(pixelSizeOf(font));
    while (!fits(QFontMetrics(font)) && font.pixelSize() > 6)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

QPalette::ColorGroup colorGroup(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

void drawCellText(QPainter *painter, const QRect &rect, const QString &text, const QColor &color)
{
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Air between a cell's edges and a text that does not fit.
constexpr int kTextMargin = 2;

// A cell's text on one line, its line breaks as blanks, the way it is drawn.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

bool fitsCell(const QFontMetrics &metrics, const QRect &rect, const QString &text)
{
    return metrics.horizontalAdvance(oneLine(text)) <= rect.width() - 2 * kTextMargin;
}

// A text that fits is centred; a longer one shows its start, left-aligned, and ends in "…".
void drawFittedCellText(QPainter *painter, const QRect &rect, const QString &text,
                        const QColor &color)
{
    const QFontMetrics metrics(painter->font());
    if (fitsCell(metrics, rect, text)) {
        drawCellText(painter, rect, text, color);
        return;
    }
    const int room = rect.width() - 2 * kTextMargin;
    painter->setPen(color);
    painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(oneLine(text), Qt::ElideRight, room));
}

// The grid's fixed heading row: drawn like the cells below it, centred on the heading colour
// with grid lines, and never clickable, since no operation acts on a whole column.
class HeadingRow : public QHeaderView {
public:
    explicit HeadingRow(QTableView *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setSectionsClickable(false);
        setHighlightSections(false);
        setStretchLastSection(false);
    }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        size.setHeight(kRowHeight);
        return size;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->setClipRect(rect);
        painter->fillRect(rect, palette().brush(QPalette::Button));

        QStyleOptionViewItem option;
        option.initFrom(m_grid);
        const int gridHint =
            m_grid->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_grid);
        painter->setPen(gridHint == -1 ? palette().color(QPalette::Mid)
                                       : QColor::fromRgba(static_cast<QRgb>(gridHint)));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        painter->setFont(headingFont());
        drawCellText(painter, rect.adjusted(0, 0, -1, -1), headingText(logicalIndex),
                     palette().color(QPalette::ButtonText));
        painter->restore();
    }

private:
    QString headingText(int section) const
    {
        return model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
    }

    // One font for the whole row, so that the narrower message columns do not get smaller
    // headings than the wide one.
    QFont headingFont() const
    {
        return fittedFont(font(), [this](const QFontMetrics &metrics) {
            for (int section = 0; section < count(); ++section) {
                // A pixel of air on either side and the grid line.
                if (metrics.horizontalAdvance(headingText(section)) > sectionSize(section) - 3)
                    return false;
            }
            return true;
        });
    }

    QTableView *m_grid;
};

// Paints the grid's cells (single line, centred, or from the start with an ellipsis when too
// long; the SN cells of the data rows always on silver) and owns their editors, handing every
// change of an editor's text to the page.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Called with the grid cell (table row, column) and the editor's text after each edit by
    // the user and once more with the final text when the editor closes.
    std::function<void(int row, int column, const QString &text)> textChanged;
    // While it answers true, the editor stays open when it loses the focus.
    std::function<bool()> holdEditor;
    // Puts the rules of the column on a new editor for one of its cells.
    std::function<void(QLineEdit &editor, int column)> prepareEditor;
    // An editor opens on the cell, and closes once its final text has been handed in.
    std::function<void(int row, int column)> editorOpened;
    std::function<void(int row, int column)> editorClosed;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The cell's own text: the option's copy has its line breaks turned into line
        // separators, which a single-line drawing would still break at.
        const QString text = index.data(Qt::DisplayRole).toString();
        const QPalette::ColorGroup group = colorGroup(opt.state);
        const bool selected = opt.state & QStyle::State_Selected;

        painter->save();
        painter->setClipRect(opt.rect);
        painter->setFont(opt.font);
        const bool marked = index.data(SmsPage::kDifferenceRole).toBool();
        painter->fillRect(opt.rect, selected ? opt.palette.brush(group, QPalette::Highlight)
                                    : marked ? QBrush(kDifferenceBackground)
                                             : opt.palette.brush(group, QPalette::Base));
        drawFittedCellText(
            painter, opt.rect, text,
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // The entry numbers stand out on silver whatever the selection, in the plain text
        // colour: the selection's light text would hardly show on silver.
        if (index.column() % 4 == kSnField) {
            painter->fillRect(opt.rect, kSnBackground);
            drawFittedCellText(painter, opt.rect, text, opt.palette.color(group, QPalette::Text));
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.backgroundColor = opt.palette.color(group, QPalette::Base);
            const QWidget *widget = opt.widget;
            QStyle *style = widget ? widget->style() : nullptr;
            if (style)
                style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (prepareEditor)
            prepareEditor(*editor, index.column());
        if (editorOpened)
            editorOpened(index.row(), index.column());
        const QPersistentModelIndex cell(index);
        QObject::connect(editor, &QLineEdit::textEdited, editor, [this, cell](const QString &text) {
            if (cell.isValid() && textChanged)
                textChanged(cell.row(), cell.column(), text);
        });
        return editor;
    }

    // The cell already holds what the user typed, so only a change made by someone else (the
    // edit rule, a transfer) reaches the editor; rewriting the same text would throw the cursor
    // to the end and lose the editor's undo.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() != text)
            line->setText(text);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        const QString text = line ? line->text() : QString();
        const QPersistentModelIndex cell(index);
        QStyledItemDelegate::destroyEditor(editor, index);
        if (line && cell.isValid() && textChanged)
            textChanged(cell.row(), cell.column(), text);
        if (line && cell.isValid() && editorClosed)
            editorClosed(cell.row(), cell.column());
    }

    // A text drawn shortened shows whole in its tooltip, above the column's rule.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (fitsCell(QFontMetrics(opt.font), opt.rect, text))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QString tip = text;
        const QString rule = index.data(Qt::ToolTipRole).toString();
        if (!rule.isEmpty())
            tip += QLatin1Char('\n') + rule;
        QToolTip::showText(event->globalPos(), tip, view->viewport(), opt.rect);
        return true;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && holdEditor && holdEditor())
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The grid strngrd1. Tab and Shift+Tab go from cell to cell over the entry numbers, which are
// the program's and not the user's to type; Delete, copy, paste and undo act on the selection
// through the page while no editor is open (an editor keeps these keys for its own text).
class SmsGrid : public QTableWidget {
public:
    SmsGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
    {
        connect(this, &QTableWidget::currentCellChanged, this, [this] { m_tabTaken = false; });
    }

    // Given a key press while no editor is open; answers whether it took the key.
    std::function<bool(const QKeyEvent &event)> selectionKey;

    // The edit rule moved the cursor on by itself: a Tab pressed next is taken as the move the
    // user typed it for, not as one more.
    void takeNextTab() { m_tabTaken = true; }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action != MoveNext && action != MovePrevious)
            return QTableWidget::moveCursor(action, modifiers);
        QModelIndex from = currentIndex();
        // An editor closed by Tab hands in its text, and the edit rule may move on from a full
        // partition or zone: that move is the Tab's, Shift+Tab still goes back from the cell
        // that was edited.
        if (m_closing.isValid() && from != m_closing) {
            if (action == MoveNext)
                return from;
            from = m_closing;
        }
        if (!from.isValid())
            return QTableWidget::moveCursor(action, modifiers);
        // Row by row, round from the last cell to the first and back.
        const int cells = rowCount() * columnCount();
        const int step = action == MoveNext ? 1 : cells - 1;
        int at = from.row() * columnCount() + from.column();
        for (int tried = 0; tried < cells; ++tried) {
            at = (at + step) % cells;
            const QModelIndex next = model()->index(at / columnCount(), at % columnCount());
            if (next.flags() & Qt::ItemIsEditable)
                return next;
        }
        return from;
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // A key that closes an editor closes the one on the current cell.
        m_closing = currentIndex();
        QTableWidget::closeEditor(editor, hint);
        m_closing = QPersistentModelIndex();
        if (hint == QAbstractItemDelegate::EditNextItem ||
            hint == QAbstractItemDelegate::EditPreviousItem)
            m_tabTaken = false;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool tabTaken = std::exchange(m_tabTaken, false);
        if (tabTaken && event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        if (state() != EditingState && selectionKey && selectionKey(*event)) {
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_tabTaken = false;
        QTableWidget::mousePressEvent(event);
    }

    // Typing on an entry number opens no editor, and must not jump to another cell that starts
    // with the typed character either.
    void keyboardSearch(const QString &) override {}

private:
    bool m_tabTaken = false;
    QPersistentModelIndex m_closing;
};

}  // namespace

// One cell's text before and after a user's edit.
struct SmsPage::CellEdit {
    int column;
    int row;
    QString before;
    QString after;
};

struct SmsPage::Widgets {
    Widgets(const Codec &c, MessageBox &box) : codec(c), messageBox(box) {}

    const Codec &codec;
    MessageBox &messageBox;
    QFrame *lower = nullptr;
    SmsGrid *grid = nullptr;
    CellDelegate *delegate = nullptr;
    QLabel *help = nullptr;
    int ruleDepth = 0;

    // The user's last edits, the newest last, each undone as one step.
    std::deque<std::vector<CellEdit>> undoSteps;
    // The editor open now: its cell and the text it opened on. An editor open while the engine
    // wrote to the grid does not count, its starting text being gone.
    struct OpenEditor {
        int column;
        int row;
        QString before;
    };
    std::optional<OpenEditor> openEditor;
};

SmsPage::SmsPage(const Codec &codec, MessageBox &messageBox, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Widgets>(codec, messageBox))
{
    setObjectName(QStringLiteral("ts2"));
    resize(903, 437);

    auto *top = new QFrame(this);
    top->setObjectName(QStringLiteral("pnl11"));
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    top->setGeometry(0, 0, 903, 110);

    struct ButtonPlace {
        const char *name;
        const char *caption;
        char key;
        int left;
        void (SmsPage::*clicked)();
    };
    const ButtonPlace buttons[] = {
        {"btn_area_r", QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Read Settings"), 'R', 48,
         &SmsPage::readClicked},
        {"btn_area_w", QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Save Settings"), 'S', 166,
         &SmsPage::saveClicked},
        {"btn_area_allclr", QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Delete Settings"), 'D', 284,
         &SmsPage::deleteClicked},
        {"btn_clearmmo", QT_TRANSLATE_NOOP("cid::ui::SmsPage", "Clear Display"), 'C', 402,
         &SmsPage::clearClicked},
    };
    for (const ButtonPlace &place : buttons) {
        auto *button = new QPushButton(withMnemonic(tr(place.caption), place.key), top);
        button->setObjectName(QString::fromUtf8(place.name));
        button->setGeometry(place.left, 16, 85, 25);
        connect(button, &QPushButton::clicked, this, place.clicked);
    }

    m->help = new QLabel(helpLines().join(QLatin1Char('\n')), top);
    m->help->setObjectName(QStringLiteral("lbl_help"));
    m->help->setTextFormat(Qt::PlainText);
    m->help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m->help->setGeometry(23, 48, 903 - 23 - 4, 110 - 48 - 2);
    fitHelpFont();

    auto *lower = new QFrame(this);
    lower->setObjectName(QStringLiteral("pnl90"));
    lower->setGeometry(0, 110, 897, 314);

    m->lower = lower;
    auto *grid = new SmsGrid(kDataRows, kGridColumns, lower);
    m->grid = grid;
    grid->setObjectName(QStringLiteral("strngrd1"));
    grid->setGeometry(0, 0, 897, 314);
    grid->setHorizontalHeader(new HeadingRow(grid));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int column = 0; column < kGridColumns; ++column) {
        grid->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
        // Each heading and cell of an entry's column says what the unit takes there.
        const std::optional<SmsCell> field = smsCellOf(column);
        const QString rule = field ? utf8(smsCellRuleText(*field)) : QString();
        auto *heading = new HeadingItem(column / 4);
        heading->setToolTip(rule);
        grid->setHorizontalHeaderItem(column, heading);
        for (int row = 0; row < kDataRows; ++row) {
            auto *item = new QTableWidgetItem;
            item->setToolTip(rule);
            // The entry numbers are the program's: the engine writes them, the user cannot.
            if (!field)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grid->setItem(row, column, item);
        }
    }
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);

    m->delegate = new CellDelegate(grid);
    m->delegate->textChanged = [this](int tableRow, int column, const QString &text) {
        editorTextChanged(column, tableRow + 1, text);
    };
    m->delegate->holdEditor = [this] { return m->ruleDepth > 0; };
    m->delegate->editorOpened = [this](int tableRow, int column) {
        m->openEditor = Widgets::OpenEditor{column, tableRow + 1, cellText(column, tableRow + 1)};
    };
    m->delegate->editorClosed = [this](int tableRow, int column) {
        const std::optional<Widgets::OpenEditor> session = std::exchange(m->openEditor, {});
        if (!session || session->column != column || session->row != tableRow + 1)
            return;
        const QString after = cellText(column, tableRow + 1);
        if (after != session->before)
            recordEdit({{column, tableRow + 1, session->before, after}});
    };
    grid->selectionKey = [this](const QKeyEvent &event) { return gridKey(event); };
    // An editor takes, typed or pasted, no more than the unit holds in its cell: a message of at
    // most kSmsTextMax code-page bytes, a partition of two characters, a zone of three. Which
    // characters a partition or zone takes is the edit rule's to say (strngrd1SetEditText), so
    // that the user hears why a character went.
    m->delegate->prepareEditor = [this](QLineEdit &editor, int column) {
        const std::optional<SmsCell> field = smsCellOf(column);
        if (!field)
            return;
        const Codec &pageCodec = m->codec;
        UnitTextValidator::Rule rule;
        if (*field == SmsCell::Text) {
            rule = [](BytesView bytes) {
                return smsCellAccepts(SmsCell::Text, bytes) ? QValidator::Acceptable
                                                            : QValidator::Invalid;
            };
        } else {
            const std::size_t most = *field == SmsCell::Partition ? kSmsPartitionMax : kSmsZoneMax;
            rule = [&pageCodec, most](BytesView bytes) {
                return pageCodec.charEnd(bytes, most) == bytes.size() ? QValidator::Acceptable
                                                                      : QValidator::Invalid;
            };
        }
        editor.setValidator(
            new UnitTextValidator(editor, pageCodec, std::move(rule), QValidator::Acceptable));
    };
    grid->setItemDelegate(m->delegate);
}

SmsPage::~SmsPage()
{
    // The grid outlives this object's members while QWidget tears its children down; an editor
    // released then must not call back into the page.
    m->delegate->textChanged = nullptr;
    m->delegate->holdEditor = nullptr;
    m->delegate->prepareEditor = nullptr;
    m->delegate->editorOpened = nullptr;
    m->delegate->editorClosed = nullptr;
    m->grid->selectionKey = nullptr;
}

QTableWidget *SmsPage::grid() const
{
    return m->grid;
}

std::optional<Unencodable> SmsPage::findUnencodable() const
{
    for (int entry = 0; entry < proto::kAreaEntries; ++entry) {
        const AreaPosition at = areaPosition(entry);
        for (int field = 0; field < 3; ++field) {
            const std::optional<QString> character =
                unencodableCharacter(m->codec, cellText(at.column + field, at.row));
            if (character)
                return Unencodable{cellPlace(at.column + field, at.row), *character};
        }
    }
    return std::nullopt;
}

// "SMS entry 07 (Zone)": the entry a cell belongs to, by the grid's numbering, and its heading.
QString SmsPage::cellPlace(int column, int row) const
{
    const QString heading = QCoreApplication::translate(kContext, kHeadings[column % 4]);
    const int entry = column / 4 * kDataRows + row - 1;
    if (entry >= proto::kAreaEntries)
        return tr("row %1 (%2), which holds no SMS entry").arg(row).arg(heading);
    const QString number = QStringLiteral("%1").arg(entry, 2, 10, QLatin1Char('0'));
    return tr("SMS entry %1 (%2)").arg(number, heading);
}

Bytes SmsPage::cell(int column, int row) const
{
    return fromQt(m->codec, cellText(column, row));
}

// What the engine writes (a read, a load, an import, a cleared display) replaces the ground the
// user's edits stood on: they can no longer be undone.
void SmsPage::setCell(int column, int row, BytesView text)
{
    m->undoSteps.clear();
    m->openEditor.reset();
    setCellText(column, row, toQt(m->codec, text));
}

QString SmsPage::cellText(int column, int row) const
{
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows)
        return {};
    const QTableWidgetItem *item =
        row == 0 ? m->grid->horizontalHeaderItem(column) : m->grid->item(row - 1, column);
    // The edit role: a heading as written, not as displayed.
    return item ? item->data(Qt::EditRole).toString() : QString();
}

// An editor open on the cell follows the new text (CellDelegate::setEditorData), so the user
// sees what the edit rule or a transfer wrote.
void SmsPage::setCellText(int column, int row, const QString &text)
{
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows)
        return;
    QTableWidgetItem *item =
        row == 0 ? m->grid->horizontalHeaderItem(column) : m->grid->item(row - 1, column);
    if (item)
        item->setText(text);
}

void SmsPage::setDifferenceMark(int column, int row, bool on)
{
    // An item that changes tells the view, which sets an open editor's text afresh and with it
    // the cursor: leave an item that already is as asked alone.
    if (hasDifferenceMark(column, row) == on)
        return;
    if (QTableWidgetItem *item = m->grid->item(row - 1, column))
        item->setData(kDifferenceRole, on ? QVariant(true) : QVariant());
}

bool SmsPage::hasDifferenceMark(int column, int row) const
{
    if (column < 0 || column >= kGridColumns || row < 1 || row >= kGridRows)
        return false;
    const QTableWidgetItem *item = m->grid->item(row - 1, column);
    return item && item->data(kDifferenceRole).toBool();
}

void SmsPage::clearDifferenceMarks()
{
    for (int row = 1; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column)
            setDifferenceMark(column, row, false);
    }
}

void SmsPage::editorTextChanged(int column, int row, const QString &text)
{
    setDifferenceMark(column, row, false);
    // An editor that closes hands in its text once more, changed or not.
    const bool changed = cellText(column, row) != text;
    setCellText(column, row, text);
    if (changed)
        emit edited();
    strngrd1SetEditText(column, row, text);
}

// Partitions take two characters and zones three: once a cell has that many, the cursor goes
// on to the next field of the entry by itself. The editor refuses a character beyond those
// (see prepareEditor).
void SmsPage::strngrd1SetEditText(int column, int row, const QString &text)
{
    const int field = column % 4;
    if (field != kPartitionField && field != kZoneField)
        return;

    // The message box takes the focus from the editor. While the rule runs that must not count
    // as the user leaving the cell: the editor would close, and be deleted inside the box's
    // event loop while the key press that brought us here is still being handled.
    ++m->ruleDepth;
    const auto done = qScopeGuard([this] { --m->ruleDepth; });

    const std::u32string typed = characters(text);
    bool boxShown = false;
    if (!typed.empty() && !isSmsCodeCharacter(typed.back())) {
        setCellText(column, row,
                    fromCharacters(std::u32string_view(typed).substr(0, typed.size() - 1)));
        m->messageBox.show(tr("illegal input").toStdString());
        boxShown = true;
    }
    const std::size_t full = field == kPartitionField ? 2 : 3;
    if (typed.size() >= full) {
        const std::u32string now = characters(cellText(column, row));
        setCellText(column, row, fromCharacters(std::u32string_view(now).substr(0, 3)));
        // The target is the next field of this cell's entry, not "one right of wherever the
        // cursor is": the final run when the editor closes must land on the same cell.
        if (row >= 1) {
            m->grid->setCurrentCell(row - 1, column + 1);
            m->grid->takeNextTab();
        }
        // The box had the focus, and the editor it would go back to is closed by the move:
        // the window would give it to its first control and the next key would press that.
        // The keys belong to the grid, on the cell the rule moved to (given now, it is taken
        // when the window is active again).
        if (boxShown)
            m->grid->setFocus(Qt::OtherFocusReason);
    }
}

// ----- the keys that act on the selection -------------------------------------------------

bool SmsPage::gridKey(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Delete && event.modifiers() == Qt::NoModifier) {
        deleteSelection();
    } else if (event.matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event.matches(QKeySequence::Paste)) {
        pasteClipboard();
    } else if (event.matches(QKeySequence::Undo)) {
        undoLastEdit();
    } else {
        return false;
    }
    return true;
}

// The selected rectangle as data rows and columns; the current cell when nothing is selected.
QTableWidgetSelectionRange SmsPage::selectedBlock() const
{
    const QList<QTableWidgetSelectionRange> ranges = m->grid->selectedRanges();
    if (ranges.isEmpty()) {
        const int row = m->grid->currentRow();
        const int column = m->grid->currentColumn();
        if (row < 0 || column < 0)
            return {};
        return {row, column, row, column};
    }
    QTableWidgetSelectionRange block = ranges.front();
    for (const QTableWidgetSelectionRange &range : ranges) {
        block = {std::min(block.topRow(), range.topRow()),
                 std::min(block.leftColumn(), range.leftColumn()),
                 std::max(block.bottomRow(), range.bottomRow()),
                 std::max(block.rightColumn(), range.rightColumn())};
    }
    return block;
}

void SmsPage::deleteSelection()
{
    std::vector<CellEdit> edits;
    for (const QModelIndex &index : m->grid->selectionModel()->selectedIndexes()) {
        if (!smsCellOf(index.column()))
            continue;
        const int row = index.row() + 1;
        edits.push_back({index.column(), row, cellText(index.column(), row), QString()});
    }
    applyUserEdits(edits);
}

void SmsPage::copySelection() const
{
    const QTableWidgetSelectionRange block = selectedBlock();
    if (block.rowCount() <= 0 || block.columnCount() <= 0)
        return;
    TabRows rows;
    for (int row = block.topRow() + 1; row <= block.bottomRow() + 1; ++row) {
        std::vector<std::string> values;
        for (int column = block.leftColumn(); column <= block.rightColumn(); ++column)
            values.push_back(cellText(column, row).toStdString());
        rows.push_back(std::move(values));
    }
    QApplication::clipboard()->setText(QString::fromStdString(formatTabText(rows)));
}

// Why the cell cannot take a pasted value, in the user's words; nothing when it can.
std::optional<QString> SmsPage::pasteFault(int column, int row, const QString &value) const
{
    const QString place = cellPlace(column, row);
    const std::optional<SmsCell> field = smsCellOf(column);
    if (!field) {
        if (value == cellText(column, row))
            return std::nullopt;
        return tr("%1: \"%2\" would replace the entry number \"%3\"")
            .arg(place, value, cellText(column, row));
    }
    if (const std::optional<QString> character = unencodableCharacter(m->codec, value)) {
        return tr("%1: the character \"%2\" is not in the code page %3")
            .arg(place, *character, utf8(m->codec.codePage()));
    }
    const QString rule = utf8(smsCellRuleText(*field));
    if (*field == SmsCell::Text) {
        const Bytes bytes = fromQt(m->codec, value);
        if (smsCellAccepts(SmsCell::Text, bytes))
            return std::nullopt;
        return tr("%1: \"%2\" breaks the cell's rule: %3")
            .arg(place, value, readsAsDebugLine(bytes) ? utf8(debugLookRuleText()) : rule);
    }
    // A partition or a zone: as few characters, and the same ones, as the editor and the edit
    // rule let through.
    const std::u32string typed = characters(value);
    const std::size_t most = *field == SmsCell::Partition ? kSmsPartitionMax : kSmsZoneMax;
    if (typed.size() > most) {
        return tr("%1: \"%2\" is longer than the %3 characters the unit takes")
            .arg(place, value)
            .arg(most);
    }
    const auto wrong = std::find_if_not(typed.begin(), typed.end(), isSmsCodeCharacter);
    if (wrong != typed.end()) {
        return tr("%1: \"%2\" holds \"%3\", and the cell takes %4")
            .arg(place, value, fromCharacters(std::u32string_view(&*wrong, 1)), rule);
    }
    return std::nullopt;
}

// A paste goes in whole or not at all: the first value a cell cannot take refuses it.
void SmsPage::pasteClipboard()
{
    const TabRows rows = parseTabText(QApplication::clipboard()->text().toStdString());
    const QTableWidgetSelectionRange block = selectedBlock();
    if (rows.empty() || block.rowCount() <= 0)
        return;
    const int top = block.topRow() + 1;
    const int left = block.leftColumn();

    std::vector<CellEdit> edits;
    const auto refuse = [this](const QString &fault) {
        m->messageBox.show(tr("Nothing was pasted. %1").arg(fault).toStdString());
    };
    const auto take = [&](int column, int row, const QString &value) {
        if (const std::optional<QString> fault = pasteFault(column, row, value)) {
            refuse(*fault);
            return false;
        }
        // An entry number pasted onto itself is no edit of it.
        if (smsCellOf(column))
            edits.push_back({column, row, cellText(column, row), value});
        return true;
    };

    if (rows.size() == 1 && rows.front().size() == 1 &&
        block.rowCount() * block.columnCount() > 1) {
        // One value fills every cell of the selection the user may edit.
        const QString value = QString::fromStdString(rows.front().front());
        for (int row = top; row <= block.bottomRow() + 1; ++row) {
            for (int column = left; column <= block.rightColumn(); ++column) {
                if (smsCellOf(column) && !take(column, row, value))
                    return;
            }
        }
    } else {
        std::size_t width = 0;
        for (const std::vector<std::string> &values : rows)
            width = std::max(width, values.size());
        if (top - 1 + static_cast<int>(rows.size()) > kDataRows ||
            left + static_cast<int>(width) > kGridColumns) {
            refuse(tr("%1: the block of %2 x %3 cells pasted there runs past the grid's edge")
                       .arg(cellPlace(left, top))
                       .arg(rows.size())
                       .arg(width));
            return;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = 0; j < rows[i].size(); ++j) {
                if (!take(left + static_cast<int>(j), top + static_cast<int>(i),
                          QString::fromStdString(rows[i][j])))
                    return;
            }
        }
    }
    applyUserEdits(edits);
}

// Edits by the user outside an editor (Delete, a paste): one step to undo. As an editor's edit
// does, each takes its cell's difference mark away.
void SmsPage::applyUserEdits(const std::vector<CellEdit> &edits)
{
    std::vector<CellEdit> changes;
    for (const CellEdit &edit : edits) {
        setDifferenceMark(edit.column, edit.row, false);
        if (edit.before == edit.after)
            continue;
        setCellText(edit.column, edit.row, edit.after);
        changes.push_back(edit);
    }
    if (changes.empty())
        return;
    recordEdit(std::move(changes));
    emit edited();
}

void SmsPage::recordEdit(std::vector<CellEdit> edits)
{
    constexpr std::size_t kUndoSteps = 100;
    m->undoSteps.push_back(std::move(edits));
    if (m->undoSteps.size() > kUndoSteps)
        m->undoSteps.pop_front();
}

void SmsPage::undoLastEdit()
{
    if (m->undoSteps.empty())
        return;
    const std::vector<CellEdit> step = std::move(m->undoSteps.back());
    m->undoSteps.pop_back();
    for (auto edit = step.rbegin(); edit != step.rend(); ++edit) {
        setDifferenceMark(edit->column, edit->row, false);
        setCellText(edit->column, edit->row, edit->before);
    }
    emit edited();
}

void SmsPage::fitHelpFont()
{
    QFont font = this->font();
    font.setPixelSize(13);
    const int width = m->help->width();
    const QStringList lines = m->help->text().split(QLatin1Char('\n'));
    m->help->setFont(fittedFont(font, [width, &lines](const QFontMetrics &metrics) {
        return std::all_of(lines.begin(), lines.end(), [&](const QString &line) {
            return metrics.horizontalAdvance(line) <= width;
        });
    }));
}

void SmsPage::setExtraRoom(QSize more)
{
    m->lower->setGeometry(0, 110, 897 + more.width(), 314 + more.height());
    m->grid->setGeometry(0, 0, 897 + more.width(), 314 + more.height());
    // The three text columns share the extra width; the others keep theirs.
    for (int group = 0; group < 3; ++group) {
        const int column = group * 4 + 3;
        const int share = more.width() / 3 + (group < more.width() % 3 ? 1 : 0);
        m->grid->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)] + share);
    }
}

void SmsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange && m && m->help)
        fitHelpFont();
    QWidget::changeEvent(event);
}

}  // namespace cid::ui
