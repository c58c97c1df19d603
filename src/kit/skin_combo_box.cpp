// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/skin_combo_box.h"

#include "kit/skin_combo_box_accessible.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

// Keeps a combo box in the colours of its skin and reports the user's choices by 1-based number.
// m_shownIndex holds the item last shown, so that the activated handler can tell a new choice from
// the same one picked again; code that adds items or writes the text updates that index itself,
// with the signals blocked. Colours arrive in two ways: applySkin() puts them in a style sheet,
// and paintEvent() draws the chevron and the focus mark on top.
SkinComboBox::SkinComboBox(QWidget *parent)
    : QComboBox(parent)
{
    SkinComboBoxAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Skin::uiFont(14));
    applySkin();
    connect(this, &QComboBox::activated, this, [this](int index) {
        // activated also comes when the shown item is picked again. With item 2 shown, picking it
        // gives index 1 and before 1, so nothing is raised; picking item 3 raises
        // selectionChanged(3).
        const int before = m_shownIndex;
        m_shownIndex = index;
        if (index != before)
            Q_EMIT selectionChanged(index + 1);
    });
}

int SkinComboBox::addItemText(const QString &text)
{
    const QSignalBlocker block(this);
    addItem(text);
    // Read back because Qt may make the first item of an empty combo current by itself.
    m_shownIndex = currentIndex();
    return count();
}

QString SkinComboBox::itemTextAt(int number) const
{
    if (number < 1 || number > count())
        return {};
    return itemText(number - 1);
}

QString SkinComboBox::text() const
{
    return currentText();
}

void SkinComboBox::setTextSilently(const QString &text)
{
    const QSignalBlocker block(this);
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        setCurrentIndex(index);
        m_shownIndex = index;
    } else {
        // A text that is no item is shown as the placeholder, which a combo displays only while no
        // item is current. With m_shownIndex at -1, whatever the user picks next counts as a
        // change.
        setCurrentIndex(-1);
        setPlaceholderText(text);
        m_shownIndex = -1;
    }
}

void SkinComboBox::setSkin(const Skin &skin)
{
    m_skin = skin;
    applySkin();
}

void SkinComboBox::applySkin()
{
    const auto hex = [](const QColor &c) { return c.name(QColor::HexRgb); };
    // Each arg() call fills the lowest markers left: %1 to %3, then the radius as %4, then %5 and
    // %6, so the calls must keep this order. The style's own arrow is removed because paintEvent()
    // draws one.
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                 " padding: 2px 10px; }"
                                 "QComboBox:hover { border-color: %5; }"
                                 "QComboBox::drop-down { border: none; width: 26px; }"
                                 "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                                 "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                                 " selection-background-color: %5; selection-color: %6; outline: none; }")
                      .arg(hex(m_skin.panel), hex(m_skin.text), hex(m_skin.panelBorder))
                      .arg(m_skin.radius)
                      .arg(hex(m_skin.accent), hex(m_skin.accentText)));
}

void SkinComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The drop-down chevron, drawn in the accent colour at the right end.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 16 px from the right edge lies inside the 26 px drop-down area: at width 200 the chevron
    // runs from x 179 to 189.
    const QPointF centre(width() - 16.0, height() / 2.0 + 1.0);
    QPainterPath chevron;
    chevron.moveTo(centre.x() - 5, centre.y() - 2.5);
    chevron.lineTo(centre.x(), centre.y() + 2.5);
    chevron.lineTo(centre.x() + 5, centre.y() - 2.5);
    painter.setPen(QPen(m_skin.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    if (hasFocus())
        m_skin.paintFocusMark(painter, QRectF(rect()), m_skin.radius);
}

void SkinComboBox::keyPressEvent(QKeyEvent *event)
{
    // A combo would take Ctrl+V as a letter to search for.
    if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0) {
        // An ignored key event is offered to the parent widget next.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}
