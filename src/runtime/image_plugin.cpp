// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/image_plugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageWriter>
#include <QPluginLoader>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The plugin whose file is libq<format>.so in one of Qt's plugin folders; null when none loads.
QImageIOPlugin *pluginFor(const QByteArray &format)
{
    static std::mutex mutex;
    static std::map<QByteArray, QImageIOPlugin *> found;
    // Held through the search and the load as well as the lookup, so of two threads asking for the
    // same format at once, the second waits and then finds the first one's answer.
    const std::lock_guard lock(mutex);
    // A stored null counts as an answer too: a format without a plugin is searched for once, and
    // later calls go straight on to the fallback.
    if (const auto known = found.find(format); known != found.end())
        return known->second;
    QImageIOPlugin *plugin = nullptr;
    // The format goes into the name as given: "jpeg" looks for libqjpeg.so, "jpg" for libqjpg.so.
    const QString file = QStringLiteral("/imageformats/libq") + QString::fromLatin1(format) + QStringLiteral(".so");
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        if (!QFileInfo::exists(folder + file))
            continue;
        // Left loaded for the process, as Qt leaves the plugins it loads.
        QPluginLoader loader(folder + file);
        // Null when the file does not load or holds another kind of plugin; the next folder is
        // then tried.
        plugin = qobject_cast<QImageIOPlugin *>(loader.instance());
        if (plugin != nullptr)
            break;
    }
    found.emplace(format, plugin);
    return plugin;
}

}  // namespace

bool ImagePlugin::write(const QImage &image, QIODevice *device, const QByteArray &format, int quality)
{
    QImageIOPlugin *plugin = pluginFor(format);
    // A plugin that loads but does not report writing for this format and device also takes the
    // fallback.
    if (plugin == nullptr || !(plugin->capabilities(device, format) & QImageIOPlugin::CanWrite)) {
        QImageWriter writer(device, format);
        writer.setQuality(quality);
        return writer.write(image);
    }
    const std::unique_ptr<QImageIOHandler> handler(plugin->create(device, format));
    if (handler == nullptr)
        return false;
    // What QImageWriter::write sets on a handler that takes it, with its defaults.
    if (handler->supportsOption(QImageIOHandler::Quality))
        handler->setOption(QImageIOHandler::Quality, quality);
    if (handler->supportsOption(QImageIOHandler::CompressionRatio))
        handler->setOption(QImageIOHandler::CompressionRatio, -1);
    if (handler->supportsOption(QImageIOHandler::Gamma))
        handler->setOption(QImageIOHandler::Gamma, 0.0F);
    if (handler->supportsOption(QImageIOHandler::OptimizedWrite))
        handler->setOption(QImageIOHandler::OptimizedWrite, false);
    if (handler->supportsOption(QImageIOHandler::ProgressiveScanWrite))
        handler->setOption(QImageIOHandler::ProgressiveScanWrite, false);
    if (handler->supportsOption(QImageIOHandler::ImageTransformation))
        handler->setOption(QImageIOHandler::ImageTransformation, int(QImageIOHandler::TransformationNone));
    // A failure here is final: a second try through QImageWriter would write after any bytes the
    // handler had already put into the device.
    return handler->write(image);
}
