// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/icon_list_box.h"

#include "kit/icon_list_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Draws a scrolling grid of items and turns mouse, wheel and keyboard input into a current item
// and signals. Items and fields are numbered from 1, and 0 stands for no item; a field is a
// rectangle inside the cell, shared by all items. layout() derives columns and gaps from the
// viewport width, and itemRect(), itemAt(), painting and scrolling build on it, so they agree on
// where a cell lies. Changes to the item count or size go through updateScrollRange(), and
// refresh() then repaints and tells screen readers about a refilled list.
constexpr int kMinSpacing = 4;      // least room between two columns
constexpr int kTextRowSpacing = 2;  // between the rows of a one-column list
constexpr int kBarWidth = 6;
constexpr int kPictureInset = 3;  // keeps a picture off its cell's rounded edge

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

}  // namespace

IconListBox::IconListBox(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // Done here so that the factory is in place before a screen reader can ask about the first
    // list.
    IconListAccessible::installFactory();
    setFrameShape(QFrame::NoFrame);
    // A click anywhere on the list (its viewport or its bar included) gives it the focus.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would take its width from the cells (a 56-wide category
    // list has no width to spare); a thin bar drawn over the right edge mirrors it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover, false);
    setFont(Skin::uiFont(13));

    m_overlayBar = new QScrollBar(Qt::Vertical, this);
    m_overlayBar->setFocusPolicy(Qt::NoFocus);
    m_overlayBar->setCursor(Qt::ArrowCursor);
    m_overlayBar->hide();
    // The area's own bar holds the scroll position although it is not shown. The overlay copies
    // its range, and the two pass their values both ways; this does not loop, because a bar emits
    // valueChanged only when its value really changes.
    QScrollBar *own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, m_overlayBar, [this](int minimum, int maximum) {
        m_overlayBar->setRange(minimum, maximum);
        m_overlayBar->setVisible(maximum > minimum);
    });
    connect(own, &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // Must follow the creation of m_overlayBar, since setSkin() puts a style sheet on it.
    setSkin(m_skin);
}

IconListBox::~IconListBox() = default;

void IconListBox::setItemWidth(int width)
{
    // At least 1, because a one-column list has no horizontal gap and itemAt() would otherwise
    // divide by zero.
    m_itemWidth = qMax(1, width);
    updateScrollRange();
    viewport()->update();
}

void IconListBox::setItemHeight(int height)
{
    m_itemHeight = qMax(1, height);
    updateScrollRange();
    viewport()->update();
}

void IconListBox::defineField(int field, FieldKind kind, int left, int top, int width, int height, int extra)
{
    // Numbers outside 1 to 64 are ignored. Defining field 3 on a new list appends places 1 to 3,
    // so that a field's index is its number minus one.
    if (field < 1 || field > 64)
        return;
    while (m_fields.size() < field)
        m_fields.append(Field());
    Field &f = m_fields[field - 1];
    f.kind = kind;
    f.rect = QRect(left, top, qMax(0, width), qMax(0, height));
    f.extra = extra;
    f.defined = true;
    viewport()->update();
}

void IconListBox::setPictureSource(PictureSource *source)
{
    // The pointer is kept and used by later paints and by itemName(), so the source must stay
    // alive until it is replaced here. With null, picture fields show the empty frame.
    m_source = source;
    viewport()->update();
}

void IconListBox::picturesChanged()
{
    viewport()->update();
}

void IconListBox::clear()
{
    m_items.clear();
    // Reset before the scroll range changes: a moved scroll value leads to scrollContentsBy(),
    // which looks up the hover again and repaints by these numbers.
    m_hovered = 0;
    m_pressed = 0;
    m_current = 0;
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

int IconListBox::insertItem(int position, bool redraw)
{
    int index = static_cast<int>(m_items.size());
    // With five items, position 2 gives index 1 and returns 2; position 0, a negative one or 6
    // appends and returns 6.
    if (position >= 1 && position <= m_items.size())
        index = position - 1;
    m_items.insert(index, Item());
    // Numbers at and after the insertion move down by one.
    const auto shift = [index](int &number) {
        // Item n sits at index n - 1, so the numbers to move are those above the index. An
        // insertion at index 1 turns a current item 2 into 3 and leaves 1 as it is; 0, for none,
        // also stays.
        if (number > index)
            ++number;
    };
    shift(m_hovered);
    shift(m_pressed);
    shift(m_current);
    updateScrollRange();
    if (redraw)
        viewport()->update();
    return index + 1;
}

void IconListBox::appendItems(int count)
{
    if (count <= 0)
        return;
    // Adds the empty items in one step and brings only the scroll range up to date. The repaint
    // and the reorder event are left to refresh(), to be called once the items are filled.
    m_items.resize(m_items.size() + count);
    updateScrollRange();
}

IconListBox::FieldValue *IconListBox::value(int item, int field)
{
    if (item < 1 || item > m_items.size() || field < 1 || field > 64)
        return nullptr;
    Item &entry = m_items[item - 1];
    // An item stores values only up to the highest field written so far, so it grows here on
    // demand. The returned pointer leads into m_items and must not be kept across a change in the
    // number of items or values.
    while (entry.values.size() < field)
        entry.values.append(FieldValue());
    return &entry.values[field - 1];
}

const IconListBox::FieldValue *IconListBox::value(int item, int field) const
{
    if (item < 1 || item > m_items.size() || field < 1)
        return nullptr;
    const Item &entry = m_items[item - 1];
    // Reading does not grow the item: a field not stored yet gives null, which itemText() turns
    // into an empty string.
    if (field > entry.values.size())
        return nullptr;
    return &entry.values[field - 1];
}

void IconListBox::setItemText(int item, int field, const QString &text)
{
    FieldValue *target = value(item, field);
    if (target == nullptr)
        return;
    target->text = text;
    viewport()->update(itemRect(item));
}

QString IconListBox::itemText(int item, int field) const
{
    const FieldValue *source = value(item, field);
    return source != nullptr ? source->text : QString();
}

void IconListBox::refresh()
{
    // The range comes first, because a shorter list may lower the scroll value through which the
    // hover lookup maps the pointer.
    updateScrollRange();
    viewport()->update();
    // A list rebuilt under a resting pointer shows the hover again at once.
    updateHoverFromCursor();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void IconListBox::setCurrentItem(int item)
{
    // A number out of range clears the choice, where moveCurrent() would clamp it. Nothing scrolls
    // and itemClicked is not emitted.
    if (item < 0 || item > count())
        item = 0;
    if (item == m_current)
        return;
    // The old cell and the new one are both repainted. For item 0 the rectangle is empty and the
    // update does nothing.
    viewport()->update(itemRect(m_current));
    m_current = item;
    viewport()->update(itemRect(m_current));
    announceCurrent();
}

QString IconListBox::itemName(int item) const
{
    if (item < 1 || item > count())
        return {};
    // The source's name wins if it has one. Otherwise the texts are joined in field order without
    // the empty ones, so "A", "" and "B" give "A B".
    if (m_source != nullptr) {
        const QString name = m_source->name(item);
        if (!name.isEmpty())
            return name;
    }
    QStringList texts;
    for (int field = 1; field <= m_fields.size(); ++field) {
        const QString text = itemText(item, field);
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QLatin1Char(' '));
}

void IconListBox::pickItem(int item)
{
    // Also drops the 0 that the Return and Space keys pass when no item is current.
    if (item < 1 || item > count())
        return;
    const QRect before = itemRect(m_current);
    // There is no test for an unchanged item: picking the current one again still emits
    // itemClicked.
    m_current = item;
    viewport()->update(before);
    viewport()->update(itemRect(item));
    announceCurrent();
    // The handler may rebuild this list (and pump events meanwhile): nothing is
    // touched after the signal.
    Q_EMIT itemClicked(item);
}

void IconListBox::moveCurrent(int item)
{
    if (count() == 0)
        return;
    // The empty list has to return before this, as the bounds would be 1 and 0. Scrolling comes
    // before the equality test, so that a key press brings a current item that was scrolled away
    // back into view even when its number does not change.
    item = qBound(1, item, count());
    scrollToItem(item);
    if (item == m_current)
        return;
    viewport()->update(itemRect(m_current));
    m_current = item;
    viewport()->update(itemRect(m_current));
    announceCurrent();
}

void IconListBox::announceCurrent()
{
    if (m_current < 1 || m_current > count())
        return;
    // Children are numbered from 0 for a screen reader.
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(m_current - 1);
    QAccessible::updateAccessibility(&selection);
    // The focus event is held back while the list lacks the keyboard, or a choice set by code
    // would draw a screen reader away from the widget in use.
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current - 1);
        QAccessible::updateAccessibility(&focus);
    }
}

void IconListBox::setSkin(const Skin &skin)
{
    m_skin = skin;
    // The form with alpha is needed because the handle's colour is translucent. The style's side
    // margins of 1 leave a handle 6 - 2 = 4 wide, which a radius of 2 rounds off fully.
    const auto hex = [](const QColor &c) { return c.name(QColor::HexArgb); };
    m_overlayBar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 4px 1px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px;"
                       " min-height: 24px; }"
                       "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {"
                       " background: %4; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(kBarWidth)
            .arg(hex(withAlpha(m_skin.mutedText, 120)))
            .arg((kBarWidth - 2) / 2)
            .arg(hex(m_skin.accent)));
    viewport()->update();
}

IconListBox::Layout IconListBox::layout() const
{
    Layout result;
    const int available = viewport()->width();
    // Each column takes its width and one least gap, and one more gap closes the row. Items 100
    // wide in 330 pixels give (330 - 4) / 104 = 3 columns. A viewport narrower than an item still
    // gets one.
    result.columns = qMax(1, (available - kMinSpacing) / (m_itemWidth + kMinSpacing));
    if (result.columns == 1) {
        result.spacingX = 0;
        result.left = qMax(0, (available - m_itemWidth) / 2);
        result.spacingY = kTextRowSpacing;
    } else {
        // Spare width is shared evenly between the columns and both edges.
        result.spacingX = (available - result.columns * m_itemWidth) / (result.columns + 1);
        // Pixels lost to the integer division above end up at the edges: 3 columns of 100 in 330
        // have a gap of 30 / 4 = 7 and start at (30 - 14) / 2 = 8.
        result.left = (available - result.columns * m_itemWidth - (result.columns - 1) * result.spacingX) / 2;
        result.spacingY = result.spacingX;
    }
    return result;
}

int IconListBox::columnCount() const
{
    return layout().columns;
}

int IconListBox::rowPitch() const
{
    return m_itemHeight + layout().spacingY;
}

int IconListBox::contentHeight() const
{
    const Layout grid = layout();
    // Rounds up, so that a part-filled row counts: 7 items in 3 columns make (7 + 2) / 3 = 3 rows.
    // The height has a gap above each row and one below the last; rows 100 high with a gap of 7
    // give 7 + 3 * 107 = 328.
    const int rows = (count() + grid.columns - 1) / grid.columns;
    return rows == 0 ? 0 : grid.spacingY + rows * (m_itemHeight + grid.spacingY);
}

void IconListBox::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int visible = viewport()->height();
    // Content that fits gives a range of 0 to 0, and the change of range hides the overlay bar.
    bar->setRange(0, qMax(0, contentHeight() - visible));
    bar->setPageStep(qMax(1, visible));
    bar->setSingleStep(qMax(1, rowPitch()));
}

QRect IconListBox::itemRect(int item) const
{
    if (item < 1 || item > count())
        return {};
    const Layout grid = layout();
    const int index = item - 1;
    const int row = index / grid.columns;
    const int column = index % grid.columns;
    const int x = grid.left + column * (m_itemWidth + grid.spacingX);
    // The result is in viewport coordinates, so rows scrolled off the top have a negative y. With
    // 3 columns, cells of 100 by 100, gaps of 7 and a left edge of 8, item 5 has row 1 and column
    // 1 and lies at 115, 114 before scrolling.
    const int y = grid.spacingY + row * (m_itemHeight + grid.spacingY) - verticalScrollBar()->value();
    return QRect(x, y, m_itemWidth, m_itemHeight);
}

int IconListBox::itemAt(const QPoint &viewportPoint) const
{
    if (count() == 0 || !viewport()->rect().contains(viewportPoint))
        return 0;
    const Layout grid = layout();
    const int y = viewportPoint.y() + verticalScrollBar()->value() - grid.spacingY;
    const int x = viewportPoint.x() - grid.left;
    // Tested before dividing, because integer division rounds towards zero and would put a point
    // just left of the grid in column 0.
    if (x < 0 || y < 0)
        return 0;
    const int column = x / (m_itemWidth + grid.spacingX);
    const int row = y / (m_itemHeight + grid.spacingY);
    // A point in a gap hits nothing: with a step of 107 and a width of 100, x = 210 gives column 1
    // and a rest of 103, past the cell. The column test turns away the space right of the last
    // column.
    if (column >= grid.columns || x - column * (m_itemWidth + grid.spacingX) >= m_itemWidth
        || y - row * (m_itemHeight + grid.spacingY) >= m_itemHeight)
        return 0;
    const int item = row * grid.columns + column + 1;
    return item <= count() ? item : 0;
}

void IconListBox::scrollToItem(int item)
{
    const QRect cell = itemRect(item);
    if (cell.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int spacing = layout().spacingY;
    // Scrolls no further than needed to show the cell and one gap beyond it: a top of -30 with a
    // gap of 7 lowers the value by 37. setValue() keeps the result within the range.
    if (cell.top() < 0)
        bar->setValue(bar->value() + cell.top() - spacing);
    else if (cell.bottom() >= viewport()->height())
        bar->setValue(bar->value() + cell.bottom() - viewport()->height() + 1 + spacing);
}

QSize IconListBox::sizeHint() const
{
    // Two columns with three least gaps, just enough width for layout() to find two columns.
    return {2 * m_itemWidth + 3 * kMinSpacing, 5 * m_itemHeight};
}

void IconListBox::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    m_skin.paintPanel(painter, QRectF(viewport()->rect()));
    if (showsFocus()) {
        // The list's own mark: its edge drawn in the accent.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_skin.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), m_skin.radius, m_skin.radius);
        painter.restore();
    }
    // The panel and the focus edge are already drawn, so an empty list still shows both.
    if (m_items.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cells are clipped to the panel's inner area so that they never cover its rounded edge.
    QPainterPath inner;
    inner.addRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), m_skin.radius - 1, m_skin.radius - 1);
    painter.setClipPath(inner);

    const Layout grid = layout();
    const int pitch = m_itemHeight + grid.spacingY;
    const int scroll = verticalScrollBar()->value();
    // The gap above the first row is taken off before dividing. With a pitch of 107, a gap of 7, a
    // scroll of 250 and a viewport 300 high, the rows are 243 / 107 = 2 to 550 / 107 = 5; in 3
    // columns that is items 7 to 18.
    const int firstRow = qMax(0, (scroll - grid.spacingY) / pitch);
    const int lastRow = (scroll + viewport()->height()) / pitch;
    const int first = firstRow * grid.columns + 1;
    const int last = qMin(count(), (lastRow + 1) * grid.columns);
    if (m_source != nullptr) {
        bool stretch = false;
        const QSize box = sourceBox(&stretch);
        // The source is told the visible items and a range one screen wider on both sides, before
        // picture() is called for any cell of this paint. For items 7 to 18 of 40, a screen is 4 *
        // 3 = 12 and the wider range is 1 to 30.
        const int screen = (lastRow - firstRow + 1) * grid.columns;
        if (!box.isEmpty())
            m_source->wanted(first, last, qMax(1, first - screen), qMin(count(), last + screen), box, stretch);
    }
    for (int item = first; item <= last; ++item)
        paintItem(painter, item, itemRect(item));
    // Painted after all the cells, so that no neighbour covers it. Without a picture field the
    // current row is filled with the accent, and the mark is told so through onAccent.
    if (showsFocus() && m_current >= first && m_current <= last) {
        const QRect cell = itemRect(m_current);
        const bool onAccent = std::none_of(m_fields.cbegin(), m_fields.cend(),
                                           [](const Field &f) { return f.defined && f.kind == FieldKind::Picture; });
        m_skin.paintFocusMark(painter, QRectF(cell),
                              qMin<qreal>(m_skin.radius, qMin(cell.width(), cell.height()) / 4.0), onAccent);
    }
}

QSize IconListBox::sourceBox(bool *stretch) const
{
    // The first defined picture field decides. The size is in device pixels and has to be worked
    // out as in paintSourcePicture(), or the source would be told of one size and then asked for
    // another: a field 86 wide leaves 80 inside the insets, which is 120 at a ratio of 1.5.
    for (const Field &field : m_fields) {
        if (!field.defined || field.kind != FieldKind::Picture)
            continue;
        const QRect area = field.rect.intersected(QRect(0, 0, m_itemWidth, m_itemHeight));
        const QRect box = area.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
        if (box.isEmpty())
            return {};
        *stretch = field.extra != 0;
        const qreal ratio = devicePixelRatioF();
        return QSize(qMax(1, qRound(box.width() * ratio)), qMax(1, qRound(box.height() * ratio)));
    }
    return {};
}

void IconListBox::paintItem(QPainter &painter, int item, const QRect &cell)
{
    const bool hovered = item == m_hovered;
    // Dragging off the cell with the button held drops the pressed look, in step with the release,
    // which then picks nothing.
    const bool pressed = item == m_pressed && hovered;
    const bool current = item == m_current;
    const bool hasPicture = std::any_of(m_fields.cbegin(), m_fields.cend(),
                                        [](const Field &f) { return f.defined && f.kind == FieldKind::Picture; });

    // The cell face: picture cells sit on a quiet tile, text rows only show a face
    // when hovered, pressed or chosen.
    QColor face = Qt::transparent;
    QColor edge = Qt::transparent;
    if (hasPicture) {
        face = m_skin.background;
        edge = m_skin.panelBorder;
        // Later tests override earlier ones: pressed wins over hovered, and hovered over current.
        if (current)
            edge = m_skin.accent;
        if (hovered) {
            face = withAlpha(m_skin.accent, 40);
            edge = m_skin.accent;
        }
        if (pressed) {
            face = withAlpha(m_skin.pressed, 80);
            edge = m_skin.pressed;
        }
    } else {
        if (current)
            face = m_skin.accent;
        if (hovered && !current)
            face = withAlpha(m_skin.accent, 46);
        if (pressed)
            face = m_skin.pressed;
    }
    // Moving the outline in by half a pixel puts a line of width 1 on whole pixels, where
    // antialiasing does not blur it.
    const QRectF tile = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corner is held to a quarter of the shorter side, so a row 20 high gets at most 5.
    const qreal radius = qMin<qreal>(m_skin.radius, qMin(cell.width(), cell.height()) / 4.0);
    painter.setPen(edge.alpha() == 0 ? QPen(Qt::NoPen) : QPen(edge, current && hasPicture ? 2 : 1));
    painter.setBrush(face);
    painter.drawRoundedRect(tile, radius, radius);

    const bool highlighted = !hasPicture && (current || pressed);
    const Item &entry = m_items[item - 1];
    for (int index = 0; index < m_fields.size(); ++index) {
        const Field &field = m_fields[index];
        if (!field.defined)
            continue;
        // A field reaching out of its cell is cut to it, and one wholly outside is skipped.
        const QRect area = field.rect.translated(cell.topLeft()).intersected(cell);
        if (area.isEmpty())
            continue;
        const FieldValue empty;
        // An item may hold fewer values than there are fields; the missing ones are drawn as
        // empty.
        const FieldValue &v = index < entry.values.size() ? entry.values[index] : empty;
        if (field.kind == FieldKind::Picture && m_source != nullptr) {
            paintSourcePicture(painter, field, item, area);
        } else if (field.kind == FieldKind::Picture) {
            const QRect box = area.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
            if (!box.isEmpty())
                paintNoPicture(painter, box);
        } else {
            paintTextField(painter, field, v, area, highlighted);
        }
    }
}

void IconListBox::paintNoPicture(QPainter &painter, const QRect &box)
{
    // An item whose file is not a picture: a faint empty frame keeps it visible and clickable.
    painter.save();
    painter.setPen(QPen(withAlpha(m_skin.mutedText, 110), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const QRectF mark =
        QRectF(box).adjusted(box.width() / 4.0, box.height() / 4.0, -box.width() / 4.0, -box.height() / 4.0);
    painter.drawRoundedRect(mark, 4, 4);
    painter.drawLine(mark.topLeft() + QPointF(6, 6), mark.bottomRight() - QPointF(6, 6));
    painter.restore();
}

void IconListBox::paintSourcePicture(QPainter &painter, const Field &field, int item, const QRect &area)
{
    const QRect box = area.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
    if (box.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize device(qMax(1, qRound(box.width() * ratio)), qMax(1, qRound(box.height() * ratio)));
    QImage picture;
    switch (m_source->picture(item, device, field.extra != 0, &picture)) {
    case PictureSource::State::Ready: {
        // Leaving the switch here leads to the empty frame below, the same as for the Empty state.
        if (picture.isNull())
            break;
        // With the ratio set, an image 120 pixels wide at 1.5 is drawn 80 wide. One smaller than
        // the box is centred in it.
        picture.setDevicePixelRatio(ratio);
        const QSizeF shown = picture.deviceIndependentSize();
        const QPointF at(box.left() + (box.width() - shown.width()) / 2.0,
                         box.top() + (box.height() - shown.height()) / 2.0);
        painter.drawImage(at, picture);
        return;
    }
    case PictureSource::State::Pending: {
        // Until its picture is made, the item shows a quiet square of the picture's place.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(m_skin.mutedText, 28));
        const QRectF mark =
            QRectF(box).adjusted(box.width() / 6.0, box.height() / 6.0, -box.width() / 6.0, -box.height() / 6.0);
        painter.drawRoundedRect(mark, 6, 6);
        painter.restore();
        return;
    }
    case PictureSource::State::Empty:
        break;
    }
    paintNoPicture(painter, box);
}

void IconListBox::paintTextField(QPainter &painter, const Field &field, const FieldValue &v, const QRect &area,
                                 bool highlighted)
{
    if (v.text.isEmpty())
        return;
    Qt::Alignment alignment = Qt::AlignVCenter;
    // Centring wins when both format bits are set.
    if ((field.extra & kFormatCentre) != 0)
        alignment |= Qt::AlignHCenter;
    else if ((field.extra & kFormatRight) != 0)
        alignment |= Qt::AlignRight;
    else
        alignment |= Qt::AlignLeft;
    // Keep centred or right-aligned text off the cell's edge.
    // A little room inside the field so that text never touches the highlighted face's edge.
    const QRect box = area.adjusted(2, 0, -2, 0);
    // Set before the metrics are read, or the text would be shortened by the widths of another
    // font.
    painter.setFont(font());
    painter.setPen(highlighted ? m_skin.accentText : m_skin.text);
    const QString shown = painter.fontMetrics().elidedText(v.text, Qt::ElideRight, box.width());
    painter.drawText(box, alignment | Qt::TextSingleLine, shown);
}

void IconListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the number of columns, and with it the content height.
    updateScrollRange();
    placeOverlayBar();
}

void IconListBox::placeOverlayBar()
{
    m_overlayBar->setGeometry(width() - kBarWidth - 1, 0, kBarWidth, height());
    // The bar is a sibling of the viewport, which would cover it if it were stacked higher.
    m_overlayBar->raise();
}

void IconListBox::setHovered(int item)
{
    if (item == m_hovered)
        return;
    const QRect before = itemRect(m_hovered);
    m_hovered = item;
    viewport()->update(before);
    viewport()->update(itemRect(m_hovered));
    viewport()->setCursor(item > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void IconListBox::updateHoverFromCursor()
{
    // Serves the cases where cells move under a resting pointer and no mouse event arrives.
    if (!viewport()->underMouse()) {
        setHovered(0);
        return;
    }
    setHovered(itemAt(viewport()->mapFromGlobal(QCursor::pos())));
}

void IconListBox::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(itemAt(event->position().toPoint()));
}

void IconListBox::mousePressEvent(QMouseEvent *event)
{
    // A tool window's owner is not made active by a click on every desktop: the
    // list asks for it, so that the keys reach the list it was clicked on.
    if (!window()->isActiveWindow())
        window()->activateWindow();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const int item = itemAt(event->position().toPoint());
    // paintItem() shows the pressed look only where both numbers agree, so both are set.
    m_hovered = item;
    m_pressed = item;
    viewport()->update(itemRect(item));
}

void IconListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Item 0 tells the receiver that the click fell on no item. The current item is left as it
        // was.
        Q_EMIT rightClicked(itemAt(event->position().toPoint()), event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int pressedItem = m_pressed;
    // Cleared before the signal, since a handler may rebuild the list. A press on item 4 released
    // on item 5 only repaints 4 and picks nothing.
    m_pressed = 0;
    const int item = itemAt(event->position().toPoint());
    viewport()->update(itemRect(pressedItem));
    if (pressedItem == 0 || item != pressedItem)
        return;
    pickItem(item);
}

void IconListBox::keyPressEvent(QKeyEvent *event)
{
    // Keys with Ctrl, Alt or Meta belong to the window (Ctrl+V pastes onto the canvas).
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        event->ignore();
        return;
    }
    const int columns = columnCount();
    // Counts whole rows, and at least one, so that the page keys still move in a very low
    // viewport: 300 / 107 gives 2.
    const int rowsPerPage = qMax(1, viewport()->height() / qMax(1, rowPitch()));
    // With no current item, every move starts before the first.
    const int from = m_current;
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and Right run on over the row ends. With no current item Left gives -1, which
        // moveCurrent() clamps to 1.
        to = from - 1;
        break;
    case Qt::Key_Right:
        to = from + 1;
        break;
    case Qt::Key_Up:
        to = from == 0 ? 1 : from - columns;
        break;
    case Qt::Key_Down:
        to = from == 0 ? 1 : from + columns;
        break;
    case Qt::Key_PageUp:
        // A page step past either end does not keep its column; moveCurrent() clamps it to the
        // first or last item.
        to = from == 0 ? 1 : from - rowsPerPage * columns;
        break;
    case Qt::Key_PageDown:
        to = from == 0 ? 1 : from + rowsPerPage * columns;
        break;
    case Qt::Key_Home:
        to = 1;
        break;
    case Qt::Key_End:
        to = count();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        // A key held down picks once, not at each repeat.
        if (!event->isAutoRepeat())
            pickItem(m_current);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Accepted even when the move leads nowhere, so the key does not go on to the parent. With 7
    // items in 3 columns, Down from 5 asks for 8 and stays on 5.
    event->accept();
    // Up and Down keep to their column: past the first or last row they stay.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && from != 0 && (to < 1 || to > count()))
        to = from;
    moveCurrent(to);
}

void IconListBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_markKeptForPopup = false;
    // Arriving by Tab makes the first item current, so the arrow keys have a visible start. A
    // click does not, as its release picks the item under it.
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (m_current == 0 && count() > 0 && byTab)
        moveCurrent(1);
    viewport()->update();
    // A choice made while the list lacked the focus sent no focus event, so it is announced on
    // arrival.
    announceCurrent();
}

void IconListBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The list's own menu takes the keyboard only while it is open: the mark stays,
    // so that it does not blink off and on under the menu.
    m_markKeptForPopup = event->reason() == Qt::PopupFocusReason;
    // The connection is made once and lasts as long as the list; m_markKeptForPopup then decides
    // whether it acts.
    if (m_markKeptForPopup && !m_watchingFocus) {
        m_watchingFocus = true;
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // Focus moving within a popup keeps the mark. The flags are compared with the whole of
            // Qt::Popup because it shares a bit with Qt::Window, so a plain non-zero test would
            // match ordinary windows too.
            if (!m_markKeptForPopup || (now != nullptr && (now->window()->windowFlags() & Qt::Popup) == Qt::Popup))
                return;
            m_markKeptForPopup = false;
            viewport()->update();
        });
    }
    viewport()->update();
}

bool IconListBox::showsFocus() const
{
    return hasFocus() || m_markKeptForPopup;
}

void IconListBox::setDropFilter(DropFilter accepts)
{
    m_dropFilter = std::move(accepts);
    // An empty filter switches drops off. The viewport needs the setting as well, being the widget
    // under the pointer.
    setAcceptDrops(bool(m_dropFilter));
    viewport()->setAcceptDrops(bool(m_dropFilter));
}

void IconListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_dropFilter && event->mimeData() != nullptr && m_dropFilter(*event->mimeData()))
        event->acceptProposedAction();
}

void IconListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropFilter && event->mimeData() != nullptr && m_dropFilter(*event->mimeData()))
        event->acceptProposedAction();
}

void IconListBox::dropEvent(QDropEvent *event)
{
    if (!m_dropFilter || event->mimeData() == nullptr || !m_dropFilter(*event->mimeData()))
        return;
    event->acceptProposedAction();
    // The mime data belongs to the drag, so a receiver has to read it while the signal is being
    // delivered.
    Q_EMIT dropped(event->mimeData());
}

void IconListBox::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    int delta = 0;
    // Devices that report exact pixels, such as touchpads, scroll by just that amount.
    if (!event->pixelDelta().isNull()) {
        delta = event->pixelDelta().y();
    } else {
        // One notch moves one row of pictures, or three text rows.
        const int pitch = rowPitch();
        const int perNotch = pitch >= 48 ? pitch : pitch * 3;
        // A notch counts as 120. Multiplying first keeps small steps of fine wheels: 40 with 66
        // per notch gives 22.
        delta = event->angleDelta().y() * perNotch / 120;
    }
    // Ignoring the event lets a parent that can scroll take it.
    if (delta == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - delta);
    event->accept();
}

bool IconListBox::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        setHovered(0);
        break;
    case QEvent::ToolTip: {
        // Names that were elided are shown whole.
        const auto *help = static_cast<QHelpEvent *>(event);
        const int item = itemAt(help->pos());
        QString tip;
        if (item > 0) {
            const QFontMetrics metrics(font());
            // If several fields are too long, the last of them gives the tip.
            for (int index = 0; index < m_fields.size(); ++index) {
                const Field &field = m_fields[index];
                const QString text = itemText(item, index + 1);
                if (field.defined && field.kind == FieldKind::Text && !text.isEmpty()
                    && metrics.horizontalAdvance(text) > qMin(field.rect.width(), m_itemWidth) - 2)
                    tip = text;
            }
        }
        // An empty tip also takes down one left from another cell. The item's rectangle lets Qt
        // hide the tip once the pointer leaves that cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), itemRect(item));
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void IconListBox::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Cell sizes do not depend on the font, so a repaint is enough.
    if (event->type() == QEvent::FontChange)
        viewport()->update();
}

void IconListBox::scrollContentsBy(int, int)
{
    // The panel and its edge stay fixed while the cells move, so the whole viewport is repainted
    // rather than its pixels shifted. Another cell may now lie under the pointer, hence the new
    // hover lookup.
    viewport()->update();
    updateHoverFromCursor();
}
