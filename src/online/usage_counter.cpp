// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/usage_counter.h"

#include "core/settings_file.h"
#include "online/text_helpers.h"
#include "runtime/code_pages.h"
#include "runtime/web_download.h"

// Downloads a web hit counter's page and turns it into two captions. readCaptions empties the
// bytes of a failed download, and figuresFromPage decodes them and cuts out each figure, so that
// "今天访问：12&#10" gives 12 before caption adds the unit.
UsageCounter::Figures UsageCounter::figuresFromPage(const QByteArray &page)
{
    const qsizetype end = page.indexOf('\0');
    const QString text = CodePages::fromGbk(end < 0 ? page : page.left(end));
    Figures figures;
    figures.total = TextHelpers::textBetween(text, QStringLiteral("累计访问："), QStringLiteral("&#10"));
    figures.today = TextHelpers::textBetween(text, QStringLiteral("今天访问："), QStringLiteral("&#10"));
    return figures;
}

QString UsageCounter::caption(const QString &figure)
{
    return figure + QStringLiteral("次");
}

UsageCounter::Figures UsageCounter::readCaptions(const SettingsFile &settings)
{
    int status = 0;
    QByteArray page = WebDownload::downloadBytes(settings.webAddress(SettingsFile::Web::Counter), &status);
    // An error page is no counter page.
    if (status < 200 || status > 299)
        page.clear();
    // An emptied page needs no branch of its own: no marker is found and both figures stay empty.
    const Figures figures = figuresFromPage(page);
    return {caption(figures.total), caption(figures.today)};
}
