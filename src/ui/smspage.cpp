#include "ui/smspage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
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

#include <algorithm>
#include <array>
#include <functional>

#include "base/smsentry.h"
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

// Paints the grid's cells (single line, centred, clipped; the SN cells of the data rows always
// on silver) and owns their editors, handing every change of an editor's text to the page.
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
        drawCellText(
            painter, opt.rect, text,
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // The entry numbers stand out on silver whatever the selection, in the plain text
        // colour: the selection's light text would hardly show on silver.
        if (index.column() % 4 == kSnField) {
            painter->fillRect(opt.rect, kSnBackground);
            drawCellText(painter, opt.rect, text, opt.palette.color(group, QPalette::Text));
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
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && holdEditor && holdEditor())
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

}  // namespace

struct SmsPage::Widgets {
    Widgets(const Codec &c, MessageBox &box) : codec(c), messageBox(box) {}

    const Codec &codec;
    MessageBox &messageBox;
    QFrame *lower = nullptr;
    QTableWidget *grid = nullptr;
    CellDelegate *delegate = nullptr;
    QLabel *help = nullptr;
    int ruleDepth = 0;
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
    auto *grid = new QTableWidget(kDataRows, kGridColumns, lower);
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
            if (!character)
                continue;
            const QString number = QStringLiteral("%1").arg(entry, 2, 10, QLatin1Char('0'));
            const QString heading = QCoreApplication::translate(
                kContext, kHeadings[static_cast<std::size_t>(field) + 1]);
            return Unencodable{tr("SMS entry %1 (%2)").arg(number, heading), *character};
        }
    }
    return std::nullopt;
}

Bytes SmsPage::cell(int column, int row) const
{
    return fromQt(m->codec, cellText(column, row));
}

void SmsPage::setCell(int column, int row, BytesView text)
{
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
        if (row >= 1)
            m->grid->setCurrentCell(row - 1, column + 1);
        // The box had the focus, and the editor it would go back to is closed by the move:
        // the window would give it to its first control and the next key would press that.
        // The keys belong to the grid, on the cell the rule moved to (given now, it is taken
        // when the window is active again).
        if (boxShown)
            m->grid->setFocus(Qt::OtherFocusReason);
    }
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
