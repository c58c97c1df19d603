// SPDX-License-Identifier: GPL-3.0-or-later
// The real `pelmora serve` on 127.0.0.1, called over HTTP with libcurl.
#include "app/render_service.h"
#include "app/serve_command.h"
#include "app/template_store.h"
#include "document/composition.h"
#include "document/composition_file.h"
#include "document/template_slot.h"
#include "kit/font_substitutions.h"
#include "runtime/own_picture.h"
#include "support/test_pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture and both captions, as a sticker is made.
Composition still()
{
    // The order of the items is relied on: item 0 is the picture, items 1 and 2 the first and
    // second caption. The functions below that vary this composition reach them by position, so an
    // item put in front or between would silently move the motion and the slots to the wrong ones.
    Composition composition;
    QImage marked(120, 90, QImage::Format_ARGB32);
    marked.fill(Qt::red);
    {
        // The inner block ends the painter before the image is encoded to PNG below. The picture
        // is red for x from 0 to 59 and blue from 60 to 119.
        QPainter painter(&marked);
        painter.fillRect(60, 0, 60, 90, Qt::blue);
    }
    Composition::Item picture;
    picture.id = Composition::kFirstPlacementId;
    picture.bytes = TestPictures::png(marked);
    picture.picture = Composition::decodePicture(picture.bytes);
    picture.left = 60;
    picture.top = 50;
    picture.angle = 30;
    Composition::Item first;
    first.id = Composition::kFirstCaptionId;
    first.kind = Composition::ItemKind::Caption;
    first.text = QStringLiteral("你好");
    first.font = QFont(QStringLiteral("黑体"));
    first.font.setPixelSize(21);
    first.colour = Qt::darkGreen;
    first.left = 30;
    first.top = 320;
    first.layer = 1;
    // Copied once font, colour, left and layer are set, so both captions share them and differ in
    // id, text and top alone. A shared field set after this line would reach only one of the two.
    Composition::Item second = first;
    second.id = Composition::kSecondCaptionId;
    second.text = QStringLiteral("再见");
    second.top = 350;
    composition.items = {picture, first, second};
    return composition;
}

// Only the picture is given a motion; the captions stay as still() made them. One moving item is
// enough for the tests to expect the template to be listed as moving and to give more than one
// frame as GIF or WebP.
Composition moving()
{
    Composition composition = still();
    composition.items.first().motion = {Composition::Motion::Kind::Spin, Composition::Motion::kMediumMs};
    return composition;
}

// Drops the second caption, which leaves a single text slot. The error tests need that: two texts
// are then one too many, and a field named caption2 is one this template does not have.
Composition oneCaption()
{
    Composition composition = still();
    composition.items.removeLast();
    return composition;
}

// A template: the picture a round avatar slot, the captions the text slots
// 上 (with default words) and 下 (without, so it must be given).
Composition slotted()
{
    Composition composition = still();
    composition.items[0].slot = TemplateSlot{QStringLiteral("头像"), QString(), TemplateSlot::Crop::Circle};
    composition.items[1].slot = TemplateSlot{QStringLiteral("上"), QStringLiteral("别催了"), TemplateSlot::Crop::None};
    composition.items[2].slot = TemplateSlot{QStringLiteral("下"), QString(), TemplateSlot::Crop::None};
    // The name and keywords set here are what /templates is expected to list for this file.
    // still() sets none, and its entry is listed with its key as the name.
    composition.templateInfo =
        Composition::TemplateInfo{QStringLiteral("摸摸头"), {QStringLiteral("摸摸"), QStringLiteral("摸头")}};
    return composition;
}

// Yellow with a magenta square in the middle, colours that still() does not use, so magenta in a
// rendered answer can only come from this picture. The square's corners lie about 57 pixels from
// the centre, inside the radius of 80 of a circle cut from 160 by 160, so the round crop does not
// reach it.
QByteArray avatarPng()
{
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::yellow);
    QPainter painter(&image);
    painter.fillRect(40, 40, 80, 80, Qt::magenta);
    painter.end();
    return TestPictures::png(image);
}

// What one call() brought back. A status of 0 means that no complete answer came, and the shutdown
// tests wait for exactly that value to see that connections are no longer taken. A body that is
// not a JSON object gives an empty object from json() and so an empty code(), which fails a
// comparison instead of crashing.
struct Reply
{
    long status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray code() const { return json().value(QStringLiteral("code")).toString().toUtf8(); }
};

// Write callback for libcurl, which may hand over one body in several pieces, so the bytes are
// appended. It has to return the number of bytes it was given; any other number makes curl abort
// the transfer with an error.
size_t keepBody(char *data, size_t size, size_t count, void *reply)
{
    static_cast<Reply *>(reply)->body.append(data, qsizetype(size * count));
    return size * count;
}

// Header callback for libcurl, called for each header line, the status line and the closing empty
// line included. Those two have no colon past the first character in an ordinary HTTP answer and
// fall through. Names are lower-cased since HTTP header names ignore case. As in keepBody, the
// full size must be returned or curl stops the transfer.
size_t keepHeader(char *data, size_t size, size_t count, void *reply)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-type")
            static_cast<Reply *>(reply)->contentType = value;
        else if (name == "retry-after")
            static_cast<Reply *>(reply)->retryAfter = value;
    }
    return size * count;
}

// One request. `type` empty with a body: form fields through curl's own multipart writer.
Reply call(const QByteArray &url, const QByteArray &body = {}, const QByteArray &type = {},
           const QList<QPair<QByteArray, QByteArray>> &form = {}, bool post = false)
{
    // A form wins over a body, and with neither, no type and `post` false, curl's default GET is
    // sent. The reply starts out empty and the callbacks fill it while the transfer runs, so it
    // has to live in this function until curl_easy_perform has returned.
    Reply reply;
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keepHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // Keeps proxy settings in the environment from catching requests meant for a server on this
    // machine.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    if (!form.isEmpty()) {
        mime = curl_mime_init(curl);
        for (const auto &[name, value] : form) {
            curl_mimepart *part = curl_mime_addpart(mime);
            curl_mime_name(part, name.constData());
            // curl takes a copy of the data and is told its size, so picture bytes with zeros in
            // them arrive whole.
            curl_mime_data(part, value.constData(), size_t(value.size()));
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (post || !body.isEmpty() || !type.isEmpty()) {
        // Curl keeps only a pointer to these bytes and does not copy them, so `body` must stay
        // alive until the transfer is over; as a parameter it does. The size is given explicitly,
        // so that zero bytes do not end the body early and an empty body is sent as a POST of
        // length 0.
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // With an empty `type` this line has nothing after the colon, which tells curl to leave
        // the header out. A POST without a body then does not claim to be urlencoded, as it would
        // by curl's default.
        headers = curl_slist_append(headers, ("Content-Type: " + type).constData());
        // An empty Expect header stops curl from announcing a large body first and waiting for the
        // server's go-ahead before sending it.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The header list and the form are used during the transfer, so they can only be freed after
    // it. Whichever of them was not made is still null, and freeing null does nothing.
    curl_slist_free_all(headers);
    curl_mime_free(mime);
    curl_easy_cleanup(curl);
    return reply;
}

QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

// Counts by decoding: each read takes the next frame of an animation and canRead turns false after
// the last. A frame that cannot be decoded also ends the count, so bytes that are no picture give
// 0 and a still picture gives 1. The reader opens the buffer by itself.
int frameCount(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    int frames = 0;
    while (reader.canRead() && !reader.read().isNull())
        ++frames;
    return frames;
}

// The real program serving a folder of templates; ended with SIGTERM.
class Server
{
public:
    // No `templates`: the program's own folders (beside `exe`).
    Server(const QString &templates, const QStringList &extra, const QString &holdFifo = QString(),
           const QString &exe = QStringLiteral(PELMORA_EXE))
    {
        // Starts from this process's environment as it is at this moment. A variable set with
        // qputenv just before a Server is made therefore reaches the program, which
        // aStillRenderIsAnsweredWhileAMovingOneWaits uses for its second fifo.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!holdFifo.isEmpty())
            environment.insert(QStringLiteral("PELMORA_SERVE_HOLD_FIFO"), holdFifo);
        m_process.setProcessEnvironment(environment);
        // Standard error goes to a file, not a pipe: nobody has to drain it while the server runs,
        // and log() can read it at any time, also after the program has ended.
        m_process.setStandardErrorFile(m_log.filePath(QStringLiteral("serve.log")));
        // Port 0 lets the system choose a free port, so several servers can run side by side. The
        // port it got is known only from the address the program prints, which is read below.
        QStringList arguments{QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
        if (!templates.isEmpty())
            arguments << QStringLiteral("--templates") << templates;
        m_process.start(exe, arguments + extra);
        static const QRegularExpression address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray out;
        // Goes on while the program runs or output is left, so that what a quickly ended program
        // printed is still looked at. The output is gathered in `out` because the address may
        // arrive in pieces. If the program ends without printing one, m_base stays empty and
        // started() tells the test so.
        while (m_process.state() != QProcess::NotRunning || m_process.bytesAvailable() > 0) {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = address.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_base = match.captured(0).chopped(1).toUtf8();
                return;
            }
            m_process.waitForReadyRead(1000);
        }
    }
    // Ends the program also when a failed check has left the test early. After a test's own stop()
    // the process is no longer running and this second call only looks up the exit code.
    ~Server() { stop(); }
    bool started() const { return !m_base.isEmpty(); }
    // `path` must bring its own leading slash. An empty path gives the bare base, the form
    // connectTo() expects.
    QByteArray url(const QByteArray &path) const { return m_base + path; }
    // SIGTERM, then the exit code (-1 when it did not end by itself).
    int stop()
    {
        // Already ended, perhaps through an earlier stop(): the result is read again without
        // sending a signal. A crash gives -1, so it can't be mistaken for an exit code of 0.
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        m_process.terminate();
        if (!m_process.waitForFinished(60000)) {
            // Still running a minute after SIGTERM: it is killed so that no program outlives the
            // test, and the second wait collects it. The result is -1, whatever the kill leaves as
            // a status.
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Sends SIGTERM and returns at once, unlike stop(). The shutdown tests need the time between
    // the signal and the end, to look at the server and to release the jobs it still holds.
    void terminate() { m_process.terminate(); }
    // Reads the whole file anew on each call, so a test that expects a line soon can call this
    // again and again until it is there. A file that can't be opened reads as empty.
    QByteArray log() const
    {
        QFile file(m_log.filePath(QStringLiteral("serve.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Declared before m_process and so destroyed after it: the folder with the log is not removed
    // while the program may still be writing there.
    QTemporaryDir m_log;
    QProcess m_process;
    QByteArray m_base;
};

// Fetches /metrics and finds the line that begins with `name` and a space. Labels are part of the
// name and have to be written exactly as the server prints them. The space keeps a name from
// matching a longer one that starts alike. A missing metric gives -1, so it differs from one that
// is 0. Each call is itself a request and raises the server's count of 200 answers by one.
qint64 metric(const Server &server, const QByteArray &name)
{
    const Reply reply = call(server.url("/metrics"));
    for (const QByteArray &line : reply.body.split('\n'))
        if (line.startsWith(name + ' '))
            return line.mid(name.size() + 1).toLongLong();
    return -1;
}

// Lets one held job of the server go (a worker reads one byte before each job).
void release(const QString &fifo)
{
    // Opening a fifo for writing blocks until some process has it open for reading. The call
    // therefore waits here until a worker has come to its hold, and a test need not time the
    // release itself.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const char byte = 'g';
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    ::close(fd);
}

// A plain TCP connection to the server at `base` (http://127.0.0.1:PORT), for
// a client that writes its request a byte at a time; -1 when it fails.
int connectTo(const QByteArray &base)
{
    const int port = base.mid(base.lastIndexOf(':') + 1).toInt();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    // The socket may exist although connecting failed; it is closed so that the -1 leaves no
    // descriptor open.
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        // One send may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
        // SIGPIPE would end the whole test program.
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Everything the server writes until it closes the connection.
QByteArray readToEnd(int fd)
{
    // recv gives 0 when the server has closed its side and a negative number on an error, and both
    // end the loop. The request has to ask for "Connection: close", or this would go on waiting on
    // a connection kept open for the next request.
    QByteArray out;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        out.append(buffer, qsizetype(n));
    return out;
}

}  // namespace

// One server with two workers lives through the whole class, and the tests of ordinary requests
// share it. Its counters, cache and log carry over from test to test, so tests look at differences
// or use words no other test sends. A test that needs other options, a held worker or exact totals
// starts a Server of its own.
class TestServeCommand : public QObject
{
    Q_OBJECT

private:
    // Declared before m_server, so the templates are removed only after the server that serves
    // them has gone.
    QTemporaryDir m_dir;
    QString m_templates;
    std::unique_ptr<Server> m_server;

    // The key goes into the URL as it is, without escaping. Raw UTF-8 works, as
    // logsOneLineARequest shows; a key with a space or a question mark would have to be escaped by
    // the caller.
    Reply render(const QByteArray &key, const QByteArray &json)
    {
        return call(m_server->url("/render/" + key), json, "application/json");
    }
    // The yardstick for the server's answers: runs the program's own render command on the same
    // template file and returns the bytes it wrote. If there is no file the result is empty, so
    // callers check for that first and a failed command shows up as such, not as a difference
    // between pictures.
    QByteArray renderedByCommand(const QString &key, const QString &output, const QStringList &extra)
    {
        const QString path = m_dir.filePath(output);
        QProcess::execute(QStringLiteral(PELMORA_EXE),
                          QStringList{QStringLiteral("render"), m_templates + u'/' + key + QStringLiteral(".pelmora"),
                                      QStringLiteral("-o"), path}
                              + extra);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        FontSubstitutions::install();
        // Has to come before any other use of curl and before there are further threads: later
        // tests call curl from std::async, and setting the library up is not safe to do from
        // several threads on every version.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_templates = m_dir.filePath(QStringLiteral("templates"));
        QVERIFY(QDir().mkpath(m_templates));
        QVERIFY(CompositionFile::write(m_templates + QStringLiteral("/still.pelmora"), still(), false));
        QVERIFY(CompositionFile::write(m_templates + QStringLiteral("/moving.pelmora"), moving(), false));
        QVERIFY(CompositionFile::write(m_templates + QStringLiteral("/摸摸.pelmora"), oneCaption(), false));
        QVERIFY(CompositionFile::write(m_templates + QStringLiteral("/template.pelmora"), slotted(), false));
        QFile avatar(m_dir.filePath(QStringLiteral("avatar.png")));
        QVERIFY(avatar.open(QIODevice::WriteOnly));
        avatar.write(avatarPng());
        avatar.close();
        // A file with the right ending but no composition in it. The server has to start in spite
        // of it, and listsTheTemplates expects it to be missing from the list.
        QFile broken(m_templates + QStringLiteral("/broken.pelmora"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an archive");
        broken.close();
        // The body limit is set to 1 MiB, so that the tests of oversized requests can pass it with
        // bodies of 1.1 million bytes and 2 MiB. The small templates and avatars stay well below.
        m_server = std::make_unique<Server>(m_templates,
                                            QStringList{QStringLiteral("--workers"), QStringLiteral("2"),
                                                        QStringLiteral("--max-body"), QStringLiteral("1048576")});
        QVERIFY2(m_server->started(), m_server->log().constData());
    }

    void cleanupTestCase()
    {
        // Checks that the shared server, after all that the tests have sent it, still ends by
        // itself on SIGTERM with code 0. The pointer is null when initTestCase failed before
        // making it.
        if (m_server)
            QCOMPARE(m_server->stop(), 0);
        curl_global_cleanup();
    }

    void listsTheTemplates()
    {
        const Reply reply = call(m_server->url("/templates"));
        QCOMPARE(reply.status, 200L);
        QVERIFY(reply.contentType.startsWith("application/json"));
        const QJsonArray list = reply.json().value(QStringLiteral("templates")).toArray();
        QStringList keys;
        for (const QJsonValue &entry : list)
            keys.append(entry[QStringLiteral("key")].toString());
        // The file that is not a composition is left out.
        QCOMPARE(keys, (QStringList{QStringLiteral("moving"), QStringLiteral("still"), QStringLiteral("template"),
                                    QStringLiteral("摸摸")}));
        // The numbers follow the order checked above: 0 is moving, 1 still, 2 template and 3 摸摸. A
        // template added to initTestCase can shift them.
        const QJsonObject stillEntry = list.at(1).toObject();
        QCOMPARE(stillEntry[QStringLiteral("name")].toString(), QStringLiteral("still"));
        QVERIFY(stillEntry[QStringLiteral("keywords")].isArray());
        QCOMPARE(stillEntry[QStringLiteral("moves")].toBool(), false);
        QCOMPARE(list.at(0)[QStringLiteral("moves")].toBool(), true);
        QCOMPARE(stillEntry[QStringLiteral("size")][QStringLiteral("width")].toInt(), 400);
        QCOMPARE(stillEntry[QStringLiteral("size")][QStringLiteral("height")].toInt(), 400);
        const QJsonObject slots = stillEntry[QStringLiteral("slots")].toObject();
        // The picture of still() is not marked as a slot, so none can be given. Its captions are
        // slots all the same, named caption1 and caption2 with their own words as defaults, which
        // is why no text is required and two are allowed.
        QCOMPARE(slots[QStringLiteral("pictures")][QStringLiteral("max")].toInt(), 0);
        const QJsonObject texts = slots[QStringLiteral("texts")].toObject();
        QCOMPARE(texts[QStringLiteral("min")].toInt(), 0);
        QCOMPARE(texts[QStringLiteral("max")].toInt(), 2);
        const QJsonArray textSlots = texts[QStringLiteral("slots")].toArray();
        QCOMPARE(textSlots.size(), 2);
        QCOMPARE(textSlots.at(0)[QStringLiteral("name")].toString(), QStringLiteral("caption1"));
        QCOMPARE(textSlots.at(0)[QStringLiteral("default")].toString(), QStringLiteral("你好"));
        QCOMPARE(textSlots.at(1)[QStringLiteral("default")].toString(), QStringLiteral("再见"));
        QCOMPARE(list.at(3)[QStringLiteral("slots")][QStringLiteral("texts")][QStringLiteral("max")].toInt(), 1);
    }

    // A template's slots are listed with its name and keywords: one picture
    // (it must be given), two texts, the second without default words (so at
    // least two must be given, in order).
    void theSlotsOfATemplateAreListed()
    {
        const Reply reply = call(m_server->url("/templates"));
        QCOMPARE(reply.status, 200L);
        const QJsonArray list = reply.json().value(QStringLiteral("templates")).toArray();
        // Looked up by key, so this test does not depend on where the template stands in the list.
        // If it is not found, the entry stays empty and the first comparison fails.
        QJsonObject entry;
        for (const QJsonValue &value : list)
            if (value[QStringLiteral("key")].toString() == u"template")
                entry = value.toObject();
        QCOMPARE(entry[QStringLiteral("name")].toString(), QStringLiteral("摸摸头"));
        QCOMPARE(entry[QStringLiteral("keywords")].toArray(), (QJsonArray{QStringLiteral("摸摸"), QStringLiteral("摸头")}));
        QCOMPARE(entry[QStringLiteral("moves")].toBool(), false);
        const QJsonObject pictures = entry[QStringLiteral("slots")][QStringLiteral("pictures")].toObject();
        QCOMPARE(pictures[QStringLiteral("min")].toInt(), 1);
        QCOMPARE(pictures[QStringLiteral("max")].toInt(), 1);
        QCOMPARE(pictures[QStringLiteral("slots")].toArray(), (QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("头像")}}}));
        const QJsonObject texts = entry[QStringLiteral("slots")][QStringLiteral("texts")].toObject();
        QCOMPARE(texts[QStringLiteral("min")].toInt(), 2);
        QCOMPARE(texts[QStringLiteral("max")].toInt(), 2);
        QCOMPARE(texts[QStringLiteral("slots")].toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("上")}, {QStringLiteral("default"), QStringLiteral("别催了")}},
                             QJsonObject{{QStringLiteral("name"), QStringLiteral("下")}, {QStringLiteral("default"), QString()}}}));
    }

    // Pictures and words by slot name or in order give the bytes `pelmora
    // render --picture --text` writes of them.
    void picturesAndWordsGoIntoTheSlots_data()
    {
        QTest::addColumn<QStringList>("form");  // name, value, ...; the value "@avatar" is the picture
        QTest::addColumn<QStringList>("command");
        const QString avatar = QStringLiteral("@avatar");
        // Only 下 is given, so 上 keeps its default words on both sides of the comparison. The order
        // of the fields does not matter when they are named.
        QTest::newRow("by name") << QStringList{QStringLiteral("下"), QStringLiteral("在写了"), QStringLiteral("头像"), avatar,
                                                QStringLiteral("format"), QStringLiteral("png")}
                                 << QStringList{QStringLiteral("--text"), QStringLiteral("下=在写了")};
        // The form relies on order alone, while the command states the position as 1= and 2=. No
        // format is given, and the test expects PNG.
        QTest::newRow("in order") << QStringList{QStringLiteral("images"), avatar, QStringLiteral("texts"),
                                                 QStringLiteral("一"), QStringLiteral("texts"), QStringLiteral("二")}
                                  << QStringList{QStringLiteral("--text"), QStringLiteral("1=一"), QStringLiteral("--text"),
                                                 QStringLiteral("2=二")};
        // A text given in order goes to the next slot not yet filled by name: 上 has 一, so 二
        // belongs in 下. The picture field is written with brackets here, a spelling that has to
        // mean the same as `images`.
        QTest::newRow("named and in order") << QStringList{QStringLiteral("上"), QStringLiteral("一"), QStringLiteral("texts"),
                                                           QStringLiteral("二"), QStringLiteral("images[]"), avatar}
                                            << QStringList{QStringLiteral("--text"), QStringLiteral("上=一"),
                                                           QStringLiteral("--text"), QStringLiteral("下=二")};
    }
    void picturesAndWordsGoIntoTheSlots()
    {
        QFETCH(QStringList, form);
        QFETCH(QStringList, command);
        QList<QPair<QByteArray, QByteArray>> fields;
        // The list holds pairs of name and value. The picture's placeholder is replaced by the
        // real bytes, the same ones initTestCase wrote to avatar.png for the command to read.
        for (qsizetype i = 0; i + 1 < form.size(); i += 2)
            fields.append({form.at(i).toUtf8(), form.at(i + 1) == u"@avatar" ? avatarPng() : form.at(i + 1).toUtf8()});
        const Reply reply = call(m_server->url("/render/template"), {}, {}, fields, true);
        QCOMPARE(reply.status, 200L);
        QCOMPARE(reply.contentType, QByteArray("image/png"));
        const QByteArray expected = renderedByCommand(
            QStringLiteral("template"), QStringLiteral("slots.png"),
            command + QStringList{QStringLiteral("--picture"), QStringLiteral("头像=") + m_dir.filePath(QStringLiteral("avatar.png"))});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(reply.body, expected);
        // The avatar is in it: the template's own picture (red and blue) is not.
        const QImage picture = decoded(reply.body);
        bool magenta = false;
        for (int y = 0; y < picture.height() && !magenta; ++y)
            for (int x = 0; x < picture.width() && !magenta; ++x)
                magenta = picture.pixelColor(x, y) == QColor(Qt::magenta);
        QVERIFY(magenta);
    }

    void slotsRefuseWhatTheyCannotTake_data()
    {
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("code");
        const QString avatar = QStringLiteral("@avatar");
        const QString words = QStringLiteral("texts");
        // Each row breaks one rule and keeps the others, so that the code in the answer can only
        // stand for that fault. Here two texts are given, and the picture alone is missing.
        QTest::newRow("no picture") << QStringList{words, QStringLiteral("a"), words, QStringLiteral("b")} << 400L
                                    << QByteArray("too_few_pictures");
        QTest::newRow("two pictures") << QStringList{words, QStringLiteral("a"), words, QStringLiteral("b"),
                                                     QStringLiteral("images"), avatar, QStringLiteral("images"), avatar}
                                      << 400L << QByteArray("too_many_pictures");
        QTest::newRow("the text without default words missing")
            << QStringList{QStringLiteral("上"), QStringLiteral("a"), QStringLiteral("images"), avatar} << 400L
            << QByteArray("too_few_texts");
        QTest::newRow("three texts") << QStringList{words, QStringLiteral("a"), words, QStringLiteral("b"), words,
                                                    QStringLiteral("c"), QStringLiteral("images"), avatar}
                                     << 400L << QByteArray("too_many_texts");
        // Refused for not fitting the caption's box, which is a different answer from
        // text_too_long: the 80 characters are not too many as such.
        QTest::newRow("words that cannot fit their box")
            << QStringList{words, QString(80, QChar(u'催')), words, QStringLiteral("b"), QStringLiteral("images"), avatar}
            << 400L << QByteArray("text_does_not_fit");
        QTest::newRow("a picture that is none")
            << QStringList{words, QStringLiteral("a"), words, QStringLiteral("b"), QStringLiteral("头像"),
                           QStringLiteral("not a picture")}
            << 400L << QByteArray("not_a_picture");
        // One pixel wider than the limit and a single pixel high, so the file is tiny. Status 413
        // is also what an oversized body gets; the code picture_too_large tells that it was the
        // picture's side and not the number of bytes.
        QTest::newRow("a picture over the limits")
            << QStringList{words, QStringLiteral("a"), words, QStringLiteral("b"), QStringLiteral("images"),
                           QStringLiteral("@huge")}
            << 413L << QByteArray("picture_too_large");
    }
    void slotsRefuseWhatTheyCannotTake()
    {
        QFETCH(QStringList, form);
        QFETCH(long, status);
        QFETCH(QByteArray, code);
        QList<QPair<QByteArray, QByteArray>> fields;
        for (qsizetype i = 0; i + 1 < form.size(); i += 2) {
            const QString &value = form.at(i + 1);
            // Turns the two placeholders into pictures; any other value is sent as its own text.
            // This is how the words "not a picture" reach the picture slot 头像 as bytes that can't
            // be decoded.
            fields.append({form.at(i).toUtf8(), value == u"@avatar" ? avatarPng()
                                                    : value == u"@huge"
                                                        ? TestPictures::filledPng(OwnPicture::kMaxSide + 1, 1, Qt::red)
                                                        : value.toUtf8()});
        }
        const Reply reply = call(m_server->url("/render/template"), {}, {}, fields, true);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.contentType.startsWith("application/json"));
        QCOMPARE(reply.code(), code);
        QVERIFY(!reply.json().value(QStringLiteral("message_zh")).toString().isEmpty());
        QVERIFY(!reply.json().value(QStringLiteral("message_en")).toString().isEmpty());
    }

    void previewIsTheTemplateWithItsDefaults_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("still") << QByteArray("still") << QStringLiteral("still");
        // Each character of the key is three bytes in UTF-8, so 摸 becomes %E6%91%B8. The path goes
        // out escaped, and the server has to decode it to find the file of that name.
        QTest::newRow("a key in Chinese, escaped") << QByteArray("%E6%91%B8%E6%91%B8") << QStringLiteral("摸摸");
    }
    void previewIsTheTemplateWithItsDefaults()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, key);
        const Reply reply = call(m_server->url("/templates/" + path + "/preview"));
        QCOMPARE(reply.status, 200L);
        QCOMPARE(reply.contentType, QByteArray("image/png"));
        // The command gets no words at all, so both sides must fall back on the captions saved in
        // the template.
        QCOMPARE(reply.body, renderedByCommand(key, key + QStringLiteral("-preview.png"), {}));
        // Asked again, the same picture.
        QCOMPARE(call(m_server->url("/templates/" + path + "/preview")).body, reply.body);
    }

    void rendersEachFormat_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QSize>("size");  // empty: any
        QTest::addColumn<bool>("animated");
        QTest::newRow("jpg") << QByteArray("still") << QByteArray(R"({"format":"jpg"})") << QByteArray("image/jpeg")
                             << QSize(400, 400) << false;
        QTest::newRow("jpg 200x120") << QByteArray("still") << QByteArray(R"({"format":"jpg","size":"200x120"})")
                                     << QByteArray("image/jpeg") << QSize(200, 120) << false;
        // A single number stands for both sides, 150 by 150, and "jpeg" is taken as another
        // spelling of "jpg". The row after it gives the size as a list of two numbers.
        QTest::newRow("jpg, one number") << QByteArray("still") << QByteArray(R"({"format":"jpeg","size":150})")
                                         << QByteArray("image/jpeg") << QSize(150, 150) << false;
        QTest::newRow("jpg, a pair") << QByteArray("still") << QByteArray(R"({"format":"jpg","size":[90,60]})")
                                     << QByteArray("image/jpeg") << QSize(90, 60) << false;
        // The default QSize is not valid, which makes the test skip the size check. The row asks
        // only for a readable PNG with one frame.
        QTest::newRow("png") << QByteArray("still") << QByteArray(R"({"format":"png"})") << QByteArray("image/png")
                             << QSize() << false;
        QTest::newRow("gif of a still one") << QByteArray("still") << QByteArray(R"({"format":"gif"})")
                                            << QByteArray("image/gif") << QSize(400, 400) << false;
        QTest::newRow("gif of a moving one") << QByteArray("moving") << QByteArray(R"({"format":"gif"})")
                                             << QByteArray("image/gif") << QSize(400, 400) << true;
        QTest::newRow("webp of a moving one")
            << QByteArray("moving") << QByteArray(R"({"format":"webp","size":"200x200"})") << QByteArray("image/webp")
            << QSize(200, 200) << true;
        // A format without animation: the moving template has to come out as a single picture and
        // not be refused.
        QTest::newRow("jpg of a moving one") << QByteArray("moving") << QByteArray(R"({"format":"jpg"})")
                                             << QByteArray("image/jpeg") << QSize(400, 400) << false;
    }
    void rendersEachFormat()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, contentType);
        QFETCH(QSize, size);
        QFETCH(bool, animated);
        const Reply reply = render(key, json);
        QCOMPARE(reply.status, 200L);
        QCOMPARE(reply.contentType, contentType);
        const QImage picture = decoded(reply.body);
        QVERIFY(!picture.isNull());
        if (size.isValid())
            QCOMPARE(picture.size(), size);
        // The content type alone would not show that a GIF or WebP really moves, so the frames are
        // decoded and counted. The still template as GIF must have exactly one.
        if (animated)
            QVERIFY(frameCount(reply.body) > 1);
        else
            QCOMPARE(frameCount(reply.body), 1);
    }

    // Every way of giving the words gives the picture `pelmora render` makes of them.
    void wordsGoIntoTheSlots_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("form");  // name, value, name, value ...
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("json, in order") << QByteArray("application/json")
                                        << QByteArray(R"({"texts":["别催了","在画"],"format":"png"})") << QStringList()
                                        << QByteArray();
        // caption2 comes first on purpose: with names, the order in the body must not matter. The
        // rows of this test use different forms of the same two words, so one expected picture
        // serves for all of them.
        QTest::newRow("json, by name") << QByteArray("application/json")
                                       << QByteArray(R"({"texts":{"caption2":"在画","caption1":"别催了"}})")
                                       << QStringList() << QByteArray();
        QTest::newRow("multipart, in order")
            << QByteArray() << QByteArray()
            << QStringList{QStringLiteral("texts"), QStringLiteral("别催了"), QStringLiteral("texts"),
                           QStringLiteral("在画"),  QStringLiteral("format"), QStringLiteral("png")}
            << QByteArray();
        QTest::newRow("multipart, by name") << QByteArray() << QByteArray()
                                            << QStringList{QStringLiteral("caption2"), QStringLiteral("在画"),
                                                           QStringLiteral("caption1"), QStringLiteral("别催了")}
                                            << QByteArray();
        // Mixes both ways in one body: the unnamed text takes the first slot and caption2 is given
        // by name. The escaped bytes are the UTF-8 of the same words the other rows send.
        QTest::newRow("urlencoded") << QByteArray("application/x-www-form-urlencoded")
                                    << QByteArray("texts=%E5%88%AB%E5%82%AC%E4%BA%86&caption2=%E5%9C%A8%E7%94%BB")
                                    << QStringList() << QByteArray();
        // No form, no body and no type. Only the `post` argument that the test passes to call()
        // makes this a POST; without it the request would go out as a GET.
        QTest::newRow("query") << QByteArray() << QByteArray() << QStringList()
                               << QByteArray("?texts=%E5%88%AB%E5%82%AC%E4%BA%86&texts=%E5%9C%A8%E7%94%BB&format=png");
    }
    void wordsGoIntoTheSlots()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, form);
        QFETCH(QByteArray, query);
        QList<QPair<QByteArray, QByteArray>> fields;
        for (qsizetype i = 0; i + 1 < form.size(); i += 2)
            fields.append({form.at(i).toUtf8(), form.at(i + 1).toUtf8()});
        const Reply reply = call(m_server->url("/render/still" + query), body, type, fields, true);
        QCOMPARE(reply.status, 200L);
        QCOMPARE(reply.contentType, QByteArray("image/png"));
        // The command names the captions with options of its own, so the comparison also shows
        // that both ways of asking end in the same drawing, byte for byte.
        const QByteArray expected = renderedByCommand(QStringLiteral("still"), QStringLiteral("words.png"),
                                                      {QStringLiteral("--caption1"), QStringLiteral("别催了"),
                                                       QStringLiteral("--caption2"), QStringLiteral("在画")});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(reply.body, expected);
    }

    void wordsChangeThePicture()
    {
        const Reply defaults = render("still", R"({"format":"jpg"})");
        const Reply one = render("still", R"({"format":"jpg","texts":["别催了"]})");
        const Reply again = render("still", R"({"format":"jpg","texts":["别催了"]})");
        QCOMPARE(defaults.status, 200L);
        QCOMPARE(one.status, 200L);
        // JPEG spreads a change over the block it falls in. The comparison further down therefore
        // stops at row 300, which is 20 rows above the top of the first caption at 320.
        const QImage before = decoded(defaults.body);
        const QImage after = decoded(one.body);
        QCOMPARE(after.size(), before.size());
        QVERIFY(after != before);
        // Only the caption's band changed: the picture above it is the same.
        QCOMPARE(after.copy(0, 0, 400, 300), before.copy(0, 0, 400, 300));
        // A render is a pure function of the template and the words.
        QCOMPARE(again.body, one.body);
        // The first caption given alone leaves the second one's default.
        QCOMPARE(one.body, render("still", R"({"format":"jpg","texts":{"caption1":"别催了","caption2":"再见"}})").body);
    }

    void errorsAreJson_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("code");
        const QByteArray json = "application/json";
        QTest::newRow("unknown template, render")
            << QByteArray("/render/nope") << json << QByteArray("{}") << 404L << QByteArray("unknown_template");
        // With no type and no body call() sends a GET, which is what the preview path needs. The
        // row for the unknown path does the same; the rows with a body are sent as POST.
        QTest::newRow("unknown template, preview") << QByteArray("/templates/nope/preview") << QByteArray()
                                                   << QByteArray() << 404L << QByteArray("unknown_template");
        QTest::newRow("unknown path") << QByteArray("/nothing/here") << QByteArray() << QByteArray() << 404L
                                      << QByteArray("not_found");
        QTest::newRow("three texts for two slots")
            << QByteArray("/render/still") << json << QByteArray(R"({"texts":["a","b","c"]})") << 400L
            << QByteArray("too_many_texts");
        // The escaped key is 摸摸, the template with a single caption, so the second text has no
        // slot to go to. For still the same body would be accepted.
        QTest::newRow("two texts for one slot")
            << QByteArray("/render/%E6%91%B8%E6%91%B8") << json << QByteArray(R"({"texts":["a","b"]})") << 400L
            << QByteArray("too_many_texts");
        QTest::newRow("a slot the template lacks")
            << QByteArray("/render/%E6%91%B8%E6%91%B8") << json << QByteArray(R"({"texts":{"caption2":"b"}})") << 400L
            << QByteArray("unknown_field");
        QTest::newRow("unknown field") << QByteArray("/render/still") << json << QByteArray(R"({"colour":"red"})")
                                       << 400L << QByteArray("unknown_field");
        QTest::newRow("bmp") << QByteArray("/render/still") << json << QByteArray(R"({"format":"bmp"})") << 400L
                             << QByteArray("unsupported_format");
        QTest::newRow("a path as format")
            << QByteArray("/render/still") << json << QByteArray(R"({"format":"x/y.png"})") << 400L
            << QByteArray("unsupported_format");
        QTest::newRow("size not a size") << QByteArray("/render/still") << json << QByteArray(R"({"size":"big"})")
                                         << 400L << QByteArray("bad_size");
        QTest::newRow("size too large") << QByteArray("/render/still") << json
                                        << QByteArray(R"({"size":"100000x100000"})") << 400L
                                        << QByteArray("size_too_large");
        QTest::newRow("animation too large")
            << QByteArray("/render/moving") << json << QByteArray(R"({"size":"9000x9000","format":"gif"})") << 400L
            << QByteArray("size_too_large");
        // About 32 kB, far below the server's body limit of 1 MiB, so it is the length of the text
        // that is refused and not the size of the request.
        QTest::newRow("text too long") << QByteArray("/render/still") << json
                                       << QByteArray(R"({"texts":[")" + QByteArray(32768, 'a') + R"("]})") << 400L
                                       << QByteArray("text_too_long");
        QTest::newRow("malformed json") << QByteArray("/render/still") << json << QByteArray("{\"texts\":[") << 400L
                                        << QByteArray("bad_body");
        QTest::newRow("json not an object")
            << QByteArray("/render/still") << json << QByteArray("[1,2]") << 400L << QByteArray("bad_body");
        QTest::newRow("a number as text")
            << QByteArray("/render/still") << json << QByteArray(R"({"texts":[1]})") << 400L << QByteArray("bad_field");
        QTest::newRow("plain text body") << QByteArray("/render/still") << QByteArray("text/plain")
                                         << QByteArray("hello") << 415L << QByteArray("unsupported_content_type");
        // 1,100,000 letters are more than the 1,048,576 bytes the shared server accepts. The
        // expected 413 is about the whole body, where the overlong text above gets a 400.
        QTest::newRow("body over the limit")
            << QByteArray("/render/still") << json << QByteArray(R"({"texts":[")" + QByteArray(1100000, 'a') + R"("]})")
            << 413L << QByteArray("body_too_large");
    }
    void errorsAreJson()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(long, status);
        QFETCH(QByteArray, code);
        const Reply reply = call(m_server->url(path), body, type);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.contentType.startsWith("application/json"));
        QCOMPARE(reply.code(), code);
        QVERIFY(!reply.json().value(QStringLiteral("message_zh")).toString().isEmpty());
        QVERIFY(!reply.json().value(QStringLiteral("message_en")).toString().isEmpty());
        // Asked after each refusal: the bad request must not have taken the server down or left it
        // unable to answer the next one.
        QCOMPARE(call(m_server->url("/health")).status, 200L);
    }

    void hostileMultipartGetsACleanError_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("code");
        // One complete part without the closing boundary. The rows cut it, close it or announce it
        // under another boundary, so each differs from a good body in one respect.
        const QByteArray part = "--XYZ\r\nContent-Disposition: form-data; name=\"texts\"\r\n\r\nhello\r\n";
        // 50 bytes end just before the closing quote of the name: the boundary line takes 7, and
        // 43 of the header's 44 characters follow.
        QTest::newRow("truncated") << QByteArray("multipart/form-data; boundary=XYZ") << part.left(50) << 400L
                                   << QByteArray("bad_request");
        QTest::newRow("no closing boundary")
            << QByteArray("multipart/form-data; boundary=XYZ") << part << 400L << QByteArray("bad_request");
        QTest::newRow("wrong boundary") << QByteArray("multipart/form-data; boundary=ABC") << part + "--XYZ--\r\n"
                                        << 400L << QByteArray("bad_request");
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << part + "--XYZ--\r\n"
                                     << 400L << QByteArray("bad_request");
        // Well-formed multipart, so it gets through the parser and is refused one step later, when
        // a field without a name matches no slot. That is why the code differs from that of the
        // rows around it.
        QTest::newRow("a part without a name")
            << QByteArray("multipart/form-data; boundary=XYZ")
            << QByteArray("--XYZ\r\nContent-Disposition: form-data\r\n\r\nhello\r\n--XYZ--\r\n") << 400L
            << QByteArray("unknown_field");
        QTest::newRow("a header line of 100 kB") << QByteArray("multipart/form-data; boundary=XYZ")
                                                 << "--XYZ\r\nContent-Disposition: form-data; name=\""
                + QByteArray(100000, 'n') + "\"\r\n\r\nx\r\n--XYZ--\r\n"
                                                 << 400L << QByteArray("bad_request");
        QByteArray many;
        // Each part is 58 bytes, so the 3000 make about 174 kB and stay under the 1 MiB limit.
        // What has to be refused is the number of parts, with 400 and not 413.
        for (int i = 0; i < 3000; ++i)
            many += "--XYZ\r\nContent-Disposition: form-data; name=\"texts\"\r\n\r\nx\r\n";
        QTest::newRow("3000 parts") << QByteArray("multipart/form-data; boundary=XYZ") << many + "--XYZ--\r\n"
                                    << 400L << QByteArray("bad_request");
        QTest::newRow("huge") << QByteArray("multipart/form-data; boundary=XYZ")
                              << part + QByteArray(2 * 1024 * 1024, 'h') + "\r\n--XYZ--\r\n"
                              << 413L << QByteArray("body_too_large");
    }
    // Works with a curl handle of its own because call() offers no way to add a header. The
    // request fails before any path is looked at, and still the answer has to carry the same kind
    // of JSON body with a code. curl itself reports success, since a status of 400 is a complete
    // answer.
    void anUnreadableRequestGetsACleanError()
    {
        // A header over the library's limit of 8 kB.
        CURL *curl = curl_easy_init();
        Reply reply;
        const QByteArray url = m_server->url("/health");
        curl_slist *headers = curl_slist_append(nullptr, "X-Long: " + QByteArray(20000, 'b'));
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        QCOMPARE(curl_easy_perform(curl), CURLE_OK);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        QCOMPARE(reply.status, 400L);
        QCOMPARE(reply.code(), QByteArray("bad_request"));
        QCOMPARE(call(m_server->url("/health")).status, 200L);
    }

    void hostileMultipartGetsACleanError()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(long, status);
        QFETCH(QByteArray, code);
        const Reply reply = call(m_server->url("/render/still"), body, type);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.code(), code);
        // Two checks after each bad body: that the server still answers, and that the rendering
        // path still accepts a good request.
        QCOMPARE(call(m_server->url("/health")).status, 200L);
        QCOMPARE(render("still", R"({"format":"jpg"})").status, 200L);
    }

    void metricsCountAnswersAndRenders()
    {
        const qint64 ok = metric(*m_server, "pelmora_serve_requests_total{status=\"200\"}");
        const qint64 missing = metric(*m_server, "pelmora_serve_requests_total{status=\"404\"}");
        const qint64 renders = metric(*m_server, "pelmora_serve_render_seconds_count");
        // Relies on earlier tests having rendered on the shared server. It also catches a misspelt
        // metric name, for which metric() would give -1.
        QVERIFY(renders > 0);
        // Words that no other test sends, so the answer can't come from the cache; a hit would
        // leave the render count where it was and break the comparison below.
        QCOMPARE(render("still", R"({"format":"jpg","texts":["数一数"]})").status, 200L);
        QCOMPARE(call(m_server->url("/render/nope"), "{}", "application/json").status, 404L);
        const Reply reply = call(m_server->url("/metrics"));
        QCOMPARE(reply.status, 200L);
        QVERIFY(reply.contentType.startsWith("text/plain; version=0.0.4"));
        // Each /metrics answer is a 200 too, counted before it is written: the
        // four calls after the first, and the render.
        QCOMPARE(metric(*m_server, "pelmora_serve_requests_total{status=\"200\"}"), ok + 5);
        QCOMPARE(metric(*m_server, "pelmora_serve_requests_total{status=\"404\"}"), missing + 1);
        QCOMPARE(metric(*m_server, "pelmora_serve_render_seconds_count"), renders + 1);
        // Buckets of a Prometheus histogram are cumulative, so the one without an upper bound must
        // always equal the count.
        QCOMPARE(metric(*m_server, "pelmora_serve_render_seconds_bucket{le=\"+Inf\"}"), renders + 1);
        QVERIFY(reply.body.contains("# TYPE pelmora_serve_render_seconds histogram\n"));
        QCOMPARE(metric(*m_server, "pelmora_serve_queue_length"), 0);
        QCOMPARE(metric(*m_server, "pelmora_serve_workers"), 2);
        QVERIFY(metric(*m_server, "process_resident_memory_bytes") > 1024 * 1024);
        // The spaces on both sides make this match whole fields of the log line: the method after
        // the template's key, and the status before the duration.
        QVERIFY(m_server->log().contains(" POST /render/nope 404 "));
    }

    // One worker and one place in the queue, the worker held: the third render is refused.
    void aFullQueueAnswers503()
    {
        // The folder is declared before the server and so removed after it, which keeps the fifo
        // in place for as long as a worker may open it.
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("hold"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--queue"), QStringLiteral("1")}, fifo);
        QVERIFY(server.started());
        const QByteArray url = server.url("/render/still");
        // The call gets no answer until the worker is released, so it has to run on another
        // thread. If a check fails and the test returns early, the future's destructor waits for
        // the call to end, which curl's limit of 60 seconds guarantees.
        auto first =
            std::async(std::launch::async, [&] { return call(url, R"({"texts":["一"]})", "application/json"); });
        // The first request must be with the worker before the second is sent. Otherwise both
        // could be in the queue at once, whose single place would refuse the second.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_busy_workers"), 1, 30000);
        auto second =
            std::async(std::launch::async, [&] { return call(url, R"({"texts":["二"]})", "application/json"); });
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_queue_length"), 1, 30000);
        const Reply refused = call(url, R"({"texts":["三"]})", "application/json");
        QCOMPARE(refused.status, 503L);
        QCOMPARE(refused.code(), QByteArray("queue_full"));
        QCOMPARE(refused.retryAfter, QByteArray("1"));
        QCOMPARE(call(server.url("/health")).status, 200L);
        // One byte for each held render: the worker reads one before the first job and another
        // before the second.
        release(fifo);
        release(fifo);
        const Reply one = first.get();
        const Reply two = second.get();
        QCOMPARE(one.status, 200L);
        QCOMPARE(two.status, 200L);
        // The two answers belong to different words, so equal bytes would mean that one request
        // had been given the other's picture.
        QVERIFY(one.body != two.body);
        QCOMPARE(metric(server, "pelmora_serve_requests_total{status=\"503\"}"), 1);
        QCOMPARE(metric(server, "pelmora_serve_render_seconds_count"), 2);
        QCOMPARE(server.stop(), 0);
    }

    // A render not done within the time limit is answered 504 and, not yet begun, never drawn.
    void aRenderOverItsTimeLimitAnswers504()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("hold"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--time-limit"), QStringLiteral("200")},
            fifo);
        QVERIFY(server.started());
        // Called directly, without a thread: the worker stays held, so only the time limit can end
        // this request. Releasing the worker first would let the render finish and the test lose
        // its point.
        const Reply late = call(server.url("/render/still"), R"({"format":"png"})", "application/json");
        QCOMPARE(late.status, 504L);
        QCOMPARE(late.code(), QByteArray("render_timeout"));
        release(fifo);
        // Once it has its byte the worker comes back to the job nobody waits for any longer.
        // Waiting for it to be idle comes first, because a count of 0 read earlier would prove
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_busy_workers"), 0, 30000);
        QCOMPARE(metric(server, "pelmora_serve_render_seconds_count"), 0);
        QCOMPARE(call(server.url("/health")).status, 200L);
        QCOMPARE(server.stop(), 0);
    }

    // SIGTERM closes the door, and the render it had taken is still answered.
    void stopsOnSigtermAfterWhatItTook()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("hold"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Server server(m_templates, {QStringLiteral("--workers"), QStringLiteral("1")}, fifo);
        QVERIFY(server.started());
        const QByteArray url = server.url("/render/still");
        auto taken =
            std::async(std::launch::async, [&] { return call(url, R"({"format":"jpg"})", "application/json"); });
        // The signal may only be sent once the render has been taken. Before that the request
        // could still be on its way and be turned away with the closed door.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_busy_workers"), 1, 30000);
        server.terminate();
        // No new connection is taken once the signal has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(call(server.url("/health")).status, 0L, 30000);
        // Released only after the server was seen to accept no more connections, so the answer
        // below was surely drawn during the shutdown and not before it.
        release(fifo);
        const Reply reply = taken.get();
        QCOMPARE(reply.status, 200L);
        QCOMPARE(decoded(reply.body).size(), QSize(400, 400));
        QCOMPARE(server.stop(), 0);
    }

    // SIGTERM with one render running and one waiting in the queue: both are
    // drawn and answered, nothing taken is refused, and each leaves its log line.
    void stopsOnSigtermAfterWhatItQueued()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("hold"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--queue"), QStringLiteral("4")}, fifo);
        QVERIFY(server.started());
        const QByteArray url = server.url("/render/still");
        auto running = std::async(
            std::launch::async, [&] { return call(url, R"({"format":"jpg","texts":["先来"]})", "application/json"); });
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_busy_workers"), 1, 30000);
        auto waiting = std::async(
            std::launch::async, [&] { return call(url, R"({"format":"png","texts":["后到"]})", "application/json"); });
        // One render with the worker and one in the queue: with both numbers confirmed, the signal
        // meets exactly the state this test is about. The formats differ, so each answer can be
        // told from the other by its content type.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_queue_length"), 1, 30000);
        server.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(call(server.url("/health")).status, 0L, 30000);
        release(fifo);
        release(fifo);
        const Reply first = running.get();
        const Reply second = waiting.get();
        QCOMPARE(first.status, 200L);
        QCOMPARE(first.contentType, QByteArray("image/jpeg"));
        QCOMPARE(second.status, 200L);
        QCOMPARE(second.contentType, QByteArray("image/png"));
        QVERIFY(!decoded(second.body).isNull());
        QCOMPARE(server.stop(), 0);
        // Read after stop() has returned: the program has ended by then, and no line can still be
        // on its way to the file.
        const QByteArray log = server.log();
        QVERIFY2(log.contains("still POST /render/still 200 ") && log.count("still POST /render/still 200 ") == 2,
                 log.constData());
        QVERIFY2(!log.contains(" 503 "), log.constData());
    }

    // Two workers, one moving render at once, both fifos holding: the second
    // moving render waits in the queue while a still one is taken past it and
    // answered; it is drawn once the first has ended.
    void aStillRenderIsAnsweredWhileAMovingOneWaits()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("hold"));
        const QString movingFifo = dir.filePath(QStringLiteral("hold-moving"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(movingFifo).constData(), 0600), 0);
        // The constructor takes only one fifo, so the second is handed over through this process's
        // own environment, which the new server copies. It is unset right after, or servers of
        // later tests would hold their moving renders too.
        qputenv("PELMORA_SERVE_HOLD_MOVING_FIFO", QFile::encodeName(movingFifo));
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--moving"), QStringLiteral("1")}, fifo);
        qunsetenv("PELMORA_SERVE_HOLD_MOVING_FIFO");
        QVERIFY(server.started());
        QCOMPARE(metric(server, "pelmora_serve_moving_limit"), 1);
        const QByteArray moving = server.url("/render/moving");
        auto first = std::async(std::launch::async, [&] {
            return call(moving, R"({"texts":["先动"],"format":"gif"})", "application/json");
        });
        // The first moving render must have its place before the second is sent, so that it is
        // certain which of the two waits. The words differ, so that neither can be answered from
        // the cache.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_moving_renders"), 1, 30000);
        auto second = std::async(std::launch::async, [&] {
            return call(moving, R"({"texts":["后动"],"format":"gif"})", "application/json");
        });
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_queue_length"), 1, 30000);
        // The other worker stays free for what is not moving.
        QCOMPARE(metric(server, "pelmora_serve_busy_workers"), 1);
        auto still = std::async(std::launch::async, [&] {
            return call(server.url("/render/still"), R"({"texts":["不动"],"format":"png"})", "application/json");
        });
        // Two busy workers with the queue still at one: the still render came last and was taken
        // all the same, past the moving one that waits ahead of it.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_busy_workers"), 2, 30000);
        QCOMPARE(metric(server, "pelmora_serve_queue_length"), 1);
        release(fifo);
        const Reply answered = still.get();
        QCOMPARE(answered.status, 200L);
        QCOMPARE(answered.contentType, QByteArray("image/png"));
        QVERIFY(!decoded(answered.body).isNull());
        // The second moving render has not been taken meanwhile.
        QCOMPARE(metric(server, "pelmora_serve_queue_length"), 1);
        QCOMPARE(metric(server, "pelmora_serve_moving_renders"), 1);
        // A wait of no time only asks whether the answer is there. The timeout shows that the
        // second request is still unanswered.
        QCOMPARE(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        release(movingFifo);
        const Reply one = first.get();
        QCOMPARE(one.status, 200L);
        // The place of the first render passes to the second: the queue empties while the number
        // of moving renders is 1 again. The second then holds at the fifo and needs a byte of its
        // own.
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_queue_length"), 0, 30000);
        QCOMPARE(metric(server, "pelmora_serve_moving_renders"), 1);
        release(movingFifo);
        const Reply two = second.get();
        QCOMPARE(two.status, 200L);
        QCOMPARE(two.contentType, QByteArray("image/gif"));
        QVERIFY(frameCount(one.body) > 1);
        QVERIFY(frameCount(two.body) > 1);
        QVERIFY(one.body != two.body);
        QTRY_COMPARE_WITH_TIMEOUT(metric(server, "pelmora_serve_moving_renders"), 0, 30000);
        QCOMPARE(metric(server, "pelmora_serve_render_seconds_count"), 3);
        QCOMPARE(server.stop(), 0);
    }

    void parseTakesTheMovingBoundAndTheCache_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("moving");
        QTest::addColumn<qint64>("cacheBytes");
        // The default bound is a quarter of the workers as a whole number: 6 gives 1, and 16 in
        // the next row gives 4. The cache default is 64 MiB, written as qint64 so that the
        // column's type fits.
        QTest::newRow("defaults, 6 workers") << QStringList{} << 1 << qint64(64) * 1024 * 1024;
        QTest::newRow("a quarter of 16 workers")
            << QStringList{QStringLiteral("--workers"), QStringLiteral("16")} << 4 << qint64(64) * 1024 * 1024;
        QTest::newRow("given") << QStringList{QStringLiteral("--moving"), QStringLiteral("3"),
                                              QStringLiteral("--cache-mb"), QStringLiteral("5")}
                               << 3 << qint64(5) * 1024 * 1024;
        QTest::newRow("cache off") << QStringList{QStringLiteral("--cache-mb"), QStringLiteral("0")} << 1 << qint64(0);
    }
    void parseTakesTheMovingBoundAndTheCache()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, moving);
        QFETCH(qint64, cacheBytes);
        QString error;
        // The 6 is the number of workers used when --workers is not given. The tests pass it in,
        // so the expected values do not depend on the machine they run on.
        const auto options = ServeCommand::parse(arguments, 6, error);
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(options->service.movingAtOnce, moving);
        QCOMPARE(options->service.cacheBytes, cacheBytes);
    }

    void parseRefusesABadMovingBoundOrCache_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // At least one moving render has to be allowed, or such requests would wait forever. For
        // the cache, 0 is a valid value that turns it off, and only a negative one is refused.
        QTest::newRow("no moving render") << QStringList{QStringLiteral("--moving"), QStringLiteral("0")};
        QTest::newRow("moving not a number") << QStringList{QStringLiteral("--moving"), QStringLiteral("two")};
        QTest::newRow("negative cache") << QStringList{QStringLiteral("--cache-mb"), QStringLiteral("-1")};
        QTest::newRow("cache without a value") << QStringList{QStringLiteral("--cache-mb")};
    }
    void parseRefusesABadMovingBoundOrCache()
    {
        QFETCH(QStringList, arguments);
        QString error;
        QVERIFY(!ServeCommand::parse(arguments, 6, error));
        QVERIFY(!error.isEmpty());
    }

    // Each input, and the template, changes the hash an answer is cached by;
    // the same inputs give the same hash.
    void cacheKeyTellsEveryInputApart_data()
    {
        // The numbers pick the case of the switch in the test. A row without a case would change
        // nothing, and the final check would then fail because both hashes are the same.
        QTest::addColumn<int>("change");
        QTest::newRow("first text") << 0;
        QTest::newRow("second text") << 1;
        QTest::newRow("a text given as its default words") << 2;
        QTest::newRow("picture bytes") << 3;
        QTest::newRow("format") << 4;
        QTest::newRow("size") << 5;
        QTest::newRow("ground") << 6;
        QTest::newRow("template key") << 7;
        QTest::newRow("template file") << 8;
        QTest::newRow("words moved between texts") << 9;
    }
    void cacheKeyTellsEveryInputApart()
    {
        QFETCH(int, change);
        const auto entry = TemplateStore::make(QStringLiteral("t"), slotted());
        // Set by hand, since this template is made in memory and not read from a file. The second
        // entry gets the same value, so that the hashes differ only through what the row changes.
        entry->digest = "file one";
        RenderService::Inputs inputs;
        // The first text is not given and falls back on its default; the second is. The hash has
        // to tell "not given" from every given text, the default words included.
        inputs.texts = {std::nullopt, QStringLiteral("乙")};
        inputs.pictures = {avatarPng()};
        RenderService::Inputs same = inputs;
        QCOMPARE(RenderService::cacheKey(*entry, same), RenderService::cacheKey(*entry, inputs));
        auto other = TemplateStore::make(QStringLiteral("t"), slotted());
        other->digest = entry->digest;
        RenderService::Inputs changed = inputs;
        switch (change) {
        case 0:
            changed.texts[0] = QStringLiteral("甲");
            break;
        case 1:
            changed.texts[1] = QStringLiteral("乙乙");
            break;
        case 2:
            // Drawn alike, but not the same request: kept apart all the same.
            changed.texts[0] = QStringLiteral("别催了");
            break;
        case 3: {
            QByteArray bytes = changed.pictures[0];
            // Flips the lowest bit of the last byte. The picture keeps its length and all its
            // other bytes, so a hash over the size or the beginning alone would not notice.
            bytes[bytes.size() - 1] = char(bytes.back() ^ 1);
            changed.pictures[0] = bytes;
            break;
        }
        case 4:
            changed.kind = RenderCommand::Kind::Jpeg;
            break;
        case 5:
            changed.size = std::pair{200, 200};
            break;
        case 6:
            changed.transparent = true;
            break;
        case 7:
            // The same composition and digest under another key. Case 8 is the reverse, the same
            // key with another digest, as when a template's file has been replaced.
            other = TemplateStore::make(QStringLiteral("u"), slotted());
            other->digest = entry->digest;
            break;
        case 8:
            other->digest = "file two";
            break;
        case 9:
            // Joined together both lists read 甲乙, so a hash over the bare words would be the same.
            // It must also take in where one text ends and the next begins. Both sides are
            // replaced here, which is why the comparison below uses `inputs` and not `same`.
            inputs.texts = {QStringLiteral("甲乙"), QStringLiteral("")};
            changed.texts = {QStringLiteral("甲"), QStringLiteral("乙")};
            break;
        }
        QVERIFY(RenderService::cacheKey(*other, changed) != RenderService::cacheKey(*entry, inputs));
        QCOMPARE(RenderService::cacheKey(*other, changed), RenderService::cacheKey(*other, changed));
    }

    // A repeat is answered from the cache with the same bytes, without a render;
    // a change of any input is a render of its own.
    void aRepeatIsAHitAndAChangeAMiss_data()
    {
        QTest::addColumn<QStringList>("change");  // name, value: the field changed
        QTest::newRow("first text") << QStringList{QStringLiteral("上"), QStringLiteral("换了上面")};
        QTest::newRow("second text") << QStringList{QStringLiteral("下"), QStringLiteral("换了下面")};
        QTest::newRow("picture") << QStringList{QStringLiteral("头像"), QStringLiteral("@other")};
        QTest::newRow("format") << QStringList{QStringLiteral("format"), QStringLiteral("png")};
        QTest::newRow("size") << QStringList{QStringLiteral("size"), QStringLiteral("200")};
    }
    void aRepeatIsAHitAndAChangeAMiss()
    {
        QFETCH(QStringList, change);
        const QByteArray url = m_server->url("/render/template");
        // The row's name becomes part of the words, so the first request of each row is new to the
        // shared server's cache. With the same words in every row, the second row would begin with
        // a hit and the counts would be off by one.
        const QByteArray row = QTest::currentDataTag();
        QImage otherImage(160, 160, QImage::Format_ARGB32_Premultiplied);
        otherImage.fill(Qt::cyan);
        QList<QPair<QByteArray, QByteArray>> base{
            {"上", "缓存 " + row}, {"下", "再来一次"}, {"头像", avatarPng()}, {"format", "jpg"}};
        // The shared server has been counting since initTestCase, so only the growth from here on
        // is checked.
        const qint64 hits = metric(*m_server, "pelmora_serve_cache_hits_total");
        const qint64 misses = metric(*m_server, "pelmora_serve_cache_misses_total");
        const qint64 renders = metric(*m_server, "pelmora_serve_render_seconds_count");
        const Reply first = call(url, {}, {}, base);
        QCOMPARE(first.status, 200L);
        const Reply again = call(url, {}, {}, base);
        QCOMPARE(again.status, 200L);
        QCOMPARE(again.body, first.body);
        QCOMPARE(again.contentType, first.contentType);
        // Two requests, one miss and one render: the second was answered without drawing.
        QCOMPARE(metric(*m_server, "pelmora_serve_cache_hits_total"), hits + 1);
        QCOMPARE(metric(*m_server, "pelmora_serve_cache_misses_total"), misses + 1);
        QCOMPARE(metric(*m_server, "pelmora_serve_render_seconds_count"), renders + 1);
        QList<QPair<QByteArray, QByteArray>> changed = base;
        const QByteArray value = change.at(1) == u"@other" ? TestPictures::png(otherImage) : change.at(1).toUtf8();
        bool replaced = false;
        for (auto &field : changed)
            if (field.first == change.at(0).toUtf8()) {
                field.second = value;
                replaced = true;
            }
        // The base has no size, so that row finds nothing to replace and its field is added. The
        // other rows replace a value, since giving a field twice would be a different request.
        if (!replaced)
            changed.append({change.at(0).toUtf8(), value});
        const Reply other = call(url, {}, {}, changed);
        QCOMPARE(other.status, 200L);
        QVERIFY(other.body != first.body);
        QCOMPARE(metric(*m_server, "pelmora_serve_cache_hits_total"), hits + 1);
        QCOMPARE(metric(*m_server, "pelmora_serve_cache_misses_total"), misses + 2);
        QCOMPARE(metric(*m_server, "pelmora_serve_render_seconds_count"), renders + 2);
        // Both answers have to be held at this point. The sum is a lower bound, as earlier answers
        // and the keys count too.
        QVERIFY(metric(*m_server, "pelmora_serve_cache_bytes") >= first.body.size() + other.body.size());
    }

    // Many different answers, each large: the cache never holds more than its
    // budget, keeps the latest and lets the oldest go.
    void theCacheKeepsWithinItsBudget()
    {
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--cache-mb"), QStringLiteral("1")});
        QVERIFY(server.started());
        const qint64 budget = 1024 * 1024;
        QCOMPARE(metric(server, "pelmora_serve_cache_budget_bytes"), budget);
        // Noise does not compress: every answer is a few hundred kilobytes.
        QImage noise(300, 300, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                // The arithmetic wraps at 32 bits, which is well defined for unsigned numbers, so
                // the noise is the same in each run. The shift drops the lowest eight bits, the
                // least random ones, and leaves 24 for red, green and blue.
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        const QByteArray picture = TestPictures::png(noise);
        const QByteArray url = server.url("/render/template");
        // The number goes into the words and makes each request different, while the picture stays
        // the same. Asking again with the same number gives the same request, which the checks
        // after the loop use.
        const auto form = [&picture](int i) {
            return QList<QPair<QByteArray, QByteArray>>{
                {"下", "第" + QByteArray::number(i) + "张"}, {"头像", picture}, {"format", "png"}, {"size", "500"}};
        };
        qint64 total = 0;
        const int count = 64;
        for (int i = 0; i < count; ++i) {
            const Reply reply = call(url, {}, {}, form(i));
            QCOMPARE(reply.status, 200L);
            total += reply.body.size();
            // Looked at after each answer and not only at the end, so that passing the budget for
            // a short while is noticed as well.
            const qint64 held = metric(server, "pelmora_serve_cache_bytes");
            QVERIFY2(held > 0 && held <= budget, QByteArray::number(held).constData());
        }
        // Makes sure the test proves something: only if the answers together are well over the
        // budget did the cache have to let some go.
        QVERIFY2(total > 2 * budget, QByteArray::number(total).constData());
        QVERIFY(metric(server, "pelmora_serve_cache_entries") < count);
        QCOMPARE(metric(server, "pelmora_serve_cache_misses_total"), count);
        // The latest is still there; the first was let go for room.
        QCOMPARE(call(url, {}, {}, form(count - 1)).status, 200L);
        QCOMPARE(metric(server, "pelmora_serve_cache_hits_total"), 1);
        // The very first request again: the hits stay at 1 and the renders reach 65, so it was
        // drawn anew. Had it still been held, both numbers would tell.
        QCOMPARE(call(url, {}, {}, form(0)).status, 200L);
        QCOMPARE(metric(server, "pelmora_serve_cache_hits_total"), 1);
        QCOMPARE(metric(server, "pelmora_serve_render_seconds_count"), count + 1);
        QVERIFY(metric(server, "pelmora_serve_cache_bytes") <= budget);
        QCOMPARE(server.stop(), 0);
    }

    // --cache-mb 0: every request is rendered, nothing is held or counted.
    void aCacheOfNoMegabytesIsOff()
    {
        Server server(
            m_templates,
            {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--cache-mb"), QStringLiteral("0")});
        QVERIFY(server.started());
        const QByteArray url = server.url("/render/still");
        const Reply first = call(url, R"({"texts":["不记"]})", "application/json");
        const Reply again = call(url, R"({"texts":["不记"]})", "application/json");
        QCOMPARE(first.status, 200L);
        // With no cache, both answers were drawn, so this compares two separate renders and shows
        // that the same request gives the same bytes.
        QCOMPARE(again.body, first.body);
        QCOMPARE(metric(server, "pelmora_serve_render_seconds_count"), 2);
        // The metrics have to be there with the value 0; metric() would give -1 if they were left
        // out when the cache is off.
        QCOMPARE(metric(server, "pelmora_serve_cache_hits_total"), 0);
        QCOMPARE(metric(server, "pelmora_serve_cache_misses_total"), 0);
        QCOMPARE(metric(server, "pelmora_serve_cache_bytes"), 0);
        QCOMPARE(metric(server, "pelmora_serve_cache_budget_bytes"), 0);
        QCOMPARE(server.stop(), 0);
    }

    // With one worker, a client sending its body a byte between other
    // requests and one that connects and sends nothing hold a connection
    // thread each, never the worker: the other renders are answered, and the
    // slow one is too once its body is whole.
    void aSlowClientHoldsNoWorker()
    {
        Server server(m_templates,
                      {QStringLiteral("--workers"), QStringLiteral("1"), QStringLiteral("--queue"), QStringLiteral("1"),
                       QStringLiteral("--cache-mb"), QStringLiteral("0")});
        QVERIFY(server.started());
        const QByteArray base = server.url("");
        // Connects and never sends a byte. It stays open until the end of the test, so each
        // request in between is answered beside it.
        const int idle = connectTo(base);
        QVERIFY(idle >= 0);
        const int slow = connectTo(base);
        QVERIFY(slow >= 0);
        const QByteArray body = R"({"texts":["慢慢来"],"format":"png"})";
        // The head goes out at once and promises the full length in bytes, so the server has to
        // wait for the body. "Connection: close" makes it end the connection after the answer,
        // which readToEnd() needs.
        QVERIFY(sendAll(slow,
                        "POST /render/still HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Content-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"));
        const QByteArray url = server.url("/render/still");
        for (qsizetype i = 0; i < body.size(); ++i) {
            QVERIFY(sendAll(slow, body.mid(i, 1)));
            // Another render is asked for after bytes 0, 8, 16 and so on, each time with the slow
            // body incomplete. The last byte is left out: from then on the slow request is whole,
            // its own render may take the worker, and the queue length would be open.
            if (i % 8 != 0 || i + 1 == body.size())
                continue;
            const Reply other = call(url, R"({"texts":["第)" + QByteArray::number(i) + R"(张"]})", "application/json");
            QCOMPARE(other.status, 200L);
            QVERIFY(!decoded(other.body).isNull());
            // The unfinished request is not in the queue either. With a queue of one place it
            // would otherwise get in the way of the others.
            QCOMPARE(metric(server, "pelmora_serve_queue_length"), 0);
        }
        const QByteArray reply = readToEnd(slow);
        ::close(slow);
        QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.left(200).constData());
        QVERIFY(reply.contains("Content-Type: image/png"));
        // The same body sent the ordinary way. The raw reply starts with the status line and
        // headers, so only its end can be compared with the picture; the cache is off, so this one
        // is drawn again.
        const Reply same = call(url, body, "application/json");
        QCOMPARE(same.status, 200L);
        QVERIFY(reply.endsWith(same.body));
        QCOMPARE(call(server.url("/health")).status, 200L);
        ::close(idle);
        QCOMPARE(server.stop(), 0);
    }

    void logLineFields_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("render") << QByteArray("POST") << QByteArray("/render/still") << QByteArray("still") << 200
                                << QByteArray("2027-01-02T22:40:00.123Z still POST /render/still 200 12ms 4096B\n");
        // An empty key is written as a dash, so the line keeps its number of fields and can still
        // be split at spaces. A missing method is treated the same way in the last row.
        QTest::newRow("no template") << QByteArray("GET") << QByteArray("/health") << QByteArray() << 200
                                     << QByteArray("2027-01-02T22:40:00.123Z - GET /health 200 12ms 4096B\n");
        QTest::newRow("chinese key") << QByteArray("POST") << QByteArray("/render/摸摸") << QByteArray("摸摸") << 404
                                     << QByteArray("2027-01-02T22:40:00.123Z 摸摸 POST /render/摸摸 404 12ms 4096B\n");
        // A decoded %0A or space would start a forged line or shift the fields.
        QTest::newRow("newline in the key")
            << QByteArray("POST") << QByteArray("/render/a\n2027 GET /x") << QByteArray("a\n2027 GET /x") << 404
            << QByteArray("2027-01-02T22:40:00.123Z a%0A2027%20GET%20/x POST /render/a%0A2027%20GET%20/x 404 12ms "
                          "4096B\n");
        // The percent sign is escaped itself, so an escape in the log can't be confused with one
        // the client sent as text. A byte that is not valid UTF-8 becomes %FF, while the valid
        // Chinese key in the row above stays readable.
        QTest::newRow("percent and bad utf-8")
            << QByteArray("GET") << QByteArray("/templates/%\xff/preview") << QByteArray("%\xff") << 404
            << QByteArray("2027-01-02T22:40:00.123Z %25%FF GET /templates/%25%FF/preview 404 12ms 4096B\n");
        QTest::newRow("no method") << QByteArray() << QByteArray("/") << QByteArray() << 400
                                   << QByteArray("2027-01-02T22:40:00.123Z - - / 400 12ms 4096B\n");
    }
    void logLineFields()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        QFETCH(QByteArray, line);
        // Given in another zone: the line is in UTC.
        const QDateTime when(QDate(2027, 1, 3), QTime(6, 40, 0, 123), QTimeZone(8 * 3600));
        // 06:40 at eight hours ahead of UTC is 22:40 on the day before, so both the date and the
        // hour must change. The last two arguments are the 12 milliseconds and 4096 bytes that
        // each expected line ends with.
        QCOMPARE(
            RenderService::logLine(when, method.toStdString(), path.toStdString(), key.toStdString(), status, 12, 4096),
            line);
    }

    // Every answer leaves one line on standard error: its time, the template,
    // the status, the milliseconds and the bytes it sent.
    void logsOneLineARequest()
    {
        // The groups are 1 time, 2 template, 3 method, 4 path, 5 status, 6 milliseconds and 7
        // bytes. capturedTexts() puts the whole line at 0, so the positions used in `fields` below
        // are these same numbers. A line that is only half written does not match, because the
        // pattern runs to the final B.
        static const QRegularExpression pattern(QStringLiteral(
            "^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z) (\\S+) (\\S+) (\\S+) (\\d{3}) (\\d+)ms (\\d+)B$"));
        struct Seen
        {
            QDateTime when;
            QStringList fields;
        };
        // Reads the log afresh each time it is called. The waiting checks below depend on that,
        // since they repeat the call until the new line has arrived.
        const auto linesWith = [&](const QString &path) {
            QList<Seen> seen;
            for (const QByteArray &raw : m_server->log().split('\n')) {
                const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(raw));
                if (match.hasMatch() && match.captured(4) == path)
                    seen.append(
                        Seen{QDateTime::fromString(match.captured(1), Qt::ISODateWithMs), match.capturedTexts()});
            }
            return seen;
        };
        const QString renderPath = QStringLiteral("/render/摸摸");
        // The path as the log should show it: 没 is readable, while the line break and the space
        // stay escaped. The request below sends the same path with 没 escaped too.
        const QString forgedPath = QStringLiteral("/render/没%0Aforged%20200");
        const QString healthPath = QStringLiteral("/health");
        // Earlier tests have left lines of their own.
        const qsizetype renders = linesWith(renderPath).size();
        const qsizetype forged = linesWith(forgedPath).size();
        const qsizetype healths = linesWith(healthPath).size();

        // A second is taken off here and added after the requests, so the times in the log need
        // only lie roughly within the test and a small difference does not fail it.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1000);
        const Reply made = render("摸摸", R"({"format":"jpg","texts":["记一笔"]})");
        QCOMPARE(made.status, 200L);
        const Reply missing = call(m_server->url("/render/%E6%B2%A1%0Aforged%20200"), "{}", "application/json");
        QCOMPARE(missing.status, 404L);
        const Reply health = call(m_server->url("/health"));
        QCOMPARE(health.status, 200L);
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1000);

        // Each connection's thread writes its line once its answer has gone out,
        // so the lines may come after the answers, in any order.
        QTRY_COMPARE_WITH_TIMEOUT(linesWith(renderPath).size(), renders + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(linesWith(forgedPath).size(), forged + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(linesWith(healthPath).size(), healths + 1, 30000);
        const Seen rendered = linesWith(renderPath).last();
        QCOMPARE(rendered.fields.at(3), QStringLiteral("POST"));
        QCOMPARE(rendered.fields.at(2), QStringLiteral("摸摸"));
        QCOMPARE(rendered.fields.at(5), QStringLiteral("200"));
        // The bytes logged are those of the body; the headers are not counted.
        QCOMPARE(rendered.fields.at(7).toLongLong(), made.body.size());
        QVERIFY(rendered.when >= before && rendered.when <= after);
        const Seen refused = linesWith(forgedPath).last();
        QCOMPARE(refused.fields.at(2), QStringLiteral("没%0Aforged%20200"));
        QCOMPARE(refused.fields.at(5), QStringLiteral("404"));
        QCOMPARE(refused.fields.at(7).toLongLong(), missing.body.size());
        // A line beginning with "forged" would mean that the escaped line break of the path had
        // been written to the log as a real one.
        QVERIFY(!m_server->log().contains("\nforged"));
        const Seen healthy = linesWith(healthPath).last();
        QCOMPARE(healthy.fields.at(2), QStringLiteral("-"));
        QCOMPARE(healthy.fields.at(7).toLongLong(), health.body.size());
    }

    void usageFaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // The expected exit codes tell the kinds of fault apart: 2 for a bad command line, 3 for a
        // templates folder that is not there, 4 for an address the server can't listen on.
        QTest::newRow("no workers") << QStringList{QStringLiteral("--workers"), QStringLiteral("0")} << 2;
        QTest::newRow("workers not a number") << QStringList{QStringLiteral("--workers"), QStringLiteral("many")} << 2;
        QTest::newRow("listen without a port")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1")} << 2;
        QTest::newRow("port out of range")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")} << 2;
        QTest::newRow("option without value") << QStringList{QStringLiteral("--queue")} << 2;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("red")} << 2;
        QTest::newRow("no templates folder")
            << QStringList{QStringLiteral("--templates"), QStringLiteral("/nonexistent/templates")} << 3;
        // An address set aside for documentation, which no machine should have as its own, so
        // listening on it fails. The option itself is well formed, hence a 4 and not a 2.
        QTest::newRow("an address not ours")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("192.0.2.1:0")} << 4;
    }
    void usageFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QStringList all{QStringLiteral("serve")};
        // The other rows get the real templates folder, so that the fault they are about is the
        // one reported. The row expecting 3 brings its own --templates.
        if (code != 3)
            all += QStringList{QStringLiteral("--templates"), m_templates};
        QProcess process;
        process.start(QStringLiteral(PELMORA_EXE), all + arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), code);
        QVERIFY(!process.readAllStandardError().isEmpty());
        // Messages about faults belong on standard error. Whoever waits for the address on
        // standard output, as Server does here, must not find anything else there.
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    void helpShowsTheUsage()
    {
        QProcess process;
        // Asking for help is not a fault: the text goes to standard output and the exit code is 0.
        // No templates folder is given, so help has to work without one.
        process.start(QStringLiteral(PELMORA_EXE), {QStringLiteral("serve"), QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString usage = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY(usage.startsWith(QStringLiteral("用法：pelmora serve")));
        QVERIFY(usage.contains(QStringLiteral("POST /render/")));
        // The program's own --help points to it.
        process.start(QStringLiteral(PELMORA_EXE), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("pelmora serve --help")));
    }

    void parseTakesTheDefaults()
    {
        QString error;
        const auto options = ServeCommand::parse({}, 6, error);
        QVERIFY(options);
        QCOMPARE(options->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(options->port, 8730);
        QCOMPARE(options->service.workers, 6);
        // Four places in the queue for each worker: 6 give 24. Below, --workers 3 gives 12, so the
        // length follows the workers asked for and not the default passed in.
        QCOMPARE(options->service.queueLength, 24);
        // An IPv6 address has colons of its own, so it is written in brackets and the port follows
        // them. The host is expected without the brackets.
        const auto given = ServeCommand::parse({QStringLiteral("--listen"), QStringLiteral("[::1]:9000"),
                                                QStringLiteral("--workers"), QStringLiteral("3")},
                                               6, error);
        QVERIFY(given);
        QCOMPARE(given->host, QStringLiteral("::1"));
        QCOMPARE(given->port, 9000);
        QCOMPARE(given->service.workers, 3);
        QCOMPARE(given->service.queueLength, 12);
    }
    // Several folders are read one after another; a key met again is the
    // first folder's, and the later file is named as left out.
    void aKeyInTwoFoldersIsTheFirstFolders()
    {
        QTemporaryDir dir;
        const QString mine = dir.filePath(QStringLiteral("My template"));
        const QString shipped = dir.filePath(QStringLiteral("template"));
        QVERIFY(QDir().mkpath(mine));
        QVERIFY(QDir().mkpath(shipped));
        // The two files with the same name hold different compositions. Only that makes it
        // possible to see below, by name and picture slot, which of them was taken.
        QVERIFY(CompositionFile::write(mine + QStringLiteral("/same.pelmora"), slotted(), false));
        QVERIFY(CompositionFile::write(shipped + QStringLiteral("/same.pelmora"), still(), false));
        QVERIFY(CompositionFile::write(shipped + QStringLiteral("/other.pelmora"), still(), false));
        QStringList refused;
        // The last folder does not exist. It adds no template and no entry to `refused`, whose
        // only one is the file with the repeated key.
        const TemplateStore store = TemplateStore::load(QStringList{mine, shipped, dir.filePath(QStringLiteral("gone"))},
                                                        &refused);
        QCOMPARE(store.all().size(), 2);
        // The order is that of the folders: "same" comes from the first and stands before "other",
        // although the alphabet would have it the other way round.
        QCOMPARE(store.all().at(0)->key, QStringLiteral("same"));
        QCOMPARE(store.all().at(1)->key, QStringLiteral("other"));
        QCOMPARE(store.find(QStringLiteral("same"))->name, QStringLiteral("摸摸头"));
        QCOMPARE(store.find(QStringLiteral("same"))->pictures.size(), 1);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().contains(shipped + QStringLiteral("/same.pelmora")), qPrintable(refused.first()));
    }
    // Without --templates the service reads the templates saved with 保存为模板
    // (cache/My template) and the shipped ones (cache/template) beside the program.
    void byDefaultTheProgramsOwnTemplatesAreServed()
    {
        QTemporaryDir bundle;
        const QString exe = bundle.filePath(QStringLiteral("pelmora"));
        // The program looks for its folders beside its own file, so a copy is put into an empty
        // folder that the test can fill. The original's surroundings then play no part.
        QVERIFY(QFile::copy(QStringLiteral(PELMORA_EXE), exe));
        QVERIFY(QDir().mkpath(bundle.filePath(QStringLiteral("cache/My template"))));
        QVERIFY(QDir().mkpath(bundle.filePath(QStringLiteral("cache/template"))));
        QVERIFY(CompositionFile::write(bundle.filePath(QStringLiteral("cache/My template/mine.pelmora")), slotted(), false));
        QVERIFY(CompositionFile::write(bundle.filePath(QStringLiteral("cache/template/shipped.pelmora")), still(), false));
        // The empty first argument makes Server leave out --templates, and the last one starts the
        // copy in place of the usual program.
        Server server(QString(), {QStringLiteral("--workers"), QStringLiteral("1")}, QString(), exe);
        QVERIFY2(server.started(), server.log().constData());
        const QJsonArray list = call(server.url("/templates")).json().value(QStringLiteral("templates")).toArray();
        QStringList keys;
        for (const QJsonValue &entry : list)
            keys.append(entry[QStringLiteral("key")].toString());
        QCOMPARE(keys, (QStringList{QStringLiteral("mine"), QStringLiteral("shipped")}));
        QCOMPARE(server.stop(), 0);
    }
    // An installed program (no cache or config folder beside it) serves the
    // data folder's saved templates and the first sample folder's shipped ones.
    void anInstalledProgramServesItsDataFolderAndTheShippedTemplates()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString data = root.filePath(QStringLiteral("home/.local/share/pelmora"));
        const QString none = root.filePath(QStringLiteral("usr/local/share/pelmora"));
        const QString share = root.filePath(QStringLiteral("usr/share/pelmora"));
        QVERIFY(QDir().mkpath(bin));
        // This folder exists and has a cache folder, but no template folder in it. It comes first
        // in the list below, so the result shows that it is passed over for the next one that has
        // templates.
        QVERIFY(QDir().mkpath(none + QStringLiteral("/cache/body")));
        QVERIFY(QDir().mkpath(share + QStringLiteral("/cache/template")));
        // The saved templates' folder is listed although nothing has created it. All places are
        // handed in as arguments, so the test sees only its own temporary folder and no installed
        // program.
        QCOMPARE(ServeCommand::defaultTemplateFolders(bin, data, {none, share}),
                 (QStringList{data + QStringLiteral("/cache/My template"), share + QStringLiteral("/cache/template")}));
        // Beside a bundle's program: its own folders, whatever else there is.
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/config")));
        QCOMPARE(ServeCommand::defaultTemplateFolders(bin, data, {none, share}),
                 (QStringList{bin + QStringLiteral("/cache/My template"), bin + QStringLiteral("/cache/template")}));
    }
};

// Creates a GUI application object before the tests run, which the fonts and pictures used in this
// test program need.
QTEST_MAIN(TestServeCommand)
#include "test_serve_command.moc"
