// vardeck-window-shot OUT.png [CODE...]: starts the window as vardeck-delete
// does, on the database in the current folder with the codes ticked, and
// saves a picture of it once it is on the screen. Used by scripts/screenshot.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTimer>

#include "window/application_title.h"
#include "app/qt/window_program.h"
#include "window/command_line.h"

int main(int argc, char** argv) {
    QApplication::setApplicationName(QString::fromLatin1(vardeck::kApplicationTitle));
    int qtArgc = 1;  // as in vardeck-delete, the codes are no options of Qt's
    QApplication app(qtArgc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vardeck-window-shot OUT.png [CODE...]\n");
        return 2;
    }
    const QString picture = QFile::decodeName(argv[1]);

    vardeck::WindowProgram program(vardeck::SelectionFromArguments(argc - 1, argv + 1),
                                   std::filesystem::current_path());
    program.Window().show();
    int status = 1;
    // Time for the first show to load and for the window to be drawn.
    QTimer::singleShot(1000, &app, [&] {
        if (program.Window().grab().save(picture, "PNG"))
            status = 0;
        else
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
        app.quit();
    });
    app.exec();
    return status;
}
