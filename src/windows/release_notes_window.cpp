#include "windows/release_notes_window.h"

#include "kit/skin_button.h"
#include "kit/skin_edit_box.h"
#include "kit/skin_label.h"
#include "kit/window_skin.h"

#include <QFile>
#include <QPointer>

namespace {

QPointer<ReleaseNotesWindow> g_current;

}  // namespace

const QString ReleaseNotesWindow::kTitle = QStringLiteral("更新日志");

ReleaseNotesWindow::ReleaseNotesWindow(QWidget *parent)
    : SkinWindow(parent)
{
    setObjectName(QStringLiteral("ReleaseNotesWindow"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    new WindowSkin(this, QStringLiteral("背景"), QRect(0, 0, 48, 48));
    setWindowTitle(kTitle);
    const Skin look = skin();

    m_title = SkinLabel::create(this, QStringLiteral("标签EX2"), QRect(50, 25, 80, 32), kTitle,
                                Skin::uiFont(19, QStringLiteral("MS Gothic"), true), look.accentText);

    m_minimiseButton = SkinButton::headerButton(this, QStringLiteral("按钮EX3"), QRect(760, 27, 23, 23),
                                                SkinButton::Glyph::Minimise, QStringLiteral("最小化"));

    m_closeButton = SkinButton::headerButton(this, QStringLiteral("按钮EX2"), QRect(808, 27, 23, 23),
                                                SkinButton::Glyph::Close, QStringLiteral("关闭"));

    m_logBox = new SkinEditBox(this);
    m_logBox->setObjectName(QStringLiteral("编辑框EX1日志"));
    m_logBox->setGeometry(24, 72, 816, 464);
    m_logBox->setReadOnly(true);
    m_logBox->setText(storedNotes());

    connect(m_minimiseButton, &SkinButton::clicked, this, &QWidget::showMinimized);
    connect(m_closeButton, &SkinButton::clicked, this, &QWidget::close);
    centreOnScreen();
}

ReleaseNotesWindow *ReleaseNotesWindow::current()
{
    return g_current.data();
}

ReleaseNotesWindow *ReleaseNotesWindow::load()
{
    if (g_current == nullptr)
        g_current = new ReleaseNotesWindow;
    if (g_current->isMinimized())
        g_current->showNormal();
    else
        g_current->show();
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
