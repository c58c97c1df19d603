// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/composition_model.h"
#include "export/caption_window.h"
#include "export/picture_encoder.h"
#include "export/save_and_copy.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QCryptographicHash>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// A composition with known content: four coloured quadrants over the whole canvas.
Composition::Item quadrants()
{
    QImage picture(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 200, 200, QColor(230, 20, 20));
    painter.fillRect(200, 0, 200, 200, QColor(20, 180, 40));
    painter.fillRect(0, 200, 200, 200, QColor(20, 40, 220));
    painter.fillRect(200, 200, 200, 200, QColor(250, 250, 250));
    // Painting has to end before the image is shared with the item.
    painter.end();
    Composition::Item item;
    item.picture = picture;
    item.left = 1;  // canvas (0, 0): the area starts at (-1, -1)
    item.top = 1;
    return item;
}

// One call of the toast callback, with its arguments in order, so that a test can check how many
// toasts came and what they said.
struct ToastCall
{
    int timeout;
    QString first;
    QString second;
    QString message;
};

// Compares colours channel by channel and ignores alpha, to allow for JPEG loss. With the default
// tolerance a red of 230 matches 206 to 254, still far from the other quadrants.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Creates the file or replaces its content. It stops the whole run on failure, because a QVERIFY
// in a helper would only leave the helper and let the test go on.
void touch(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// A file that cannot be opened reads as empty, so a missing picture shows up as a mismatch in the
// caller's comparison.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Stands in for the desktop's folder opener. QDesktopServices calls the slot by its name, so
// openUrl must remain a slot that takes one QUrl.
class FolderOpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void openUrl(const QUrl &url) { urls.append(url); }
};

class TestSaveAndCopy : public QObject
{
    Q_OBJECT

private:
    // These objects are made anew in init() and deleted in cleanup(), so no test or data row sees
    // the files, items or toasts of another.
    QTemporaryDir *m_run = nullptr;
    CompositionModel *m_model = nullptr;
    CaptionWindow *m_captions = nullptr;
    SaveAndCopy *m_save = nullptr;
    QList<ToastCall> m_toasts;

    // Must name the folder that SaveAndCopy derives from the run folder it is given in init().
    QString pictureFolder() const { return m_run->path() + QStringLiteral("/cache/My picture"); }
    QString picture(const QString &name) const { return pictureFolder() + u'/' + name; }

    // Types into the real boxes, found by object name, so the size takes the way through the
    // window's sink into the model. The names must match those in CaptionWindow: findChild gives
    // null for an unknown one, and the result is used unchecked.
    void typeSize(const QString &width, const QString &height)
    {
        m_captions->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(width);
        m_captions->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(height);
    }

    // Lists visible files only; subfolders and hidden files are left out.
    QStringList folderEntries() const
    {
        return QDir(pictureFolder()).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_run = new QTemporaryDir;
        QVERIFY(QDir().mkpath(pictureFolder()));
        m_model = new CompositionModel;
        m_model->addItem(quadrants());
        // The size boxes feed the composition's output size, as in the program.
        m_captions = new CaptionWindow;
        m_captions->setOutputSizeSink([this](const Composition::OutputSize &size) { m_model->setOutputSize(size); });
        m_save = new SaveAndCopy(m_run->path(), m_model);
        m_toasts.clear();
        // Records toasts instead of showing them, so tests neither wait for one nor need a window
        // for it.
        m_save->setToastCallback([this](int timeout, const QString &first, const QString &second,
                                        const QString &message) {
            m_toasts.append({timeout, first, second, message});
        });
        // A marker on the clipboard: it must survive a save that makes no picture and be gone
        // after one that does.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Runs after a failed test too. The save object and the caption window go before the model
    // they use, and the temporary folder goes last, taking the saved files with it.
    void cleanup()
    {
        delete m_save;
        delete m_captions;
        delete m_model;
        delete m_run;
    }

    // The rows spell out the size rules for a 400 x 400 canvas. A positive number is a length in
    // pixels, a negative one a percentage, and 0 keeps that side. If either box is empty, both
    // sides keep their own size.
    void outputSize_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("both empty") << "" << "" << QSize(400, 400);
        QTest::newRow("only width typed") << "200" << "" << QSize(400, 400);
        QTest::newRow("only height typed") << "" << "100" << QSize(400, 400);
        QTest::newRow("200 x 100 stretched") << "200" << "100" << QSize(200, 100);
        QTest::newRow("0 keeps own width") << "0" << "300" << QSize(400, 300);
        QTest::newRow("half") << "-50" << "-50" << QSize(200, 200);
        // 5 percent of 400 would be 20; the percentage is first raised to 10, which gives 40.
        QTest::newRow("5 percent raised to 10") << "-5" << "-5" << QSize(40, 40);
        // Text without a leading number counts as 0, so unlike an empty box it keeps only its own
        // side.
        QTest::newRow("no leading number keeps own size") << "abc" << "宽" << QSize(400, 400);
        QTest::newRow("leading number of a text") << "200px" << " 50 x" << QSize(200, 50);
    }

    // Follows one save to all its results: the returned path, the file, the clipboard and the
    // toast.
    void outputSize()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, expected);
        typeSize(width, height);

        const QString saved = m_save->saveAndCopy();
        QCOMPARE(saved, picture(QStringLiteral("1.jpg")));
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("1.jpg")});
        const QByteArray bytes = contents(saved);
        // The bytes a JPEG file starts with, so the name does not merely claim the type.
        QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
        const QImage file = QImage::fromData(bytes, "JPEG");
        QCOMPARE(file.size(), expected);

        // The quadrants survive any stretch.
        const int w = expected.width();
        const int h = expected.height();
        QVERIFY(near(file.pixel(w / 4, h / 4), qRgb(230, 20, 20)));
        QVERIFY(near(file.pixel(3 * w / 4, h / 4), qRgb(20, 180, 40)));
        QVERIFY(near(file.pixel(w / 4, 3 * h / 4), qRgb(20, 40, 220)));
        QVERIFY(near(file.pixel(3 * w / 4, 3 * h / 4), qRgb(250, 250, 250)));

        // The file is the encoder's JPEG of the rendered composition.
        const QImage rendered = SaveAndCopy::picture(m_model->composition());
        QCOMPARE(rendered.size(), expected);
        QByteArray encoded;
        QVERIFY(PictureEncoder::encodePicture(rendered, PictureEncoder::Jpeg, QString(), encoded, false));
        QCOMPARE(bytes, encoded);

        // The clipboard holds the JPEG as decoded again, not the raw snapshot.
        const QImage pasted = QGuiApplication::clipboard()->image();
        // Both are brought to one format first, since images with equal colours but different
        // formats could compare as unequal.
        QCOMPARE(pasted.convertToFormat(QImage::Format_RGB32), file.convertToFormat(QImage::Format_RGB32));
        // The marker text from init() has been replaced, not left beside the picture.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).timeout, 500);
        QVERIFY(m_toasts.at(0).first.isEmpty() && m_toasts.at(0).second.isEmpty());
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("亲~ 已经保存好啦~"));
    }

    void impossibleSizeSavesNothing_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // 100000 x 100000 pixels at four bytes each would take 40 GB.
        QTest::newRow("100000 square") << "100000" << "100000";
        // Dropping the sign of the smallest int already leaves the int range, and that percentage
        // of 400 would be 8589934592 pixels.
        QTest::newRow("percent overflow") << "-2147483648" << "-2147483648";
        // Only 65501 pixels in all, so it is the length of the side that is refused, not the
        // memory. The test of large outputs saves a side of 65500, just one less.
        QTest::newRow("one side too long for JPEG") << "65501" << "1";
    }

    void impossibleSizeSavesNothing()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        typeSize(width, height);
        // An empty path is how saveAndCopy() reports that no file was saved.
        QVERIFY(m_save->saveAndCopy().isEmpty());
        QVERIFY(folderEntries().isEmpty());
        // Nothing was made, so the clipboard keeps what the user had there.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(m_toasts.size(), 1);
        QVERIFY(m_toasts.at(0).message != QStringLiteral("亲~ 已经保存好啦~"));
        QVERIFY(m_toasts.at(0).message.contains(QStringLiteral("保存失败")));
    }

    // Outputs whose decoded picture is larger than Qt's default allocation
    // limit for readers (128 MB) are saved and can be pasted all the same.
    void largeOutputsSaveAndPaste_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // At four bytes a pixel the rows need 144000000, 136000000 and 157200000 bytes, each above
        // the limit of 134217728. Smaller sizes would no longer test it.
        QTest::newRow("6000 square") << "6000" << "6000";
        QTest::newRow("wider than 16384") << "20000" << "1700";
        QTest::newRow("longest JPEG side") << "65500" << "600";
    }

    void largeOutputsSaveAndPaste()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        const QSize size(width.toInt(), height.toInt());
        typeSize(width, height);

        const QString saved = m_save->saveAndCopy();
        QCOMPARE(saved, picture(QStringLiteral("1.jpg")));
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("亲~ 已经保存好啦~"));
        // Asking a reader for the size does not decode the whole picture, so this check stays
        // clear of the allocation limit.
        QImageReader file(saved);
        QCOMPARE(file.size(), size);

        const QImage pasted = QGuiApplication::clipboard()->image();
        QCOMPARE(pasted.size(), size);
        // Quadrant colours at the far corners: the pixels are there, not just the size.
        QVERIFY(near(pasted.pixel(size.width() / 4, size.height() / 4), qRgb(230, 20, 20)));
        QVERIFY(near(pasted.pixel(size.width() - 2, size.height() - 2), qRgb(250, 250, 250)));
    }

    // All rows fit one rule: start at the number of .jpg files plus one, then go up to the first
    // free name, ignoring case in both steps. For 2, 5 and 6 the count of three gives 4, which is
    // free; for 1 and 3 the count of two gives 3, which is taken, so 4.
    void numbering_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty folder") << QStringList() << "1.jpg";
        QTest::newRow("1 and 2") << QStringList{"1.jpg", "2.jpg"} << "3.jpg";
        QTest::newRow("only 2") << QStringList{"2.jpg"} << "3.jpg";
        QTest::newRow("1 and 3") << QStringList{"1.jpg", "3.jpg"} << "4.jpg";
        QTest::newRow("gap below the count") << QStringList{"2.jpg", "5.jpg", "6.jpg"} << "4.jpg";
        QTest::newRow("foreign jpgs count") << QStringList{"cat.jpg", "dog.JPG"} << "3.jpg";
        QTest::newRow("upper-case name is taken") << QStringList{"a.jpg", "3.JPG"} << "4.jpg";
        QTest::newRow("other types do not count") << QStringList{"1.png", "2.jpeg", "notes.txt"} << "1.jpg";
    }

    void numbering()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        // Each file gets its own name as content, so the check after the save notices a file that
        // was overwritten or swapped.
        for (const QString &name : present)
            touch(picture(name), "old " + name.toUtf8());

        QCOMPARE(m_save->saveAndCopy(), picture(expected));
        QVERIFY(QImage(picture(expected)).size() == QSize(400, 400));
        // Nothing that was there before has changed.
        for (const QString &name : present)
            QCOMPARE(contents(picture(name)), "old " + name.toUtf8());
        // Exactly one file was added, with no temporary file visible beside it.
        QCOMPARE(folderEntries().size(), present.size() + 1);
    }

    // A folder can hold a picture's name too; the save has to move on to the next number instead
    // of failing on it.
    void subfolderNamedLikeAPictureIsSkipped()
    {
        QVERIFY(QDir().mkpath(picture(QStringLiteral("1.jpg"))));
        QCOMPARE(m_save->saveAndCopy(), picture(QStringLiteral("2.jpg")));
    }

    void missingPictureFolderIsCreated()
    {
        // Removes the parent folder as well, so two levels have to be made again.
        QVERIFY(QDir(m_run->path() + QStringLiteral("/cache")).removeRecursively());
        QCOMPARE(m_save->saveAndCopy(), picture(QStringLiteral("1.jpg")));
        QCOMPARE(QImage(picture(QStringLiteral("1.jpg"))).size(), QSize(400, 400));
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("亲~ 已经保存好啦~"));
    }

    void unwritableFolderStillCopiesAndSaysSo()
    {
        // A file where the folder should be: no folder can be made there (root or not).
        QVERIFY(QDir(pictureFolder()).removeRecursively());
        touch(pictureFolder(), "in the way");

        // Unlike an impossible size, the picture itself was made here. The empty path reports the
        // failed save, while the clipboard still receives the picture.
        QVERIFY(m_save->saveAndCopy().isEmpty());
        QCOMPARE(contents(pictureFolder()), QByteArray("in the way"));
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(400, 400));
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.at(0).message, QStringLiteral("保存失败了，图片已复制到剪贴板"));
        // Longer than the toast of a successful save, which is shown for 500.
        QVERIFY(m_toasts.at(0).timeout > 500);
    }

    void secondSaveDuringTheToastTakesTheNextNumber()
    {
        // The toast of the first save lets a second save run inside it.
        bool nested = false;
        QString inner;
        // The inner save raises a toast too and so enters this callback again; the flag stops it
        // there, or each save would start another without end.
        m_save->setToastCallback([&](int, const QString &, const QString &, const QString &) {
            if (nested)
                return;
            nested = true;
            inner = m_save->saveAndCopy();
        });
        // The outer save still returns its own path although another ran before it came back. The
        // inner one gets 2 because 1.jpg is already in the folder when the toast appears.
        QCOMPARE(m_save->saveAndCopy(), picture(QStringLiteral("1.jpg")));
        QCOMPARE(inner, picture(QStringLiteral("2.jpg")));
        QCOMPARE(folderEntries(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}));
    }

    // Two instances of the program saving into one folder at the same moment:
    // every save that says it is done has a file of its own, none replaced.
    void twoProcessesSavingAtOnceNeverReplaceAPicture()
    {
        constexpr int kRounds = 150;
        QProcess first;
        QProcess second;
        // Both helpers get the same folder and number of rounds; only the last argument differs
        // between them.
        const QStringList common{m_run->path(), QString::number(kRounds)};
        first.start(QStringLiteral(SAVE_RACE_HELPER), common + QStringList{QStringLiteral("80")});
        second.start(QStringLiteral(SAVE_RACE_HELPER), common + QStringList{QStringLiteral("200")});
        // Both are started before either is waited for to finish, so that their saves can overlap.
        QVERIFY(first.waitForStarted(60000));
        QVERIFY(second.waitForStarted(60000));
        QVERIFY2(first.waitForFinished(280000), first.readAllStandardError().constData());
        QVERIFY2(second.waitForFinished(280000), second.readAllStandardError().constData());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        QHash<QString, QByteArray> reported;  // path -> md5 the saver read back
        for (QProcess *process : {&first, &second}) {
            // The output ends with a line break, so the split leaves an empty piece at the end,
            // which the loop skips.
            const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
            int saves = 0;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                QVERIFY2(line != "failed", "a save failed");
                // A line holds the path, a blank and the hash. The folder name "My picture" has a
                // blank itself, so only the last one separates the two.
                const qsizetype blank = line.lastIndexOf(' ');
                const QString path = QFile::decodeName(line.left(blank));
                // The map is shared by both processes, so this also catches one name handed out to
                // each of them.
                QVERIFY2(!reported.contains(path), qPrintable(QStringLiteral("reported twice: ") + path));
                reported.insert(path, line.mid(blank + 1));
                ++saves;
            }
            QCOMPARE(saves, kRounds);
        }
        QCOMPARE(reported.size(), 2 * kRounds);

        // Every reported picture still holds the bytes its saver wrote.
        QSet<QByteArray> distinct;
        // Read only after both processes have ended, so a replacement at any moment of the run
        // shows as a changed hash.
        for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
            const QByteArray bytes = contents(it.key());
            QVERIFY2(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() == it.value(),
                     qPrintable(QStringLiteral("replaced: ") + it.key()));
            QVERIFY(!QImage::fromData(bytes, "JPEG").isNull());
            distinct.insert(it.value());
        }
        // No two pictures have the same content. Otherwise one could replace another and still
        // match its hash.
        QCOMPARE(distinct.size(), 2 * kRounds);
        // Nothing else is left in the folder, staging files included.
        const QStringList all = QDir(pictureFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(all.size(), 2 * kRounds);
        // Together with the count above, this means the folder holds exactly 1.jpg to 300.jpg,
        // without a gap.
        for (int n = 1; n <= 2 * kRounds; ++n)
            QVERIFY(all.contains(QString::number(n) + QStringLiteral(".jpg")));
    }

    void openPictureFolderOpensIt()
    {
        FolderOpenRecorder recorder;
        // From here on Qt passes file addresses to the recorder, so no file manager opens during
        // the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "openUrl");
        QVERIFY(QDir(m_run->path() + QStringLiteral("/cache")).removeRecursively());
        QVERIFY(m_save->openPictureFolder());
        // Taken back before the checks that follow: a failing one leaves the function at once, and
        // the recorder lives only that long.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(recorder.urls.at(0), QUrl::fromLocalFile(pictureFolder()));
        // The folder was removed above, so opening it has to create it first.
        QVERIFY(QFileInfo(pictureFolder()).isDir());
        QVERIFY(m_toasts.isEmpty());
    }

    void withoutAProgramToOpenFoldersTheToastSaysSo()
    {
        // An empty folder as the whole search path means that no opener can be found by name.
        QTemporaryDir emptyPath;  // no xdg-open, no browser to fall back on
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        const bool opened = m_save->openPictureFolder();
        // Restored before the first check, since a failing check returns and the changed path
        // would remain for the tests that follow.
        qputenv("PATH", path);

        QVERIFY(!opened);
        QVERIFY(QFileInfo(pictureFolder()).isDir());
        QCOMPARE(m_toasts.size(), 1);
        QVERIFY2(m_toasts.at(0).message.contains(QStringLiteral("没有能打开文件夹的程序")),
                 qPrintable(m_toasts.at(0).message));
        // The message names the folder, so the user can find it by hand.
        QVERIFY(m_toasts.at(0).message.contains(QStringLiteral("My picture")));
        QVERIFY(m_toasts.at(0).timeout > 500);
    }

    // The number is read from the start of the text: blanks are skipped, one sign is accepted, and
    // reading stops at the first character that is not a digit. Without any digit the result is 0.
    void leadingInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << "200" << 200;
        QTest::newRow("unit after") << "200px" << 200;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("negative") << "-50" << -50;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("leading blanks") << " \t 12" << 12;
        QTest::newRow("sign alone") << "-" << 0;
        QTest::newRow("blank between sign and digits") << "- 5" << 0;
        QTest::newRow("full-width digits are not digits") << "２００" << 0;
        // Values out of range stop at the nearest limit of int instead of wrapping around.
        QTest::newRow("too large") << "99999999999" << 2147483647;
        // Written as a subtraction because 2147483648 without its sign does not fit an int.
        QTest::newRow("too small") << "-99999999999" << int(-2147483647 - 1);
    }

    void leadingInteger()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(SaveAndCopy::leadingInteger(text), expected);
    }
};

// The caption window and the clipboard need an application object, which this main creates before
// the tests run.
QTEST_MAIN(TestSaveAndCopy)
#include "test_save_and_copy.moc"
