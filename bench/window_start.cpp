// The window, headless (QT_QPA_PLATFORM=offscreen), for bench/run:
//
//   vardeck-bench-window DIR
//     starts the window on the database folder DIR as the program does, lets
//     the event loop lay out and draw the filled check list once, then ends.
//     Prints the number of units listed. Timed against `list`.
//   vardeck-bench-window --all-go DIR [KEEP...]
//     the same start, then "All", the KEEP codes unticked again as an operator
//     would by hand, and "Go!". Prints the number of units ticked for the run.
//     Timed against `delete` of the same units, so KEEP makes the two runs the
//     same deletion.
//
// A message box would wait for a click that never comes: the first one that
// opens is printed and ends the probe with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include "app/qt/window_program.h"
#include "platform/large_blocks.h"
#include "window/application_title.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vardeck-bench-window DIR\n       vardeck-bench-window --all-go DIR [KEEP...]\n");
    return 2;
}

// Triggers a menu command as a click on it does.
bool Trigger(QWidget& window, const char* name) {
    auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
    if (!action || !action->isVisible()) {
        std::fprintf(stderr, "vardeck-bench-window: no visible menu command %s\n", name);
        return false;
    }
    action->trigger();
    return true;
}

// Ends the probe on the first modal box: a dialog in a timed run is a fault
// of the run, and nobody is there to close it.
void FailOnDialogs(QApplication& app) {
    auto* watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        const auto* box = qobject_cast<QMessageBox*>(modal);
        std::fprintf(stderr, "vardeck-bench-window: a dialog opened: %s\n",
                     box ? box->text().toLocal8Bit().constData() : modal->metaObject()->className());
        std::fflush(stderr);
        std::_Exit(1);
    });
    watch->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    vardeck::GiveLargeBlocksBackWhenFreed();
    QApplication::setApplicationName(QString::fromLatin1(vardeck::kApplicationTitle));
    QApplication app(argc, argv);
    const bool allGo = argc >= 2 && std::strcmp(argv[1], "--all-go") == 0;
    if (allGo ? argc < 3 : argc != 2) return Usage();
    const char* folder = argv[allGo ? 2 : 1];
    std::set<QString> keep;
    for (int i = 3; allGo && i < argc; ++i) keep.insert(QString::fromLocal8Bit(argv[i]));

    FailOnDialogs(app);
    vardeck::WindowProgram program(std::nullopt, folder);
    vardeck::QtForm1& window = program.Window();
    window.show();  // the first show loads the database and fills the list
    const auto* list = window.findChild<QListWidget*>(QStringLiteral("CB"));
    if (!list || list->count() == 0) {
        std::fprintf(stderr, "vardeck-bench-window: no unit listed\n");
        return 1;
    }
    int ticked = 0;
    bool ran = true;
    if (allGo) {
        // After the first paint, as a click can come no sooner.
        QTimer::singleShot(0, &app, [&] {
            ran = Trigger(window, "All1");
            for (int row = 0; ran && row < list->count(); ++row) {
                QListWidgetItem* item = list->item(row);
                if (keep.count(item->text()))  // the code as `list` prints it
                    item->setCheckState(Qt::Unchecked);
                if (item->checkState() == Qt::Checked) ++ticked;
            }
            ran = ran && Trigger(window, "SelectUnits1");
            if (ran && window.StatusText() != QStringLiteral("Done!")) {
                std::fprintf(stderr, "vardeck-bench-window: Go! ended with the status \"%s\"\n",
                             window.StatusText().toLocal8Bit().constData());
                ran = false;
            }
            QApplication::quit();
        });
    } else {
        // Quits once the events queued by the show (layout, the first paint) are handled.
        QTimer::singleShot(0, &app, &QApplication::quit);
    }
    const int listed = list->count();
    app.exec();
    if (!ran) return 1;

    std::printf("%d\n", allGo ? ticked : listed);
    return 0;
}
