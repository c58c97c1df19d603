// SPDX-License-Identifier: GPL-3.0-or-later
// pelmora_templates: builds the templates that ship with the sample library.
//
//   pelmora_templates <source root> [<folder>]
//
// reads the sample material under <root>/resources/sample and writes
// <root>/resources/sample/template/<key>.pelmora (or <folder>/<key>.pelmora),
// replacing what is there.
// Exit status 0 when every file was written, 1 when one could not be made, 2 on bad usage.

#include "shipped_templates.h"

#include "document/composition_file.h"
#include "kit/font_substitutions.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Fonts need a GUI application, but the tool never opens a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FontSubstitutions::install();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 && args.size() != 3) {
        err << "usage: pelmora_templates <source root> [<folder>]\n";
        return 2;
    }
    const QString sample = QDir(args.at(1)).filePath(QStringLiteral("resources/sample"));
    const QList<ShippedTemplates::Entry> entries = ShippedTemplates::all(sample);
    if (entries.isEmpty()) {
        err << "pelmora_templates: the sample material under " << sample << " cannot be read\n";
        return 1;
    }
    const QString folder = args.size() == 3 ? args.at(2) : sample + QStringLiteral("/template");
    QDir().mkpath(folder);
    bool failed = false;
    for (const ShippedTemplates::Entry &entry : entries) {
        const QString path = folder + u'/' + entry.key + CompositionFile::kSuffix;
        if (!CompositionFile::write(path, entry.composition, QFileInfo::exists(path))) {
            err << "pelmora_templates: " << path << " could not be written\n";
            failed = true;
            continue;
        }
        out << path << '\n';
    }
    return failed ? 1 : 0;
}
