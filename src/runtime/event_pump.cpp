#include "runtime/event_pump.h"

#include <QCoreApplication>

void EventPump::processPendingEvents()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EventPump::pumpMessages()
{
    processPendingEvents();
}
