// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/update_check.h"

#include "online/release_notes_fetch.h"
#include "runtime/connectivity.h"
#include "runtime/version.h"
#include "runtime/web_download.h"

#include <QTimer>

#include <cstdio>
#include <utility>

// Decides whether a newer release has been announced and drives the notice window and the toast
// accordingly. timerTick stops its timer, applies the setting and the network test, and then calls
// checkForUpdate, which also serves the manual check. There the announcement page is fetched
// first, and the absence of kVersionTag from a page that was read is what counts as news. All
// window work goes through m_notice.
const QString UpdateCheck::kVersionTag = QStringLiteral("Quilbo" PELMORA_VERSION);
const QString UpdateCheck::kNoUpdateMessage = QStringLiteral("亲~~目前木有更新哦！！<(*￣▽￣*)/");
const QString UpdateCheck::kNotesUnavailableMessage = QStringLiteral("网络出了点小差~没读取到更新内容<(*￣▽￣*)/");
const QString UpdateCheck::kServerUnreachableMessage = QStringLiteral("网络出了点小差~没连上更新服务器<(*￣▽￣*)/");
const QString UpdateCheck::kConfirmButton = QStringLiteral("确认");

// m_notice is never null after this, which is why checkForUpdate dereferences it unchecked.
UpdateCheck::UpdateCheck(SettingsFile settings, std::unique_ptr<Notice> notice)
    : m_settings(std::move(settings))
    , m_notice(notice ? std::move(notice) : std::make_unique<Notice>())
{
}

void UpdateCheck::timerTick(QTimer *clock)
{
    if (clock != nullptr)
        clock->stop();
    if (!m_settings.automaticCheckOn())
        return;
    if (!Connectivity::isSystemConnected()) {
        // Said in the log, so that whoever wonders why nothing was checked can tell.
        std::fputs(kOfflineSkipLine, stderr);
        return;
    }
    checkForUpdate(Automatic);
}

QString UpdateCheck::fetchAnnouncement() const
{
    int status = 0;
    const QByteArray page = WebDownload::downloadBytes(m_settings.webAddress(SettingsFile::Web::Update), &status);
    // status starts at 0, so a download that leaves it untouched counts as failed too.
    if (status < 200 || status > 299)
        return {};
    const qsizetype end = page.indexOf('\0');
    return QString::fromUtf8(end < 0 ? page : page.left(end));
}

bool UpdateCheck::announcesThisRelease(const QString &pageText)
{
    return pageText.contains(kVersionTag, Qt::CaseSensitive);
}

void UpdateCheck::checkForUpdate(Mode mode)
{
    // Fetched before anything else is looked at, so on every call.
    const QString page = fetchAnnouncement();
    // An empty text also lacks the tag, so without this flag a failed download would pass for a
    // newer release.
    const bool pageRead = !page.isEmpty();
    Notice &notice = *m_notice;
    const auto setLogText = [&notice](const QString &text) { notice.setLogText(text); };

    if (mode == Automatic) {
        if (!m_settings.automaticCheckOn() || !pageRead || announcesThisRelease(page))
            return;
        // The window is loaded before the notes are fetched, because setLogText writes into its
        // log box.
        notice.loadWindow();
        ReleaseNotesFetch::fetchReleaseNotes(m_settings, setLogText);
        notice.makeWindowTopmost();
        return;
    }
    if (mode != Manual)
        return;

    // Tested before the page, so an open window is shown again whatever the page said.
    if (notice.windowExists()) {
        notice.showWindow();
    } else if (!pageRead) {
        notice.showToast(kToastTimeoutMs, kConfirmButton, QString(), kServerUnreachableMessage);
    } else if (!announcesThisRelease(page)) {
        notice.loadWindow();
        if (ReleaseNotesFetch::fetchReleaseNotes(m_settings, setLogText)) {
            notice.showWindow();
            notice.makeWindowTopmost();
        } else {
            setLogText(kNotesUnavailableMessage);
        }
    } else {
        notice.showToast(kToastTimeoutMs, kConfirmButton, QString(), kNoUpdateMessage);
    }
}
