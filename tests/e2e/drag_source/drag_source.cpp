// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a file manager in the end-to-end tests: a small window that,
// when pressed, drags the files named on its command line (as text/uri-list,
// the way file managers offer them). Started under the test's X display and
// dragged from with xdotool.
//
//   drag_source [--at X,Y] FILE...
//
// It prints "dragging" as a drag starts, then "dropped copy" when the drag ends
// with a drop that the target took or "refused" when it did not, and waits for
// the next press.

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(120, 80);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0x33, 0x66, 0xcc));
        setPalette(colours);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        std::printf("dragging\n");
        std::fflush(stdout);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped copy");
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QPoint at(0, 0);
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--at")) {
        const QStringList parts = arguments.at(1).split(QLatin1Char(','));
        if (parts.size() == 2)
            at = QPoint(parts.at(0).toInt(), parts.at(1).toInt());
        arguments = arguments.mid(2);
    }
    QList<QUrl> urls;
    for (const QString &file : std::as_const(arguments))
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    DragSource window(urls);
    window.move(at);
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
