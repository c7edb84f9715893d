// vardeck-bench-window DIR: starts the window on the database folder DIR as
// the program does, lets the event loop lay out and draw the filled check
// list once, then ends. Prints the number of units listed. For bench/run,
// which times it headless (QT_QPA_PLATFORM=offscreen) against `list`.
#include <cstdio>
#include <optional>

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include "app/application_title.h"
#include "app/window_program.h"

int main(int argc, char** argv) {
    QApplication::setApplicationName(QString::fromLatin1(vardeck::kApplicationTitle));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vardeck-bench-window DIR\n");
        return 2;
    }

    vardeck::WindowProgram program(std::nullopt, argv[1]);
    program.Form1().show();  // the first show loads the database and fills the list
    // Quits once the events queued by the show (layout, the first paint) are handled.
    QTimer::singleShot(0, &app, &QApplication::quit);
    app.exec();

    const auto* list = program.Form1().findChild<QListWidget*>(QStringLiteral("CB"));
    const int listed = list ? list->count() : 0;
    std::printf("%d\n", listed);
    return listed > 0 ? 0 : 1;
}
