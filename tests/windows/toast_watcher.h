#pragma once

#include "kit/skin_button.h"
#include "windows/toast_window.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Notes every toast that shows up while it watches, with its message and the
// captions of its visible buttons ("message|first|second", an empty caption
// for a hidden button). Toasts block their caller, so it looks from a timer.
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
            if (m_known.contains(toast))
                continue;
            m_known.append(toast);
            const auto caption = [toast](const char *name) {
                auto *button = toast->findChild<SkinButton *>(QString::fromUtf8(name));
                return button != nullptr && !button->isHidden() ? button->text() : QString();
            };
            m_seen << toast->message() + QLatin1Char('|') + caption("按钮EX3") + QLatin1Char('|') + caption("按钮EX4");
        }
    }

    QTimer m_timer;
    QList<QPointer<ToastWindow>> m_known;
    QStringList m_seen;
};
