// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin_button.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Notes every message a toast shows while it watches, with the captions of its
// visible buttons ("message|first|second", an empty caption for a hidden
// button). A toast may be replaced by the next message before a test looks, so
// it also looks from a timer.
class ToastWatcher : public QObject
{
public:
    ToastWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    QStringList seen()
    {
        look();
        return m_seen;
    }

    static QList<ToastWindow *> openToasts()
    {
        QList<ToastWindow *> toasts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *toast = qobject_cast<ToastWindow *>(widget); toast != nullptr && toast->isVisible())
                toasts.append(toast);
        }
        return toasts;
    }

private:
    void look()
    {
        for (ToastWindow *toast : openToasts()) {
            const auto caption = [toast](const char *name) {
                auto *button = toast->findChild<SkinButton *>(QString::fromUtf8(name));
                return button != nullptr && !button->isHidden() ? button->text() : QString();
            };
            const QString shown =
                toast->message() + QLatin1Char('|') + caption("按钮EX3") + QLatin1Char('|') + caption("按钮EX4");
            if (!m_lastShown.contains(toast)) {
                QObject *window = toast;
                QObject::connect(toast, &QObject::destroyed, this, [this, window] { m_lastShown.remove(window); });
            } else if (m_lastShown.value(toast) == shown) {
                continue;
            }
            m_lastShown.insert(toast, shown);
            m_seen << shown;
        }
    }

    QTimer m_timer;
    // What each open toast showed when last looked at.
    QHash<QObject *, QString> m_lastShown;
    QStringList m_seen;
};
