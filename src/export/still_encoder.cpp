// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/still_encoder.h"

#include "runtime/image_plugin.h"
#include "runtime/png_writer.h"

#include <QBuffer>

// Keeps the first frame and encodes it once in finish(), as PNG for that format and as JPEG for
// any other. Later frames are only checked for size, and one null or differently sized frame fails
// the whole run.
StillEncoder::StillEncoder(Format format)
    : m_format(format)
{
}

bool StillEncoder::addFrame(const QImage &frame, int /*delayMs*/)
{
    if (m_finished || m_failed)
        return false;
    if (frame.isNull() || (!m_first.isNull() && frame.size() != m_first.size())) {
        m_failed = true;
        m_first = QImage();
        return false;
    }
    if (m_first.isNull())
        m_first = frame;
    return true;
}

QByteArray StillEncoder::finish()
{
    const bool usable = !m_finished && !m_failed && !m_first.isNull();
    // Set even when nothing is usable, so a second finish() gives empty bytes and addFrame()
    // refuses from here on.
    m_finished = true;
    const QImage picture = std::exchange(m_first, QImage());
    if (!usable)
        return {};
    if (m_format == Format::Png)
        return PngWriter::encode(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    if (!ImagePlugin::write(picture, &buffer, "jpeg", kJpegQuality))
        return {};
    buffer.close();
    return bytes;
}
