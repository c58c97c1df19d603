#include "art_style.h"

#include <QFont>
#include <QPainter>

QColor ArtStyle::ink() { return QColor(0x33, 0x2a, 0x2e); }
QColor ArtStyle::coral() { return QColor(0xff, 0x7a, 0x59); }
QColor ArtStyle::coralDark() { return QColor(0xe0, 0x5a, 0x3e); }
QColor ArtStyle::cream() { return QColor(0xff, 0xf1, 0xe0); }
QColor ArtStyle::blush() { return QColor(0xff, 0x9e, 0xb0); }
QColor ArtStyle::sky() { return QColor(0x3d, 0x8b, 0xf2); }
QColor ArtStyle::skyDark() { return QColor(0x1f, 0x5f, 0xc2); }
QColor ArtStyle::sun() { return QColor(0xff, 0xc8, 0x3d); }
QColor ArtStyle::paper() { return QColor(0xff, 0xfb, 0xf4); }

QPen ArtStyle::outline(qreal width, const QColor &colour)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void ArtStyle::fillOutlined(QPainter &painter, const QPainterPath &path, const QColor &fill,
                            qreal width)
{
    painter.save();
    painter.setBrush(fill);
    painter.setPen(width > 0 ? outline(width) : QPen(Qt::NoPen));
    painter.drawPath(path);
    painter.restore();
}

void ArtStyle::stickerRim(QPainter &painter, const QPainterPath &path, qreal width)
{
    painter.save();
    painter.setBrush(Qt::white);
    painter.setPen(outline(width, Qt::white));
    painter.drawPath(path);
    painter.restore();
}

QFont ArtStyle::cjkFont(qreal pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
