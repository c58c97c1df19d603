// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

class QScrollBar;

// A skinned icon list: a grid of equal cells that fills the list's width, each
// cell showing the fields of one item (a picture or a text). Items and fields are
// numbered from 1. Pictures come from a PictureSource, which is asked only for the
// items on screen and about one screen around them, so filling a long list costs
// nothing per hidden item; without a source a picture field shows an empty frame.
// itemClicked() is raised by a click of the user only (or the keys and the screen
// reader's action that stand for one); building, clearing or changing the list
// never raises it.
//
// Keyboard: the list takes the focus by Tab and by a click anywhere on it. The
// arrows, Home, End, PageUp and PageDown move the current item (the one shown as
// chosen); Enter or Space picks it, exactly as a click on it does. A list reached
// by Tab or Shift+Tab that has no current item makes its first item current. To a
// screen reader the list is a list whose items are named by their text, or by the
// picture source's name for them.
class IconListBox : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class FieldKind { Text = 0, Picture = 1 };

    // Pictures made on demand for the picture fields of every item (the items' own
    // handles are then not shown). Called on the user-interface thread only.
    class PictureSource
    {
    public:
        enum class State { Pending, Ready, Empty };
        virtual ~PictureSource() = default;
        // The picture of `item` for a box of `box` device pixels: filling the box when
        // `stretch`, otherwise fitting it with its aspect kept. Ready sets `picture`
        // (drawn 1:1, centred); Pending draws a neutral placeholder; Empty draws the
        // item as one without a picture. Must not block.
        virtual State picture(int item, const QSize &box, bool stretch, QImage *picture) = 0;
        // The items about to be drawn, before each paint: [firstShown, lastShown] are
        // on screen, [firstAround, lastAround] (which holds them) reaches about one
        // screen further each way. Both ranges are empty (first > last) for an empty list.
        virtual void wanted(int firstShown, int lastShown, int firstAround, int lastAround, const QSize &box,
                            bool stretch) = 0;
        // What a screen reader calls `item` (the picture's file name); empty: the
        // item's texts are read instead.
        virtual QString name(int /*item*/) const { return {}; }
    };

    // Text field format codes are bit flags in the manner of the system's text
    // drawing: 1 centres the text horizontally, 2 aligns it right, otherwise it is
    // left-aligned (so 4, the body categories' code, is left-aligned). The text is
    // one line, vertically centred in its field; text that does not fit is elided
    // at the end and shown whole as the item's tool tip.
    static constexpr int kFormatCentre = 0x1;
    static constexpr int kFormatRight = 0x2;

    explicit IconListBox(QWidget *parent = nullptr);
    ~IconListBox() override;

    // The cell size in pixels; values below 1 are taken as 1.
    void setItemWidth(int width);
    int itemWidth() const { return m_itemWidth; }
    void setItemHeight(int height);
    int itemHeight() const { return m_itemHeight; }

    // Defines field `field` (1-based) of every item: its kind and its place inside
    // the cell. `extra` is the text format code of a text field, or the picture
    // field's flag (non-zero: the picture is stretched to the field instead of
    // scaled with its aspect kept). Items keep their values when a field is redefined.
    void defineField(int field, FieldKind kind, int left, int top, int width, int height, int extra = 0);
    int fieldCount() const { return static_cast<int>(m_fields.size()); }

    // Not owned, may be null (picture fields show an empty frame then). The source
    // must outlive the list or be unset first.
    void setPictureSource(PictureSource *source);
    PictureSource *pictureSource() const { return m_source; }
    // Repaints the items shown: the source has new pictures.
    void picturesChanged();

    int count() const { return static_cast<int>(m_items.size()); }
    void clear();
    // Inserts an empty item before `position` (1-based), or at the end when the
    // position is omitted or out of range; returns the new item's number.
    int insertItem(int position = -1, bool redraw = true);
    // Appends `count` empty items at once, as as many insertItem() calls at the end
    // would, without redrawing.
    void appendItems(int count);

    // Out-of-range items or fields are ignored (setters) or give ""/-1 (getters).
    void setItemText(int item, int field, const QString &text);
    QString itemText(int item, int field) const;

    // Repaints the whole list.
    void refresh();

    // The item shown as chosen: the one the user clicked last, or one marked by the
    // program (0 for none). Marking raises nothing; clearing the list unmarks.
    void setCurrentItem(int item);
    int currentItem() const { return m_current; }

    // What a screen reader reads for an item: the source's name for it, otherwise
    // its text fields joined by spaces; empty out of range.
    QString itemName(int item) const;

    void setSkin(const Skin &skin);
    Skin skin() const { return m_skin; }

    // The cell rectangle of an item in viewport coordinates (scroll applied); empty
    // when out of range. Also the item under a viewport point (0 for none).
    QRect itemRect(int item) const;
    int itemAt(const QPoint &viewportPoint) const;
    // Scrolls so that the item is fully visible.
    void scrollToItem(int item);
    int columnCount() const;

    QSize sizeHint() const override;

    // Drops: the list takes the data that `accepts` says yes to and raises
    // dropped(). Without a filter (the default) it takes no drops.
    using DropFilter = std::function<bool(const QMimeData &)>;
    void setDropFilter(DropFilter accepts);

Q_SIGNALS:
    // The user clicked item `item` (1-based).
    void itemClicked(int item);
    // The user released the right button over the list: the item under the
    // pointer (0 for none) and the screen point.
    void rightClicked(int item, const QPoint &globalPosition);
    // Data that the drop filter accepted was dropped on the list. It lives only
    // as long as the signal.
    void dropped(const QMimeData *data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The focus marks are drawn while the list has the keyboard, or lent it to a pop-up menu.
    bool showsFocus() const;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class IconListAccessible;
    friend class IconListItemAccessible;

    // Makes `item` current and raises itemClicked(): what a click on it does.
    void pickItem(int item);
    // Moves the current item by keyboard (raises nothing) and keeps it in view.
    void moveCurrent(int item);
    // Tells a screen reader which item is current.
    void announceCurrent();

    struct Field
    {
        FieldKind kind = FieldKind::Text;
        QRect rect;
        int extra = 0;
        bool defined = false;
    };
    struct FieldValue
    {
        QString text;
    };
    struct Item
    {
        QList<FieldValue> values;
    };

    struct Layout
    {
        int columns = 1;
        int left = 0;      // x of the first column
        int spacingX = 0;  // between columns
        int spacingY = 0;  // between rows, and above the first row
    };
    Layout layout() const;
    int rowPitch() const;
    int contentHeight() const;
    void placeOverlayBar();
    void updateHoverFromCursor();
    void updateScrollRange();
    void setHovered(int item);
    FieldValue *value(int item, int field);
    const FieldValue *value(int item, int field) const;
    void paintItem(QPainter &painter, int item, const QRect &cell);
    void paintSourcePicture(QPainter &painter, const Field &field, int item, const QRect &area);
    void paintNoPicture(QPainter &painter, const QRect &box);
    // The device-pixel box of the first picture field, and whether it stretches.
    QSize sourceBox(bool *stretch) const;
    void paintTextField(QPainter &painter, const Field &field, const FieldValue &value, const QRect &area,
                        bool highlighted);

    Skin m_skin;
    QScrollBar *m_overlayBar = nullptr;  // thin bar over the right edge, mirrors the area's own
    DropFilter m_dropFilter;
    PictureSource *m_source = nullptr;
    int m_itemWidth = 32;
    int m_itemHeight = 32;
    QList<Field> m_fields;
    QList<Item> m_items;
    int m_hovered = 0;
    int m_pressed = 0;
    int m_current = 0;                // the item last clicked, shown as chosen
    bool m_markKeptForPopup = false;  // the focus went to a pop-up menu, to come back
    bool m_watchingFocus = false;
};
