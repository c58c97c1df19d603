// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/project_menu.h"
#include "document/composition_file.h"
#include "kit/popup_menu.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QWidget>
#include <QtTest>

namespace {

// Builds a composition of a single picture. The tests use `left` as a mark: 5, 9, 11, 21 or 77
// read back from a file or from the canvas tells which composition arrived there.
Composition withPicture(int left)
{
    Composition composition;
    Composition::Item item;
    item.id = 11;
    item.bytes = TestPictures::filledPng(40, 30, Qt::cyan);
    item.picture = Composition::decodePicture(item.bytes);
    item.left = left;
    composition.items.append(item);
    return composition;
}

// QVERIFY returns from this helper alone, so after a failure the calling test is marked failed but
// still runs on. The file is closed when the function ends, so the menu can read the bytes
// straight afterwards.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The canvas as the menu sees it, and what the user says.
struct Fixture
{
    // Declared first and so destroyed last: the folder outlives the menu that works in it.
    QTemporaryDir run;
    Composition canvas = withPicture(5);
    int replaced = 0;
    int cleared = 0;
    QStringList toasts;
    // Save and open both append here, the file name proposed for a save and the starting folder
    // for an open.
    QStringList proposals;
    // What either dialog returns. Empty stands for a dialog the user gave up.
    QString answer;
    std::unique_ptr<ProjectMenu> menu;

    // The callbacks hold `this`, so a Fixture must stay where it was built and not be moved. They
    // read the members when called, which lets a test change `canvas` or `answer` between two runs
    // of the same menu.
    Fixture()
    {
        ProjectMenu::Canvas host;
        host.current = [this] { return canvas; };
        host.replace = [this](const Composition &composition) {
            canvas = composition;
            ++replaced;
        };
        host.clear = [this] {
            canvas = Composition();
            ++cleared;
        };
        menu = std::make_unique<ProjectMenu>(run.path(), host);
        // Only the message is kept, so the tests say nothing about the other three arguments.
        menu->setToast([this](int, const QString &, const QString &, const QString &message) { toasts.append(message); });
        menu->setAskSavePath([this](const QString &proposed) {
            proposals.append(proposed);
            return answer;
        });
        menu->setAskOpenPath([this](const QString &folder) {
            proposals.append(folder);
            return answer;
        });
    }

    // An empty name gives the project folder itself with a slash at its end.
    QString project(const QString &name) const { return run.filePath(QStringLiteral("cache/My project/") + name); }
};

// Flattens the menu to strings so that a whole list can be compared at once: "-" for a separator,
// otherwise text and shortcut around a bar. An entry without a shortcut therefore ends in the bar,
// as in "a.pelmora|".
QStringList texts(const PopupMenu &menu)
{
    QStringList list;
    for (const PopupMenu::Entry &entry : menu.entries())
        list.append(entry.separator ? QStringLiteral("-") : entry.text + QLatin1Char('|') + entry.keys);
    return list;
}

}  // namespace

// Each test that needs a menu builds its own Fixture and so starts with an empty folder. `run` is
// followed by plain comparisons, because its effect is there when it returns. Choices made through
// the popup's `choose` are awaited with the QTRY macros, which keep the event loop going until the
// effect shows.
class TestProjectMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveProposesTheNextFreeNumberAndOverwritesOnlyWhatTheUserChose()
    {
        Fixture f;
        // The folder is made when missing; the first proposal is 1.pelmora.
        f.answer = f.project(QStringLiteral("1.pelmora"));
        f.menu->run(ProjectMenu::Save);
        QCOMPARE(f.proposals, QStringList{f.project(QStringLiteral("1.pelmora"))});
        QCOMPARE(f.toasts, QStringList{QStringLiteral("亲~ 工程已经保存好啦~")});
        QCOMPARE(CompositionFile::read(f.answer).composition.items.first().left, 5);

        // The content is no composition, so the name alone makes the number count as taken. With
        // 1.pelmora saved above and this file as 2, the next proposal has to be 3.
        writeFile(f.project(QStringLiteral("2.PELMORA")), "taken in another letter case");
        f.canvas = withPicture(9);
        f.answer = f.project(QStringLiteral("作品"));  // typed without its suffix
        f.menu->run(ProjectMenu::Save);
        QCOMPARE(f.proposals.last(), f.project(QStringLiteral("3.pelmora")));
        QCOMPARE(CompositionFile::read(f.project(QStringLiteral("作品.pelmora"))).composition.items.first().left, 9);

        // Chosen again in the dialog (which asked before overwriting): replaced.
        f.canvas = withPicture(11);
        f.answer = f.project(QStringLiteral("1.pelmora"));
        f.menu->run(ProjectMenu::Save);
        QCOMPARE(CompositionFile::read(f.answer).composition.items.first().left, 11);
        // Newest first and without repeats: the saves went to 1, 作品 and 1 again, which leaves two
        // entries with 1 moved back to the front.
        QCOMPARE(f.menu->recent().paths(),
                 (QStringList{f.project(QStringLiteral("1.pelmora")), f.project(QStringLiteral("作品.pelmora"))}));

        // Given up in the dialog: nothing written, nothing said.
        f.answer.clear();
        const int toasts = f.toasts.size();
        f.menu->run(ProjectMenu::Save);
        QCOMPARE(f.toasts.size(), toasts);
        // The three are 1.pelmora, 2.PELMORA and 作品.pelmora; a file left over from any of the
        // saves would raise the count.
        QCOMPARE(QDir(f.project(QString())).entryList(QDir::Files).size(), 3);
    }

    void aSaveThatCannotBeWrittenSaysSo()
    {
        Fixture f;
        // The project folder is made on demand, but a missing folder in the path the user chose is
        // not, so this write fails. The toast names just the file, without its folder.
        f.answer = f.run.filePath(QStringLiteral("no such folder/x.pelmora"));
        f.menu->run(ProjectMenu::Save);
        QCOMPARE(f.toasts, QStringList{QStringLiteral("工程保存失败了：「x.pelmora」写不进去")});
        QVERIFY(f.menu->recent().paths().isEmpty());
    }

    void openReplacesTheCanvasOrChangesNothing()
    {
        Fixture f;
        const QString good = f.project(QStringLiteral("好.pelmora"));
        // No save has run in this test, so the folder has to be made by hand before a file can be
        // written into it.
        QVERIFY(QDir().mkpath(f.project(QString())));
        QVERIFY(CompositionFile::write(good, withPicture(77), false));
        f.answer = good;
        f.menu->run(ProjectMenu::Open);
        // The dialog is given the folder without the closing slash that `project` leaves, hence
        // the `chopped(1)`.
        QCOMPARE(f.proposals, QStringList{f.project(QString()).chopped(1)});
        QCOMPARE(f.replaced, 1);
        QCOMPARE(f.canvas.items.first().left, 77);
        QVERIFY(f.toasts.isEmpty());
        QCOMPARE(f.menu->recent().paths(), QStringList{good});

        const QString bad = f.project(QStringLiteral("坏.pelmora"));
        // It begins like a ZIP archive but goes on as plain text, so the right opening bytes are
        // not enough to be accepted.
        writeFile(bad, "PK\x03\x04 not really");
        f.answer = bad;
        f.menu->run(ProjectMenu::Open);
        // Still 1 from the good file: the bad one is turned down before the canvas is touched, and
        // it does not enter the recent list either.
        QCOMPARE(f.replaced, 1);
        QCOMPARE(f.canvas.items.first().left, 77);
        QCOMPARE(f.toasts, QStringList{QStringLiteral("「坏.pelmora」不是 Pelmora 工程文件")});
        QCOMPARE(f.menu->recent().paths(), QStringList{good});
    }

    void theMenuListsRecentCompositionsAndDropsMissingOnes()
    {
        Fixture f;
        // With no recent files, and neither the packs nor the template callback set, the three
        // fixed entries stand alone and no separator follows them.
        QCOMPARE(texts(f.menu->menu()), (QStringList{QStringLiteral("新建画板|Ctrl+N"), QStringLiteral("打开工程…|Ctrl+O"),
                                                     QStringLiteral("保存工程…|Ctrl+Alt+S")}));
        QVERIFY(QDir().mkpath(f.project(QString())));
        const QString kept = f.project(QStringLiteral("a.pelmora"));
        const QString gone = f.project(QStringLiteral("b.pelmora"));
        QVERIFY(CompositionFile::write(kept, withPicture(21), false));
        f.menu->recent().add(kept);
        // Added last, so it is listed first and gets the number FirstRecent. It was never written
        // to disk, and is found missing when chosen, not when the menu is shown.
        f.menu->recent().add(gone);
        f.menu->popup(QPoint(10, 10));
        QCOMPARE(texts(f.menu->menu()), (QStringList{QStringLiteral("新建画板|Ctrl+N"), QStringLiteral("打开工程…|Ctrl+O"),
                                                     QStringLiteral("保存工程…|Ctrl+Alt+S"), QStringLiteral("-"),
                                                     QStringLiteral("b.pelmora|"), QStringLiteral("a.pelmora|")}));
        f.menu->menu().choose(ProjectMenu::FirstRecent);  // b, which is gone
        QTRY_COMPARE(f.toasts, QStringList{QStringLiteral("「b.pelmora」已经不在了，已从最近的工程里去掉")});
        QCOMPARE(f.menu->recent().paths(), QStringList{kept});
        QCOMPARE(f.replaced, 0);
        // The recent list now holds `a` alone, at index 0, yet FirstRecent + 1 must still open it.
        // Numbers refer to the list as it stood at `popup`; looked up in the shortened list, this
        // one would point past its end.
        f.menu->menu().choose(ProjectMenu::FirstRecent + 1);  // a, as shown when the menu opened
        QTRY_COMPARE(f.replaced, 1);
        QCOMPARE(f.canvas.items.first().left, 21);

        f.menu->menu().choose(ProjectMenu::NewCanvas);
        QTRY_COMPARE(f.cleared, 1);
        QVERIFY(f.canvas.items.isEmpty());
        f.menu->menu().window()->hide();
    }

    // However long a recent name is, the menu stays on the screen: the name
    // is shortened in its middle, the whole path is in the tool tip.
    void longRecentNamesKeepTheMenuOnTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short") << QStringLiteral("猫.pelmora") << false;
        // The name has 5 + 64936 + 11 = 64952 characters, which leaves 584 below 65536 for the
        // folder in front of it.
        QTest::newRow("64 KB") << QStringLiteral("start") + QString(64 * 1024 - 600, u'n')
                + QStringLiteral("end.pelmora")
                               << true;
        QTest::newRow("long CJK") << QString(300, u'猫') + QStringLiteral("尾.pelmora") << true;
        // This character takes two UTF-16 units, so a cut made by counting units can fall between
        // its halves.
        QTest::newRow("outside the BMP") << QStringLiteral("开头") + QString::fromUcs4(U"\U0001F431").repeated(200)
                + QStringLiteral(".pelmora")
                                         << true;
    }

    void longRecentNamesKeepTheMenuOnTheScreen()
    {
        QFETCH(QString, name);
        QFETCH(bool, shortened);
        Fixture f;
        const QString path = f.project(name);
        // The file does not exist and need not: adding and listing work on the path alone.
        QVERIFY(f.menu->recent().add(path));
        QCOMPARE(f.menu->recent().paths(), QStringList{path});
        f.menu->popup(QPoint(10, 10));
        // Entries are numbered from 1 with separators counted, while the list is indexed from 0.
        // After three fixed entries and a separator, the first recent name is number 5 at index 4.
        const PopupMenu::Entry &entry = f.menu->menu().entries().at(ProjectMenu::FirstRecent - 1);
        QVERIFY(QFontMetrics(PopupMenu::font()).horizontalAdvance(entry.text) <= ProjectMenu::kRecentNameWidth);
        if (shortened) {
            QVERIFY2(entry.text.contains(u'…'), qPrintable(entry.text));
            // Start and suffix both survive, so the cut lies in the middle and the user can still
            // tell the name and its kind.
            QVERIFY(entry.text.startsWith(name.left(2)));
            QVERIFY(entry.text.endsWith(QStringLiteral(".pelmora")));
        } else {
            QCOMPARE(entry.text, name);
        }
        QWidget *window = f.menu->menu().window();
        QVERIFY(window != nullptr);
        QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));

        // The tool tip: every character of the path, in short lines; a path
        // longer than the system takes keeps its start and its end.
        const QStringList lines = entry.toolTip.split(u'\n');
        for (const QString &line : lines) {
            // One unit over the limit is allowed, the room needed to keep a surrogate pair whole.
            // The next check is its counterpart: no line may end on the first half of a pair.
            QVERIFY(line.size() <= ProjectMenu::kToolTipLineLength + 1);
            QVERIFY(!line.isEmpty() && !line.back().isHighSurrogate());
        }
        // A path that fits in 12 full lines must come back exactly when the lines are joined, so
        // the breaks neither add nor drop a character. Beyond that, the middle may be left out,
        // and the number of lines stays below 30.
        if (path.size() <= 12 * ProjectMenu::kToolTipLineLength) {
            QCOMPARE(lines.join(QString()), path);
        } else {
            QVERIFY(lines.size() < 30);
            QVERIFY(path.startsWith(lines.first()));
            QVERIFY(path.endsWith(lines.last()));
        }
        // Shown while the pointer rests on the entry.
        const QPoint over = f.menu->menu().entryRect(ProjectMenu::FirstRecent).center();
        QHelpEvent rest(QEvent::ToolTip, over, window->mapToGlobal(over));
        QApplication::sendEvent(window, &rest);
        QTRY_COMPARE(QToolTip::text(), entry.toolTip);
        // The tool tip's text is global to the application. Left showing, it could be mistaken for
        // that of a later row.
        QToolTip::hideText();
        window->hide();
    }

    void dropsOfACompositionAreTaken_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("taken");
        QTest::newRow("one composition") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/b.pelmora"))}
                                         << QStringLiteral("/a/b.pelmora");
        // The picture in front is passed over instead of ending the search, and the suffix counts
        // in capitals too, with the path returned as it was spelled.
        QTest::newRow("after a picture") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/c.png")),
                                                        QUrl::fromLocalFile(QStringLiteral("/a/D.PELMORA"))}
                                         << QStringLiteral("/a/D.PELMORA");
        QTest::newRow("pictures only") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/a/c.png"))} << QString();
        // The suffix is right, but a remote address is no file to open, so the result is empty as
        // it is for pictures only.
        QTest::newRow("not local") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x.pelmora"))}
                                   << QString();
    }

    void dropsOfACompositionAreTaken()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, taken);
        QMimeData data;
        data.setUrls(urls);
        QCOMPARE(ProjectMenu::compositionIn(data), taken);
    }
    // 保存为模板… is the menu's last entry, after 贴纸包…; it asks for a name
    // and writes the canvas into cache/My template under it, read back with
    // its name, its keyword and its slots.
    void saveAsTemplateWritesIntoTheTemplateFolder()
    {
        Fixture f;
        f.canvas.items[0].slot = TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::Rounded};
        // A value the menu would not propose, so the empty proposal expected below proves that the
        // question was asked.
        QString asked = QStringLiteral("unasked");
        // Separate from the Fixture's `answer`, which serves the file dialogs. The callback
        // captures it by reference, so clearing it later makes the next question go unanswered:
        // `named` is then not called.
        QString answer = QStringLiteral("摸摸");
        f.menu->setOpenPacks([] {});
        f.menu->setAskTemplateName([&](const QString &proposed, std::function<void(const QString &)> named) {
            asked = proposed;
            if (!answer.isEmpty())
                named(answer);
        });
        const QStringList rows = texts(f.menu->menu());
        QCOMPARE(rows.mid(rows.size() - 3), (QStringList{QStringLiteral("-"), QStringLiteral("贴纸包…|"),
                                                          QStringLiteral("保存为模板…|")}));
        // The numbers are positions in the menu as last built. Without recent files there are six
        // rows, making the packs entry 5 and the template entry 6, so they are asked for here and
        // not taken from a constant.
        QCOMPARE(f.menu->templateEntry(), int(rows.size()));
        QCOMPARE(f.menu->packsEntry(), int(rows.size()) - 1);
        f.menu->run(f.menu->templateEntry());
        QCOMPARE(asked, QString());
        const QString path = f.run.filePath(QStringLiteral("cache/My template/摸摸.pelmora"));
        const CompositionFile::Loaded loaded = CompositionFile::read(path);
        QVERIFY2(loaded.ok(), qPrintable(loaded.reason));
        // The name typed also becomes the template's one keyword.
        QCOMPARE(loaded.composition.templateInfo,
                 (Composition::TemplateInfo{QStringLiteral("摸摸"), {QStringLiteral("摸摸")}}));
        QCOMPARE(loaded.composition.items.at(0).slot, f.canvas.items.at(0).slot);
        QCOMPARE(f.toasts.last(), QStringLiteral("亲~ 模板「摸摸」已经保存好啦~"));
        // The canvas itself is not changed by it.
        QVERIFY(!f.canvas.templateInfo);

        // A name taken is not overwritten; given up, nothing is said.
        const QByteArray before = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Moves the picture so that the canvas differs from the saved template; otherwise an
        // overwrite could leave the same bytes and go unnoticed.
        f.canvas.items[0].left = 77;
        f.menu->run(f.menu->templateEntry());
        QCOMPARE(f.toasts.last(), QStringLiteral("已经有叫「摸摸」的模板了，换个名字吧"));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);
        const int toasts = f.toasts.size();
        answer.clear();
        f.menu->run(f.menu->templateEntry());
        QCOMPARE(f.toasts.size(), toasts);
        // A composition that is a template proposes its name.
        f.canvas.templateInfo = Composition::TemplateInfo{QStringLiteral("旧名"), {}};
        f.menu->run(f.menu->templateEntry());
        QCOMPARE(asked, QStringLiteral("旧名"));
    }

    void templateNamesThatCannotBeFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // Just a part of the message, looked for with `contains`, so several rows can share one
        // wording.
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << QString() << QStringLiteral("模板没有保存：模板槽要有个名字");
        QTest::newRow("a folder in it") << QStringLiteral("a/b") << QStringLiteral("模板没有保存：名字里不能有");
        QTest::newRow("a backslash") << QStringLiteral("a\\b") << QStringLiteral("模板没有保存：名字里不能有");
        QTest::newRow("hidden") << QStringLiteral(".a") << QStringLiteral("也不能以“.”开头");
        // 41 characters, one more than the 40 the message allows.
        QTest::newRow("too long") << QString(41, QChar(u'长')) << QStringLiteral("最多 40 个字");
    }

    void templateNamesThatCannotBeFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        Fixture f;
        // Calls the save directly, past the question for a name, so the refusal comes from
        // `saveTemplate` itself and holds whatever the asking side lets through.
        QVERIFY(!f.menu->saveTemplate(name));
        QVERIFY2(f.toasts.last().contains(said), qPrintable(f.toasts.last()));
        QVERIFY(QDir(f.menu->templateFolder()).isEmpty());
    }

    // Without a way to ask for a name the entry is not there.
    void noTemplateEntryWithoutAWayToAsk()
    {
        Fixture f;
        // Zero means there is no such entry. It is checked before the menu is built and again
        // after, since building is when the entry would get its number.
        QCOMPARE(f.menu->templateEntry(), 0);
        QVERIFY(!texts(f.menu->menu()).contains(QStringLiteral("保存为模板…|")));
        QCOMPARE(f.menu->templateEntry(), 0);
    }
};

QTEST_MAIN(TestProjectMenu)
#include "test_project_menu.moc"
