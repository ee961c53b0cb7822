// Preloaded into a desktop program (LD_PRELOAD) to stop it when it destroys a message box
// of its own after its application object: the box's window would then be torn down with
// the platform gone, which one Qt release survives and another crashes on. The program
// aborts with a line on its standard error instead, so a test sees the fault whatever the
// Qt release it runs with.

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

// QMessageBox::~QMessageBox(), as a program calls it for a box on its stack.
extern "C" void _ZN11QMessageBoxD1Ev(void *box)
{
    if (!QCoreApplication::instance()) {
        std::fputs("A message box was destroyed after the application object\n", stderr);
        std::abort();
    }
    using Destructor = void (*)(void *);
    static const auto destroy = reinterpret_cast<Destructor>(::dlvsym(RTLD_NEXT, "_ZN11QMessageBoxD1Ev", "Qt_6"));
    destroy(box);
}
