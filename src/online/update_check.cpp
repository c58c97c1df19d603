#include "online/update_check.h"

#include "core/app_state.h"
#include "online/release_notes_fetch.h"
#include "runtime/connectivity.h"
#include "runtime/version.h"
#include "runtime/web_download.h"

#include <QTimer>

#include <utility>

const QString UpdateCheck::kVersionTag = QStringLiteral("Quilbo" PELMORA_VERSION);
const QString UpdateCheck::kNoUpdateMessage = QStringLiteral("亲~~目前木有更新哦！！<(*￣▽￣*)/");
const QString UpdateCheck::kNotesUnavailableMessage = QStringLiteral("网络出了点小差~没读取到更新内容<(*￣▽￣*)/");
const QString UpdateCheck::kServerUnreachableMessage = QStringLiteral("网络出了点小差~没连上更新服务器<(*￣▽￣*)/");
const QString UpdateCheck::kConfirmButton = QStringLiteral("确认");

UpdateCheck::UpdateCheck(AppState &state, SettingsFile settings, Hooks hooks)
    : m_state(state)
    , m_settings(std::move(settings))
    , m_hooks(std::move(hooks))
{
}

void UpdateCheck::timerTick(QTimer *clock)
{
    if (clock != nullptr)
        clock->stop();
    if (Connectivity::isSystemConnected() && m_settings.automaticCheckOn())
        checkForUpdate();
}

QString UpdateCheck::fetchAnnouncement() const
{
    int status = 0;
    const QByteArray page = WebDownload::downloadBytes(m_settings.webAddress(SettingsFile::Web::Update), &status);
    if (status < 200 || status > 299)
        return {};
    const qsizetype end = page.indexOf('\0');
    return QString::fromUtf8(end < 0 ? page : page.left(end));
}

bool UpdateCheck::announcesThisRelease(const QString &pageText)
{
    return pageText.contains(kVersionTag, Qt::CaseSensitive);
}

void UpdateCheck::checkForUpdate()
{
    // Fetched before anything else is looked at, so on every call.
    const QString page = fetchAnnouncement();
    const bool pageRead = !page.isEmpty();
    const auto setLogText = [this](const QString &text) {
        if (m_hooks.setNoticeLogText)
            m_hooks.setNoticeLogText(text);
    };

    if (m_state.updateMode == Automatic) {
        if (!m_settings.automaticCheckOn() || !pageRead || announcesThisRelease(page))
            return;
        if (m_hooks.loadNoticeWindow)
            m_hooks.loadNoticeWindow();
        ReleaseNotesFetch::fetchReleaseNotes(m_settings, setLogText);
        if (m_hooks.makeNoticeWindowTopmost)
            m_hooks.makeNoticeWindowTopmost();
        return;
    }
    if (m_state.updateMode != Manual)
        return;

    if (m_hooks.noticeWindowExists && m_hooks.noticeWindowExists()) {
        if (m_hooks.showNoticeWindow)
            m_hooks.showNoticeWindow();
    } else if (!pageRead) {
        if (m_hooks.showToast)
            m_hooks.showToast(kToastTimeoutMs, kConfirmButton, QString(), kServerUnreachableMessage);
    } else if (!announcesThisRelease(page)) {
        if (m_hooks.loadNoticeWindow)
            m_hooks.loadNoticeWindow();
        if (ReleaseNotesFetch::fetchReleaseNotes(m_settings, setLogText)) {
            if (m_hooks.showNoticeWindow)
                m_hooks.showNoticeWindow();
            if (m_hooks.makeNoticeWindowTopmost)
                m_hooks.makeNoticeWindowTopmost();
        } else {
            setLogText(kNotesUnavailableMessage);
        }
    } else {
        if (m_hooks.showToast)
            m_hooks.showToast(kToastTimeoutMs, kConfirmButton, QString(), kNoUpdateMessage);
    }
    m_state.updateMode = Automatic;
}
