// vardeck-delete: the window. Every argument is a unit code to tick in advance.
#include <filesystem>
#include <system_error>

#include <QApplication>

#include "app/application_title.h"
#include "app/window_program.h"

int main(int argc, char** argv) {
    // The name only (not the display name, which Qt would append to the
    // window's caption): boxes carry it as their caption themselves.
    QApplication::setApplicationName(QString::fromLatin1(vardeck::kApplicationTitle));
    QApplication app(argc, argv);  // takes its own platform arguments out of argv

    std::error_code error;
    std::filesystem::path startFolder = std::filesystem::current_path(error);
    if (error) startFolder = ".";

    vardeck::WindowProgram program(vardeck::SelectionFromArguments(argc, argv), startFolder);
    program.Form1().show();
    return app.exec();
}
