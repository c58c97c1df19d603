// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/release_notes_window.h"

#include "kit/skin_edit_box.h"

#include <QFile>
#include <QPointer>

namespace {

// Shows the notes stored in the program's resources in a read-only box. load() builds the window
// when none is open and keeps it in this weak pointer, which current() reads. The base class
// deletes the window on close, so the pointer turns null by itself and the next load() builds a
// new window.
QPointer<ReleaseNotesWindow> g_current;

}  // namespace

const QString ReleaseNotesWindow::kTitle = QStringLiteral("更新日志");

ReleaseNotesWindow::ReleaseNotesWindow(QWidget *parent)
    : SecondaryWindow({QStringLiteral("ReleaseNotesWindow"), kTitle, QSize(kWidth, kHeight), QRect(50, 25, 80, 32),
                       QRect(760, 27, 23, 23), QStringLiteral("按钮EX2"), QRect(808, 27, 23, 23)},
                      parent)
{
    m_logBox = new SkinEditBox(this);
    m_logBox->setObjectName(QStringLiteral("编辑框EX1日志"));
    m_logBox->setGeometry(24, 72, 816, 464);
    m_logBox->setReadOnly(true);
    m_logBox->setText(storedNotes());
}

ReleaseNotesWindow *ReleaseNotesWindow::current()
{
    return g_current.data();
}

ReleaseNotesWindow *ReleaseNotesWindow::load()
{
    if (g_current == nullptr)
        g_current = new ReleaseNotesWindow;
    g_current->restoreAndRaise();
    // Read again through the weak pointer, which gives null if the window was deleted while it was
    // raised.
    return g_current.data();
}

QString ReleaseNotesWindow::storedNotes()
{
    QFile file(QStringLiteral(":/text/release_notes.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString ReleaseNotesWindow::logText() const
{
    return m_logBox->text();
}
