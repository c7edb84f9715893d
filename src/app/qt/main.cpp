// vardeck-delete: the window. Every argument is a unit code to tick in advance.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <QApplication>

#include "window/application_title.h"
#include "window/command_line.h"
#include "app/qt/window_program.h"
#include "platform/large_blocks.h"

#ifndef VARDECK_VERSION
#define VARDECK_VERSION "unknown"
#endif

namespace {

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt ends the program with an abort when it cannot open a display; one line
// that says so, and exit status 1, serve the user better. Installed only while
// the application object is made, where the platform's own warnings would
// only lead up to that line; they are kept where plugin debugging is asked for.
void EndWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        const bool platformWarning = context.category && std::string_view(context.category).starts_with("qt.qpa");
        if (!platformWarning || Named("QT_DEBUG_PLUGINS"))
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "vardeck-delete: cannot open the display \"%s\" to show the window on (QT_DEBUG_PLUGINS=1 tells why)\n",
                 display ? display : "");
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    vardeck::GiveLargeBlocksBackWhenFreed();
    switch (vardeck::RequestOf(argc, argv)) {
    case vardeck::WindowRequest::PrintHelp:
        std::fputs(vardeck::HelpText(), stdout);
        return 0;
    case vardeck::WindowRequest::PrintVersion:
        std::puts("vardeck-delete " VARDECK_VERSION);
        return 0;
    case vardeck::WindowRequest::ShowWindow:
        break;
    }
    if (!Named("QT_QPA_PLATFORM") && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) {
        std::fputs("vardeck-delete: no display to show the window on (DISPLAY is not set); "
                   "without one, run it under xvfb-run\n",
                   stderr);
        return 1;
    }

    // The name only (not the display name, which Qt would append to the
    // window's caption): boxes carry it as their caption themselves.
    QApplication::setApplicationName(QString::fromLatin1(vardeck::kApplicationTitle));
    // Qt sees the program's name alone: every argument is a unit code, and
    // none may change the platform, style or layout (-platform, -style, -reverse ...).
    int qtArgc = 1;
    qInstallMessageHandler(EndWithoutDisplay);
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(nullptr);

    std::error_code error;
    std::filesystem::path startFolder = std::filesystem::current_path(error);
    if (error) startFolder = ".";

    vardeck::WindowProgram program(vardeck::SelectionFromArguments(argc, argv), startFolder);
    program.Window().show();
    return app.exec();
}
