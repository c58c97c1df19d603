#pragma once

// Dispatching of the UI thread's pending events from inside a long operation,
// so that windows keep repainting and taking input. Both return at once when
// nothing is pending; neither waits. A quit request stays with the main loop.
class EventPump
{
public:
    // Dispatches pending events until the queue is empty.
    static void processPendingEvents();
    // The same service under the name the material scanning uses.
    static void pumpMessages();
};
