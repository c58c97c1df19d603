// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pack_window.h"

#include "document/composition_file.h"
#include "document/renderer.h"
#include "kit/icon_list_box.h"
#include "kit/skin_button.h"
#include "kit/skin_combo_box.h"
#include "kit/skin_edit_box.h"
#include "kit/skin_label.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>

namespace {

// Keeps the one open sticker-pack window and drives its commands on a StickerPack held in memory.
// The constructor builds the widgets, connects them and then loads the pack from its folder. The
// commands that change stickers follow one path: alter m_pack, write it with keep(), rebuild the
// rows with fill(), then mark the right row again, because fill() knows only row numbers.
// Exporting leaves the pack as it is and passes it through PackExport's input, build and write
// steps. Messages from these commands share the read-only box at the bottom.
QPointer<PackWindow> g_current;

const QString kHeiTi = QStringLiteral("黑体");

// The caption doubles as the end of the object name, so changing a button's text also changes the
// name it can be looked up by.
SkinButton *button(QWidget *parent, const QString &text, const QRect &place)
{
    auto *made = new SkinButton(parent);
    made->setObjectName(QStringLiteral("按钮EX") + text);
    made->setGeometry(place);
    made->setText(text);
    made->setFont(Skin::uiFont(13));
    return made;
}

// The box is a plain text editor made to look like a single-line field: no wrapping, no scroll
// bars. It can still hold line breaks, which is why the name and author pass through oneLine().
// The report box turns its vertical bar back on.
SkinEditBox *edit(QWidget *parent, const QString &name, const QRect &place)
{
    auto *made = new SkinEditBox(parent);
    made->setObjectName(name);
    made->setAccessibleName(name);
    made->setGeometry(place);
    made->setFont(Skin::uiFont(13));
    made->document()->setDocumentMargin(2);
    made->setLineWrapMode(QPlainTextEdit::NoWrap);
    made->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return made;
}

// Trims both ends and turns each run of white space, line breaks included, into one space: "  my
// \n cats " becomes "my cats".
QString oneLine(const QString &text)
{
    return text.simplified();
}

}  // namespace

const QString PackWindow::kTitle = QStringLiteral("贴纸包");
// Names the pack's folder and is also the first name of a new pack. Renaming the pack changes only
// m_pack.name; m_folder is set once in the constructor and stays.
const QString PackWindow::kPackName = QStringLiteral("我的贴纸包");

PackWindow::PackWindow(const QString &runFolder, Canvas canvas, QWidget *parent)
    : SecondaryWindow({QStringLiteral("PackWindow"), kTitle, QSize(kWidth, kHeight), QRect(8, 14, 120, 32),
                       QRect(476, 17, 23, 23), QStringLiteral("按钮EX1"), QRect(516, 17, 23, 23)},
                      parent)
    , m_runFolder(runFolder)
    , m_folder(StickerPack::folderOf(runFolder, kPackName))
    , m_canvas(std::move(canvas))
{
    const Skin look = skin();
    const QFont font = Skin::uiFont(13, kHeiTi);
    SkinLabel::create(this, QStringLiteral("标签EX名字"), QRect(16, 74, 44, 26), QStringLiteral("名字"), font,
                      look.text);
    m_name = edit(this, QStringLiteral("贴纸包名字"), QRect(60, 71, 200, 31));
    SkinLabel::create(this, QStringLiteral("标签EX作者"), QRect(280, 74, 44, 26), QStringLiteral("作者"), font,
                      look.text);
    m_author = edit(this, QStringLiteral("贴纸包作者"), QRect(324, 71, 220, 31));

    m_list = new IconListBox(this);
    m_list->setObjectName(QStringLiteral("贴纸列表"));
    m_list->setAccessibleName(QStringLiteral("贴纸"));
    m_list->setGeometry(16, 112, 340, 238);
    m_list->setSkin(Skin::named(QStringLiteral("类别")));
    m_list->setItemWidth(320);
    m_list->setItemHeight(26);
    // Column 1 holds the whole row text; fill() writes it and rowText() reads it back, so the
    // number must agree in all three places.
    m_list->defineField(1, IconListBox::FieldKind::Text, 8, 0, 310, 26);

    const int x = 372;
    const int w = 172;
    auto *add = button(this, QStringLiteral("添加画板"), QRect(x, 112, w, 30));
    add->setToolTip(QStringLiteral("把画板上的贴纸放进贴纸包（Ctrl+P）"));
    auto *up = button(this, QStringLiteral("上移"), QRect(x, 150, 82, 30));
    auto *down = button(this, QStringLiteral("下移"), QRect(x + 90, 150, 82, 30));
    auto *remove = button(this, QStringLiteral("删除"), QRect(x, 188, w, 30));
    SkinLabel::create(this, QStringLiteral("标签EX表情"), QRect(x, 226, w, 22),
                      QStringLiteral("表情（最多 3 个，空格隔开）"), Skin::uiFont(12, kHeiTi), look.mutedText);
    m_emoji = edit(this, QStringLiteral("表情符号"), QRect(x, 250, 100, 28));
    auto *emojiButton = button(this, QStringLiteral("设表情"), QRect(x + 106, 250, 66, 28));
    m_platform = new SkinComboBox(this);
    m_platform->setObjectName(QStringLiteral("导出平台"));
    m_platform->setAccessibleName(QStringLiteral("导出平台"));
    m_platform->setGeometry(x, 286, w, 28);
    m_platform->setSkin(look);
    // The items are the rules' own names, because exportPack() looks the rules up again by the
    // text shown in the box.
    for (const PackExport::Rules &rules : PackExport::platforms())
        m_platform->addItemText(rules.name);
    m_platform->setTextSilently(QStringLiteral("whatsapp"));
    auto *exporting = button(this, QStringLiteral("导出"), QRect(x, 320, w, 30));

    m_report = edit(this, QStringLiteral("导出结果"), QRect(16, 360, 528, 110));
    m_report->setReadOnly(true);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(add, &SkinButton::clicked, this, &PackWindow::addCanvas);
    connect(up, &SkinButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &SkinButton::clicked, this, [this] { moveCurrent(1); });
    connect(remove, &SkinButton::clicked, this, &PackWindow::removeCurrent);
    connect(emojiButton, &SkinButton::clicked, this, [this] { setEmoji(m_emoji->text()); });
    connect(exporting, &SkinButton::clicked, this, &PackWindow::exportPack);
    connect(m_list, &IconListBox::itemClicked, this, [this](int) {
        const int index = currentSticker();
        m_emoji->setText(index >= 0 ? m_pack.stickers.at(index).emoji.join(QLatin1Char(' ')) : QString());
    });
    // Runs at each keystroke. Text that is not a valid name stays in the field only, while the
    // pack and its manifest keep the last valid one. The comparison avoids writing the manifest
    // when nothing but spacing changed.
    connect(m_name, &QPlainTextEdit::textChanged, this, [this] {
        const QString name = oneLine(m_name->text());
        if (StickerPack::validName(name) && name != m_pack.name) {
            m_pack.name = name;
            keep();
        }
    });
    // An author that is too long is cut for the pack, not in the field, so the field may show more
    // than is saved.
    connect(m_author, &QPlainTextEdit::textChanged, this, [this] {
        const QString author = oneLine(m_author->text()).left(StickerPack::kMaxAuthorLength);
        if (author != m_pack.author) {
            m_pack.author = author;
            keep();
        }
    });
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+P")), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &PackWindow::addCanvas);

    // The default way to ask, which setAskOutput() can replace. Qt's overwrite question is turned
    // off here, so a target that already exists is left for PackExport::write() to deal with.
    m_askOutput = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出贴纸包"), proposed, QString(), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };

    const StickerPack::Loaded loaded = StickerPack::read(m_folder);
    if (loaded.pack) {
        m_pack = *loaded.pack;
    } else {
        m_pack.name = kPackName;
        // A folder without a manifest just means a new pack and needs no message. Only a manifest
        // that is there but could not be read has its reason shown.
        if (QFileInfo::exists(QDir(m_folder).filePath(StickerPack::kManifest)))
            say(loaded.reason);
    }
    // The fields are filled after m_pack, since setting them fires the textChanged handlers above.
    // These then find the same text and write nothing; filled earlier, they would have saved a
    // pack that was not loaded yet.
    m_name->setText(m_pack.name);
    m_author->setText(m_pack.author);
    fill();
}

PackWindow *PackWindow::current()
{
    return g_current.data();
}

// When a window is already open, both arguments are ignored and it keeps the folder and canvas it
// was made with. g_current is a QPointer, so it turns null by itself once the window is destroyed
// and the next call makes a new one.
PackWindow *PackWindow::openOrRaise(const QString &runFolder, Canvas canvas)
{
    if (PackWindow *open = g_current.data()) {
        open->restoreAndRaise();
        open->activateWindow();
        return open;
    }
    auto *window = new PackWindow(runFolder, std::move(canvas));
    g_current = window;
    window->setTopmost(true);
    window->show();
    return window;
}

// List rows count from 1 and stickers from 0. The upper bound matters while the list still shows
// the old rows: with row 3 of 3 marked and one sticker just removed, 3 is more than 2 and the
// answer is -1.
int PackWindow::currentSticker() const
{
    const int item = m_list->currentItem();
    return item >= 1 && item <= m_pack.stickers.size() ? item - 1 : -1;
}

// An index out of range takes the mark away and empties the emoji field. The field is set here as
// well because the handler that fills it is tied to clicks on the list.
void PackWindow::setCurrentSticker(int index)
{
    m_list->setCurrentItem(index >= 0 && index < m_pack.stickers.size() ? index + 1 : 0);
    m_emoji->setText(index >= 0 && index < m_pack.stickers.size()
                         ? m_pack.stickers.at(index).emoji.join(QLatin1Char(' '))
                         : QString());
}

// Reading and parsing a composition for each row at each fill() would be slow, so the answer is
// remembered by file name. A file that cannot be read counts as still, and that answer is
// remembered too.
bool PackWindow::moves(const QString &file)
{
    const auto known = m_moves.constFind(file);
    if (known != m_moves.constEnd())
        return *known;
    QString reason;
    const std::optional<Composition> composition = StickerPack::composition(QDir(m_folder).filePath(file), reason);
    const bool moving = composition && Renderer::moves(*composition);
    m_moves.insert(file, moving);
    return moving;
}

QString PackWindow::rowText(int index) const
{
    return m_list->itemText(index + 1, 1);
}

// Rebuilds all rows from m_pack and keeps the marked row number, not the marked sticker. Callers
// that shift stickers must therefore call setCurrentSticker() afterwards.
void PackWindow::fill()
{
    // Must be read before clear(), while the list still has its mark.
    const int current = currentSticker();
    m_list->clear();
    for (qsizetype i = 0; i < m_pack.stickers.size(); ++i) {
        const StickerPack::Sticker &sticker = m_pack.stickers.at(i);
        const int item = m_list->insertItem(-1, false);
        // A moving second sticker with one emoji reads "2.  name   动图   😀", where name is its file
        // name.
        QString text = QStringLiteral("%1.  %2").arg(i + 1).arg(sticker.file);
        if (moves(sticker.file))
            text += QStringLiteral("   动图");
        if (!sticker.emoji.isEmpty())
            text += QStringLiteral("   ") + sticker.emoji.join(QLatin1Char(' '));
        m_list->setItemText(item, 1, text);
    }
    m_list->refresh();
    // Held to the last row if the pack got shorter. For an empty pack the sum is -1 + 1 = 0, which
    // marks nothing.
    if (current >= 0)
        m_list->setCurrentItem(std::min<int>(current, int(m_pack.stickers.size()) - 1) + 1);
}

// When writing fails the change stays in m_pack and in the window, and the next change tries to
// write the pack again.
void PackWindow::keep()
{
    if (!m_pack.write(m_folder))
        say(QStringLiteral("贴纸包保存不了：「%1」写不进去").arg(m_folder));
}

// Replaces the previous message, so report() gives back whatever was said last, by any command and
// not just by an export.
void PackWindow::say(const QString &text)
{
    m_report->setText(text);
}

void PackWindow::addCanvas()
{
    if (!m_canvas)
        return;
    const QByteArray bytes = CompositionFile::toBytes(m_canvas());
    // Checked before add(), so a full pack is turned away before its folder is touched.
    if (m_pack.stickers.size() >= StickerPack::kMaxStickers) {
        say(QStringLiteral("贴纸包最多 %1 张贴纸").arg(StickerPack::kMaxStickers));
        return;
    }
    if (bytes.isEmpty() || !m_pack.add(m_folder, bytes, CompositionFile::kSuffix)) {
        say(QStringLiteral("画板放不进贴纸包：「%1」写不进去").arg(m_folder));
        return;
    }
    keep();
    fill();
    // A new sticker goes to the end, so its index is the new size less one.
    setCurrentSticker(int(m_pack.stickers.size()) - 1);
    say(QStringLiteral("已放进第 %1 张贴纸").arg(m_pack.stickers.size()));
}

// With sticker 2 marked and by = -1, the sticker goes to index 1. A refused move, such as one
// beyond either end, leaves without saving.
void PackWindow::moveCurrent(int by)
{
    const int index = currentSticker();
    if (index < 0 || !m_pack.move(index, index + by))
        return;
    keep();
    fill();
    // fill() has put the mark back on the old row, where the neighbour now is; this makes it
    // follow the sticker, so repeated clicks keep moving the same one.
    setCurrentSticker(index + by);
}

void PackWindow::removeCurrent()
{
    const int index = currentSticker();
    if (index < 0 || !m_pack.remove(m_folder, index))
        return;
    keep();
    fill();
    // The mark goes to the sticker that took the removed one's place. Removing index 2 of three
    // leaves two, so min(2, 1) marks index 1; removing the only one gives -1 and no mark.
    setCurrentSticker(std::min<int>(index, int(m_pack.stickers.size()) - 1));
}

// All or nothing: the count and each emoji are checked before the sticker is changed. Empty input
// passes both checks and clears the sticker's emoji.
void PackWindow::setEmoji(const QString &typed)
{
    const int index = currentSticker();
    if (index < 0) {
        say(QStringLiteral("先在列表里点一张贴纸"));
        return;
    }
    const QStringList emoji = typed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (emoji.size() > StickerPack::kMaxEmoji) {
        say(QStringLiteral("一张贴纸最多 %1 个表情").arg(StickerPack::kMaxEmoji));
        return;
    }
    for (const QString &one : emoji) {
        if (!StickerPack::validEmoji(one)) {
            say(QStringLiteral("「%1」不能当表情").arg(one));
            return;
        }
    }
    m_pack.stickers[index].emoji = emoji;
    keep();
    fill();
    setCurrentSticker(index);
}

// The name is not checked here. With one that has no rules, exportPack() returns without a
// message.
void PackWindow::choosePlatform(const QString &name)
{
    m_platform->setTextSilently(name);
}

// The pack is built in full before the user is asked for a place, so a pack the platform refuses
// shows its reason without a file dialog.
void PackWindow::exportPack()
{
    const std::optional<PackExport::Rules> rules = PackExport::rules(m_platform->currentText());
    if (!rules)
        return;
    QString reason;
    const std::optional<PackExport::Input> input = PackExport::input(m_pack, m_folder, reason);
    if (!input) {
        say(reason);
        return;
    }
    const PackExport::Result result = PackExport::build(*input, rules->platform);
    if (!result.ok()) {
        say(result.error);
        return;
    }
    const QString suffix = rules->platform == PackExport::Platform::WhatsApp ? QStringLiteral(".wastickers")
        : rules->archive                                                     ? QStringLiteral(".zip")
                                                                             : QString();
    // Proposed beside the pack's folder, not inside it. A pack "cats" with WhatsApp rules named
    // "whatsapp" gives "cats-whatsapp.wastickers"; platforms whose rules set no archive get no
    // suffix.
    const QString proposed =
        QDir(QFileInfo(m_folder).absolutePath()).filePath(m_pack.name + QLatin1Char('-') + rules->name + suffix);
    const QString output = m_askOutput ? m_askOutput(proposed) : QString();
    if (output.isEmpty())
        return;
    QString error;
    if (!PackExport::write(result, rules->platform, output, error)) {
        say(error);
        return;
    }
    QStringList lines{QStringLiteral("已导出「%1」：").arg(QFileInfo(output).fileName())};
    // The rows come with tabs between their columns, which become two spaces for the text box.
    for (const PackExport::Row &row : result.rows)
        lines << PackExport::rowText(row).replace(QLatin1Char('\t'), QStringLiteral("  "));
    say(lines.join(QLatin1Char('\n')));
}

QString PackWindow::report() const
{
    return m_report->text();
}
