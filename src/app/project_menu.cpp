// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/project_menu.h"

#include "core/program_folders.h"
#include "document/composition_file.h"
#include "kit/popup_menu.h"
#include "runtime/new_file.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// Runs the project menu: its entries, the files behind them and compositions dropped on the
// window. A click is queued and reaches run() by entry number, which leads to a canvas callback, a
// file dialog or a recent project. Projects opened from the dialog, the recent list or a drop all
// go through openFile(), which replaces the canvas and updates the recent list. The canvas, the
// dialogs and the toast are callbacks that may be unset, and a command lacking one it needs does
// nothing. Entry numbers hold only for the menu built last, so build() records them together with
// the recent paths it showed.
const QString kFilter = QStringLiteral("Pelmora 工程 (*.pelmora)");

}  // namespace

ProjectMenu::ProjectMenu(const QString &runDirectory, Canvas canvas)
    : m_runDirectory(runDirectory)
    , m_canvas(std::move(canvas))
    , m_recent(runDirectory)
{
}

ProjectMenu::~ProjectMenu() = default;

QString ProjectMenu::projectFolder() const
{
    return ProgramFolders::path(ProgramFolders::Folder::Projects, m_runDirectory);
}

QString ProjectMenu::toolTipOf(const QString &path)
{
    // In lines of kToolTipLineLength characters; a path longer than any the
    // system takes keeps its start and its end.
    constexpr qsizetype kLines = 24;
    QStringList lines;
    for (qsizetype at = 0; at < path.size();) {
        qsizetype length = qMin(kToolTipLineLength, path.size() - at);
        // A line ending between the two halves of a surrogate pair takes one more unit, so it can
        // be one longer than kToolTipLineLength. The size check keeps this from reading past the
        // end of the path.
        if (at + length < path.size() && path.at(at + length - 1).isHighSurrogate())
            ++length;  // a character outside the BMP stays whole
        lines.append(path.mid(at, length));
        at += length;
    }
    if (lines.size() > kLines)
        lines = lines.mid(0, kLines / 2) + QStringList{QStringLiteral("…")} + lines.mid(lines.size() - kLines / 2);
    return lines.join(QLatin1Char('\n'));
}

// If the next free number in the folder is 3, the proposal is "3" followed by the project suffix.
QString ProjectMenu::proposedName(const QString &folder)
{
    return QString::number(NewFile::nextNumber(folder, CompositionFile::kSuffix)) + CompositionFile::kSuffix;
}

// Replaces any earlier menu object, so it must not run inside that menu's own click handler.
void ProjectMenu::build()
{
    m_menu = std::make_unique<PopupMenu>();
    PopupMenu::Style style;
    // Each command runs once the menu's own event has been handled: a file
    // dialog waits, and the menu may be built afresh meanwhile.
    style.onClick = [this](int entry, int, int, int) {
        // m_later is the context of the timer call: if it is destroyed with this object first, the
        // queued command is dropped instead of running on a dead pointer.
        QTimer::singleShot(0, &m_later, [this, entry] { run(entry); });
    };
    m_menu->setStyle(style);
    m_menu->addItem(QStringLiteral("新建画板"), false, QStringLiteral("Ctrl+N"));
    m_menu->addItem(QStringLiteral("打开工程…"), false, QStringLiteral("Ctrl+O"));
    m_menu->addItem(QStringLiteral("保存工程…"), false, QStringLiteral("Ctrl+Alt+S"));
    // A copy is kept because m_recent changes as projects are opened, while entry numbers must go
    // on meaning the paths on screen.
    m_shownRecent = m_recent.paths();
    if (!m_shownRecent.isEmpty())
        m_menu->addItem(QStringLiteral("分割线"), true);
    // A name is shortened in its middle, so that however long it is the menu
    // stays on the screen; the whole path is in the entry's tool tip.
    const QFontMetrics metrics(PopupMenu::font());
    // run() finds a recent project by subtracting FirstRecent from its entry number, so that
    // constant must change along with the entries added before this loop.
    for (const QString &path : m_shownRecent) {
        m_menu->addItem(metrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, kRecentNameWidth));
        m_menu->setEntryToolTip(int(m_menu->entries().size()), toolTipOf(QDir::toNativeSeparators(path)));
    }
    // 0 stands for no such entry; it is reset so that a number from an earlier build cannot
    // linger. The newest entry's number is the entry count, as numbering starts at 1.
    m_packsEntry = 0;
    if (m_openPacks) {
        m_menu->addItem(QStringLiteral("分割线"), true);
        m_menu->addItem(QStringLiteral("贴纸包…"));
        m_packsEntry = int(m_menu->entries().size());
    }
    m_templateEntry = 0;
    if (m_askTemplateName) {
        // The sticker-pack entry has already brought a separator; a second one is added only when
        // that entry is missing.
        if (!m_openPacks)
            m_menu->addItem(QStringLiteral("分割线"), true);
        m_menu->addItem(QStringLiteral("保存为模板…"));
        m_templateEntry = int(m_menu->entries().size());
    }
}

PopupMenu &ProjectMenu::menu()
{
    if (!m_menu)
        build();
    return *m_menu;
}

// Building afresh for each showing is what brings newly opened or saved projects into the list.
void ProjectMenu::popup(const QPoint &screenPoint)
{
    // A menu still on screen keeps its entries; it is built afresh next time.
    if (!m_menu || !m_menu->window())
        build();
    m_menu->popup(screenPoint);
}

// The first three commands have fixed numbers. The two optional entries are compared with the
// numbers build() recorded, and what remains is taken as a recent project, with separators and
// other numbers falling outside the range.
void ProjectMenu::run(int entry)
{
    switch (entry) {
    case NewCanvas:
        newCanvas();
        return;
    case Open:
        open();
        return;
    case Save:
        save();
        return;
    default:
        break;
    }
    if (entry == m_packsEntry && m_openPacks) {
        m_openPacks();
        return;
    }
    if (entry == m_templateEntry && m_askTemplateName) {
        saveAsTemplate();
        return;
    }
    const int index = entry - FirstRecent;
    if (index < 0 || index >= m_shownRecent.size())
        return;
    const QString path = m_shownRecent.at(index);
    if (!QFileInfo(path).isFile()) {
        // The shown menu keeps its entries (and their numbers) until it is built again.
        m_recent.remove(path);
        toast(QStringLiteral("「%1」已经不在了，已从最近的工程里去掉").arg(QFileInfo(path).fileName()));
        return;
    }
    openFile(path);
}

void ProjectMenu::newCanvas()
{
    if (m_canvas.clear)
        m_canvas.clear();
}

void ProjectMenu::open()
{
    if (!m_askOpenPath)
        return;
    const QString folder = projectFolder();
    // The folder is made first so that the dialog has somewhere to start; projectFolder() only
    // gives its path.
    QDir().mkpath(folder);
    const QString path = m_askOpenPath(folder);
    if (!path.isEmpty())
        openFile(path);
}

// A file that cannot be read leaves both the canvas and the recent list as they were and shows the
// reason.
bool ProjectMenu::openFile(const QString &path)
{
    const CompositionFile::Loaded loaded = CompositionFile::read(path);
    if (!loaded.ok()) {
        toast(loaded.reason);
        return false;
    }
    if (m_canvas.replace)
        m_canvas.replace(loaded.composition);
    // Stored as an absolute path, so the entry still finds its file if the program is later
    // started from another working directory.
    m_recent.add(QFileInfo(path).absoluteFilePath());
    return true;
}

void ProjectMenu::save()
{
    if (!m_askSavePath || !m_canvas.current)
        return;
    const QString folder = projectFolder();
    QDir().mkpath(folder);
    QString path = m_askSavePath(QDir(folder).filePath(proposedName(folder)));
    if (path.isEmpty())
        return;
    if (!path.endsWith(CompositionFile::kSuffix, Qt::CaseInsensitive))
        path += CompositionFile::kSuffix;
    // The dialog asked before it gave a name that exists: the user chose to overwrite it.
    const bool replace = QFileInfo::exists(path);
    const QString name = QFileInfo(path).fileName();
    if (!CompositionFile::write(path, m_canvas.current(), replace)) {
        toast(QStringLiteral("工程保存失败了：「%1」写不进去").arg(name));
        return;
    }
    m_recent.add(QFileInfo(path).absoluteFilePath());
    toast(QStringLiteral("亲~ 工程已经保存好啦~"));
}

QString ProjectMenu::templateFolder() const
{
    return ProgramFolders::path(ProgramFolders::Folder::Templates, m_runDirectory);
}

// Asks for a name, proposing the one the canvas already carries if it came with template info. The
// answer arrives through a callback, so this can return before the user has typed anything.
void ProjectMenu::saveAsTemplate()
{
    if (!m_askTemplateName || !m_canvas.current)
        return;
    const Composition composition = m_canvas.current();
    const QString proposed = composition.templateInfo ? composition.templateInfo->name : QString();
    m_askTemplateName(proposed, [this](const QString &name) { saveTemplate(name); });
}

// Returns true only once the file is written; each refusal shows its own message, apart from a
// missing canvas callback. An existing template is not overwritten, unlike a project in save().
bool ProjectMenu::saveTemplate(const QString &name)
{
    if (!m_canvas.current)
        return false;
    const QString trimmed = name.trimmed();
    const TemplateSlot::NameProblem problem = TemplateSlot::nameProblem(trimmed);
    // The name is the file's: no folder separators, no leading dot.
    if (problem != TemplateSlot::NameProblem::None || trimmed.contains(QLatin1Char('/'))
        || trimmed.contains(QLatin1Char('\\')) || trimmed.startsWith(QLatin1Char('.'))) {
        toast(problem != TemplateSlot::NameProblem::None
                  ? QStringLiteral("模板没有保存：%1").arg(TemplateSlot::nameProblemText(problem))
                  : QStringLiteral("模板没有保存：名字里不能有“/”“\\”，也不能以“.”开头"));
        return false;
    }
    // The canvas is read again here, so the template holds what is on it when the name is given,
    // not when it was asked for. The template info is set on this copy, leaving the canvas without
    // it.
    Composition composition = m_canvas.current();
    composition.templateInfo = Composition::TemplateInfo{trimmed, {trimmed}};
    const QString folder = templateFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(trimmed + CompositionFile::kSuffix);
    if (QFileInfo::exists(path)) {
        toast(QStringLiteral("已经有叫「%1」的模板了，换个名字吧").arg(trimmed));
        return false;
    }
    if (!CompositionFile::write(path, composition, false)) {
        toast(QStringLiteral("模板保存失败了：「%1」写不进去").arg(QFileInfo(path).fileName()));
        return false;
    }
    toast(QStringLiteral("亲~ 模板「%1」已经保存好啦~").arg(trimmed));
    return true;
}

void ProjectMenu::toast(const QString &message) const
{
    if (m_toast && !message.isEmpty())
        m_toast(kToastMs, QStringLiteral("确认"), QString(), message);
}

// Gives the first local file with the project suffix, in upper or lower case; further ones in the
// same drag are ignored. Empty means there is nothing to open.
QString ProjectMenu::compositionIn(const QMimeData &data)
{
    if (!data.hasUrls())
        return {};
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(CompositionFile::kSuffix, Qt::CaseInsensitive))
            return url.toLocalFile();
    }
    return {};
}

// Returns true when the event was handled here. On false it has not been accepted, and the caller
// can treat it as any other drop, such as a picture.
bool ProjectMenu::filterDropEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both kinds.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData() == nullptr || compositionIn(*drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = drop->mimeData() != nullptr ? compositionIn(*drop->mimeData()) : QString();
        if (path.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Opened after the drop has been answered: the source is not kept waiting.
        QTimer::singleShot(0, &m_later, [this, path] { openFile(path); });
        return true;
    }
    default:
        return false;
    }
}

// Returns a function that makes a new dialog at each call and waits in it. The parent is held as a
// plain pointer and must outlive the function's use. An empty result means the user gave up, and
// save() then stops.
ProjectMenu::AskSavePath ProjectMenu::saveDialog(QWidget *parent)
{
    return [parent](const QString &proposed) {
        QFileDialog dialog(parent, QStringLiteral("保存工程"), QFileInfo(proposed).absolutePath(), kFilter);
        dialog.setObjectName(QStringLiteral("保存工程对话框"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt wants the suffix without its dot, so the first character is dropped.
        dialog.setDefaultSuffix(CompositionFile::kSuffix.mid(1));
        dialog.selectFile(QFileInfo(proposed).fileName());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
}

// Works like saveDialog(), but takes the folder itself rather than a proposed file and accepts
// only a file that exists.
ProjectMenu::AskOpenPath ProjectMenu::openDialog(QWidget *parent)
{
    return [parent](const QString &folder) {
        QFileDialog dialog(parent, QStringLiteral("打开工程"), folder, kFilter);
        dialog.setObjectName(QStringLiteral("打开工程对话框"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
}
