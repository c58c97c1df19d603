// SPDX-License-Identifier: GPL-3.0-or-later
// pelmora_art: draws every picture that Pelmora ships, deterministically.
//
//   pelmora_art <source root>
//
// writes <root>/resources/pictures/*.png (the stored pictures),
// <root>/resources/sample/{body,face}/... (the sample material library) and
// <root>/packaging/icons/hicolor/... (the desktop icon as PNGs and SVG).
// Exit status 0 when every picture was written, 1 on a write failure, 2 on bad usage.

#include "art_writer.h"
#include "brand_art.h"
#include "material_set.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Fonts need a GUI application, but the tool never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: pelmora_art <source root>\n";
        return 2;
    }

    ArtWriter writer(args.at(1));
    writer.write(QStringLiteral("resources/pictures/notice_card.png"), BrandArt::noticeCard());
    writer.write(QStringLiteral("resources/pictures/rotate_handle.png"), BrandArt::rotateHandle());
    writer.write(QStringLiteral("resources/pictures/settings_picture.png"),
                 BrandArt::settingsPicture());
    writer.write(QStringLiteral("resources/pictures/app_icon.png"), BrandArt::appIcon());
    // The desktop icon, named after the desktop entry's id, in the hicolor theme's layout.
    const QString iconName = QStringLiteral("app.pelmora.Pelmora");
    for (const int size : {48, 128, 256})
        writer.write(QStringLiteral("packaging/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(iconName),
                     BrandArt::appIcon(size));
    writer.writeSvg(QStringLiteral("packaging/icons/hicolor/scalable/apps/%1.svg").arg(iconName), 256, 256,
                    QStringLiteral("Pelmora"), &BrandArt::paintAppIcon);
    MaterialSet::writeAll(writer, QStringLiteral("resources/sample"));

    for (const QString &path : writer.written())
        out << path << '\n';
    if (writer.failed()) {
        err << "pelmora_art: some pictures could not be written\n";
        return 1;
    }
    return 0;
}
