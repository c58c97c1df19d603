#include "document/renderer.h"

#include "document/item_shape.h"
#include "runtime/window_snapshot.h"

#include <QPainter>

#include <map>

QImage Renderer::render(const Composition &composition, QSize size, const QColor &ground)
{
    const QSize canvasSize = composition.canvasSize;
    if (canvasSize.isEmpty() || size.isEmpty() || size.width() > WindowSnapshot::kMaxSide
        || size.height() > WindowSnapshot::kMaxSide
        || static_cast<qint64>(size.width()) * size.height() > WindowSnapshot::kMaxPixels)
        return {};
    const bool opaque = ground.alpha() == 255;
    QImage canvas(canvasSize, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(opaque ? ground : QColor(Qt::transparent));

    QPainter painter(&canvas);
    painter.setClipRect(composition.area);
    painter.translate(composition.area.topLeft());
    std::map<int, ItemShape> shapes;
    paint(painter, composition, QRect(QPoint(0, 0), composition.area.size()),
          [&shapes](const Composition::Item &item) -> const ItemShape & {
              return shapes.try_emplace(item.id, item).first->second;
          });
    painter.end();
    return WindowSnapshot::stretched(canvas, size);
}

QSize Renderer::outputPixels(const Composition &composition)
{
    const Composition::OutputSize &output = composition.outputSize;
    if (!output.width || !output.height)
        return WindowSnapshot::targetSize(composition.canvasSize, 0, 0);
    return WindowSnapshot::targetSize(composition.canvasSize, *output.width, *output.height);
}

void Renderer::paint(QPainter &painter, const Composition &composition, const QRect &exposed, const ShapeOf &shapes,
                     int afterLayer, const std::function<void()> &after)
{
    bool afterDone = !after;
    for (const Composition::Item &item : composition.items) {
        if (!afterDone && item.layer > afterLayer) {
            after();
            afterDone = true;
        }
        const ItemShape &shape = shapes(item);
        if (shape.drawn().isEmpty() || !shape.paintedRect().intersects(exposed))
            continue;
        shape.paint(painter);
    }
    if (!afterDone)
        after();
}
