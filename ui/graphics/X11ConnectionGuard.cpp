#include "ui/graphics/X11ConnectionGuard.h"

#include <X11/Xlib.h>

#include <mutex>
#include <vector>

namespace dyx
{

namespace
{

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

// The guarded displays and the handlers that were installed before ours.
struct Registry
{
    std::mutex mutex;
    std::vector<std::pair<Display*, X11ConnectionGuard*>> guards;
    ErrorHandler previousError = nullptr;
    IOErrorHandler previousIOError = nullptr;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

X11ConnectionGuard* GuardOf(Registry& registry, Display* display)
{
    for (const auto& [guarded, guard] : registry.guards)
        if (guarded == display)
            return guard;
    return nullptr;
}

int OnXError(Display* display, XErrorEvent* event)
{
    Registry& registry = TheRegistry();
    ErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (X11ConnectionGuard* guard = GuardOf(registry, display))
        {
            guard->OnError(event->error_code);
            return 0;
        }
        previous = registry.previousError;
    }
    return previous ? previous(display, event) : 0;
}

int OnXIOError(Display* display)
{
    Registry& registry = TheRegistry();
    IOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (X11ConnectionGuard* guard = GuardOf(registry, display))
        {
            guard->OnConnectionLost();
            return 0; // Xlib goes on to the display's exit handler, which is ours and returns
        }
        previous = registry.previousIOError;
    }
    return previous ? previous(display) : 0;
}

void KeepRunning(Display*, void* guard)
{
    static_cast<X11ConnectionGuard*>(guard)->OnConnectionLost();
}

} // namespace

X11ConnectionGuard::X11ConnectionGuard(Display* display)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.guards.empty())
    {
        registry.previousError = XSetErrorHandler(OnXError);
        registry.previousIOError = XSetIOErrorHandler(OnXIOError);
    }
    registry.guards.emplace_back(display, this);
    XSetIOErrorExitHandler(display, KeepRunning, this);
}

X11ConnectionGuard::~X11ConnectionGuard()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::erase_if(registry.guards, [this](const auto& entry) { return entry.second == this; });
    if (!registry.guards.empty())
        return;
    // Put the previous handlers back only where ours are still the ones installed: a handler
    // someone set after us stays (and our code must stay loaded for theirs to chain to it anyway).
    const ErrorHandler error = XSetErrorHandler(registry.previousError);
    if (error != OnXError)
        XSetErrorHandler(error);
    const IOErrorHandler ioError = XSetIOErrorHandler(registry.previousIOError);
    if (ioError != OnXIOError)
        XSetIOErrorHandler(ioError);
}

void X11ConnectionGuard::OnError(unsigned char errorCode)
{
    if (errorCode == BadWindow || errorCode == BadDrawable)
        mWindowLost.store(true);
}

} // namespace dyx
