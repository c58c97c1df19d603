// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "document/composition.h"
#include "export/pack_export.h"
#include "export/sticker_pack.h"
#include "windows/secondary_window.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class IconListBox;
class SkinButton;
class SkinComboBox;
class SkinEditBox;

// The 贴纸包 window: the user's sticker pack (cache/My pack/我的贴纸包) with
// its name, author and stickers in order. 添加画板 (Ctrl+P) adds the canvas as
// a composition; a sticker is moved up or down, removed, or given up to three
// emoji (typed with spaces between them); 导出 makes the pack for the chosen
// platform (PackExport) where the user says and shows a row per file, or why
// it cannot. Every change is kept in the pack's manifest at once.
class PackWindow : public SecondaryWindow
{
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kPackName;
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 486;

    // The canvas's composition now.
    using Canvas = std::function<Composition()>;
    // Where to write an export, proposing `proposed`; empty when the user gave up.
    using AskOutput = std::function<QString(const QString &proposed)>;

    PackWindow(const QString &runFolder, Canvas canvas, QWidget *parent = nullptr);

    // The open window, raised, or a new one.
    static PackWindow *openOrRaise(const QString &runFolder, Canvas canvas);
    static PackWindow *current();

    void setAskOutput(AskOutput ask) { m_askOutput = std::move(ask); }

    const StickerPack &pack() const { return m_pack; }
    QString folder() const { return m_folder; }
    // The sticker marked in the list, 0-based; -1 for none.
    int currentSticker() const;
    void setCurrentSticker(int index);

    // The commands of the buttons.
    void addCanvas();
    void moveCurrent(int by);
    void removeCurrent();
    void setEmoji(const QString &typed);
    void choosePlatform(const QString &name);
    void exportPack();
    // What the last export showed: its rows or its error.
    QString report() const;
    // The text of the list's row of sticker `index` (0-based).
    QString rowText(int index) const;

private:
    void fill();
    void keep();
    // Whether the sticker kept as `file` moves, read once per file (a kept
    // file never changes: a new sticker gets a new name).
    bool moves(const QString &file);
    void say(const QString &text);

    QString m_runFolder;
    QString m_folder;
    Canvas m_canvas;
    AskOutput m_askOutput;
    StickerPack m_pack;
    QHash<QString, bool> m_moves;
    SkinEditBox *m_name = nullptr;
    SkinEditBox *m_author = nullptr;
    IconListBox *m_list = nullptr;
    SkinEditBox *m_emoji = nullptr;
    SkinComboBox *m_platform = nullptr;
    SkinEditBox *m_report = nullptr;
};
