// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/render_command.h"
#include "app/render_pool.h"
#include "app/result_cache.h"
#include "app/serve_metrics.h"
#include "app/template_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace httplib {
class Server;
}

// The HTTP side of `pelmora serve`: the routes, the reading of a render's
// inputs, the errors as JSON, the counting. Rendering goes through a
// RenderPool, so the number of renders at once and waiting is fixed whatever
// the number of connections.
//
//   GET  /templates                 the templates, their slots and defaults
//   GET  /templates/{key}/preview   the template with its defaults, as PNG
//   POST /render/{key}              multipart/form-data, urlencoded or JSON:
//                                   texts (in order) or by slot name (caption1/caption2
//                                   for a template without slots), pictures
//                                   (multipart: images in order, or by slot name),
//                                   format (png, jpg, gif, webp), size (WxH or N),
//                                   transparent (gif, webp)
//   GET  /health, GET /metrics
class RenderService
{
public:
    // Renders a worker thread makes before a new thread takes its place.
    static constexpr int kRenewAfter = 100;

    struct Options
    {
        int workers = 1;
        int queueLength = 1;
        qint64 maxBodyBytes = 8 * 1024 * 1024;
        int timeLimitMs = 20000;
        // Threads that read requests and write answers (each holds one connection at a time).
        int connections = 64;
        // How long one read of a request may wait for bytes before the
        // connection is closed: a slow or idle client holds a connection
        // thread that long at a time, never a worker.
        int readTimeoutSeconds = 5;
        QString holdFifo;  // see RenderPool
        int renewAfter = kRenewAfter;
        // Renders of a moving template to an animation at once (0: no bound);
        // the others wait in the queue while still renders go on.
        int movingAtOnce = 0;
        // The budget of the cache of answers (0: no cache).
        qint64 cacheBytes = 64 * 1024 * 1024;
        QString holdMovingFifo;  // see RenderPool (its heavy jobs)
    };

    // An answer that is not a picture: an HTTP status and the JSON error body's fields.
    struct Failure
    {
        int status = 400;
        QByteArray code;
        QString messageZh;
        QString messageEn;
        QByteArray json() const;
    };

    struct Inputs
    {
        QList<std::optional<QString>> texts;  // one for each of the template's text slots
        QList<QByteArray> pictures;           // one for each of its picture slots
        RenderCommand::Kind kind = RenderCommand::Kind::Png;
        std::optional<std::pair<int, int>> size;
        bool transparent = false;
    };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // The inputs a request's fields (in their order) ask for of `entry`.
    static std::variant<Inputs, Failure> inputsOf(const TemplateStore::Template &entry, const Fields &fields);
    // A JSON body's members as fields: "texts" a list (in order) or an object
    // (by slot name), the others strings, numbers or booleans.
    static std::variant<Fields, Failure> fieldsOfJson(const QByteArray &body);

    struct Picture
    {
        QByteArray bytes;
        const char *contentType = "";
    };
    // The hash an answer is cached by: of the template (its key and its
    // file) and of every input (each text, given or not, each picture's
    // bytes, the format, the size, the ground).
    static QByteArray cacheKey(const TemplateStore::Template &entry, const Inputs &inputs);

    // The template filled with the inputs, encoded: a pure function of both.
    static std::variant<Picture, Failure> render(const TemplateStore::Template &entry, const Inputs &inputs);

    // The line a request leaves on standard error: when it was answered (UTC),
    // the template's key ("-" for none), the method, the path, the status, the
    // milliseconds from the request read to the answer, the answer's bytes.
    //   2027-01-02T22:40:00.123Z 摸摸 POST /render/摸摸 200 12ms 48211B
    static QByteArray logLine(const QDateTime &when, const std::string &method, const std::string &path,
                              const std::string &key, int status, qint64 ms, qint64 bytes);

    RenderService(TemplateStore templates, const Options &options);
    ~RenderService();

    // Binds to host:port (0 for any free port); the port bound, or -1.
    int bind(const QString &host, int port);
    // Answers requests until stop(); then lets what was accepted finish.
    void run();
    // Safe from any thread.
    void stop();

private:
    std::variant<Picture, Failure> renderInPool(const TemplateStore::Template &entry, const Inputs &inputs);
    void routes();

    TemplateStore m_templates;
    Options m_options;
    ServeMetrics m_metrics;
    RenderPool m_pool;
    ResultCache m_cache;
    std::unique_ptr<httplib::Server> m_server;
};
