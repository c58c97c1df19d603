// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/recent_compositions.h"
#include "document/composition.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class PopupMenu;
class QEvent;
class QMimeData;
class QWidget;

// The 工程 menu and what it runs: 1 新建画板 (Ctrl+N), 2 打开工程… (Ctrl+O),
// 3 保存工程… (Ctrl+Alt+S), then, after a separator, the recent compositions
// by file name, newest first, and last, after another separator, 贴纸包…
// (the sticker pack window) when the program gives a way to open it, and
// 保存为模板… (the canvas saved into cache/My template under a name asked for)
// when it gives a way to ask for the name. Compositions are kept in cache/My project by
// default. It reaches the canvas only through Canvas and the user only through
// the toast and the two file questions, so that it runs without windows.
class ProjectMenu
{
public:
    enum Entry { NewCanvas = 1, Open = 2, Save = 3, Separator = 4, FirstRecent = 5 };

    struct Canvas
    {
        std::function<Composition()> current;
        // Replaces the canvas with the composition as one undo step.
        std::function<void(const Composition &)> replace;
        // Empties the canvas as one undo step.
        std::function<void()> clear;
    };
    // A toast: time in ms, the two button texts, the message.
    using Toast = std::function<void(int, const QString &, const QString &, const QString &)>;
    // Asks where to save, proposing `proposed`; empty when the user gave up.
    using AskSavePath = std::function<QString(const QString &proposed)>;
    // Asks which composition to open, starting in `folder`; empty when the user gave up.
    using AskOpenPath = std::function<QString(const QString &folder)>;
    // Asks for a template's name, proposing `proposed`, and hands it to
    // `named` when the user gives one (never when they give up).
    using AskTemplateName = std::function<void(const QString &proposed, std::function<void(const QString &)> named)>;

    static constexpr int kToastMs = 1500;

    ProjectMenu(const QString &runDirectory, Canvas canvas);
    ~ProjectMenu();
    ProjectMenu(const ProjectMenu &) = delete;
    ProjectMenu &operator=(const ProjectMenu &) = delete;

    void setToast(Toast toast) { m_toast = std::move(toast); }
    void setAskSavePath(AskSavePath ask) { m_askSavePath = std::move(ask); }
    void setAskOpenPath(AskOpenPath ask) { m_askOpenPath = std::move(ask); }
    // Opens the sticker pack window; the 贴纸包… entry shows when it is set.
    void setOpenPacks(std::function<void()> open) { m_openPacks = std::move(open); }
    // The 贴纸包… entry's number in the menu as last built; 0 when it has none.
    int packsEntry() const { return m_packsEntry; }
    // Asks 保存为模板…'s name; the entry shows when it is set.
    void setAskTemplateName(AskTemplateName ask) { m_askTemplateName = std::move(ask); }
    // The 保存为模板… entry's number in the menu as last built; 0 when it has none.
    int templateEntry() const { return m_templateEntry; }
    // The file dialogs of the program, over `parent`.
    static AskSavePath saveDialog(QWidget *parent);
    static AskOpenPath openDialog(QWidget *parent);

    // Builds the menu afresh (the recent list may have changed) and shows it.
    void popup(const QPoint &screenPoint);
    // The menu as last built, for tests.
    PopupMenu &menu();
    // Runs an entry as choosing it does.
    void run(int entry);

    void newCanvas();
    void open();
    void save();
    // 保存为模板…: asks for a name, then saveTemplate.
    void saveAsTemplate();
    // Saves the canvas as the template `name` (its name, and its keyword) in
    // cache/My template/<name>.pelmora; a name that is not usable, or taken,
    // is told in a toast and nothing is written. True when it was saved.
    bool saveTemplate(const QString &name);
    // cache/My template under the run folder.
    QString templateFolder() const;
    // Opens the composition file `path` onto the canvas; a refusal is told in a
    // toast and changes nothing. True when it was opened.
    bool openFile(const QString &path);

    // cache/My project under the run folder.
    QString projectFolder() const;
    // The next free "n.pelmora" in the folder.
    static QString proposedName(const QString &folder);
    // A recent entry shows at most this many pixels of its name (elided in the middle).
    static constexpr int kRecentNameWidth = 320;
    // The tool tip of a recent entry: the whole path, in lines of at most
    // kToolTipLineLength characters, so that it too stays on the screen.
    static constexpr qsizetype kToolTipLineLength = 80;
    static QString toolTipOf(const QString &path);
    RecentCompositions &recent() { return m_recent; }

    // The composition file a drop offers (the first local .pelmora of its
    // files), or empty text.
    static QString compositionIn(const QMimeData &data);
    // For an event filter on the canvas: takes drags and drops of a
    // composition file and opens it. True when the event was taken.
    bool filterDropEvent(QEvent *event);

private:
    void build();
    void toast(const QString &message) const;

    QString m_runDirectory;
    Canvas m_canvas;
    RecentCompositions m_recent;
    QStringList m_shownRecent;
    std::unique_ptr<PopupMenu> m_menu;
    Toast m_toast;
    AskSavePath m_askSavePath;
    AskOpenPath m_askOpenPath;
    std::function<void()> m_openPacks;
    int m_packsEntry = 0;
    AskTemplateName m_askTemplateName;
    int m_templateEntry = 0;
    // Context of the commands run later: they go with the menu.
    QObject m_later;
};
