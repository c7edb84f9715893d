// While a load, a run or a restore works, the window is drawn between its
// steps and takes no input: no click, key or close reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include "window_harness.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

// Counts the input that reaches any widget of the window, and the paints of one.
struct WindowWatch : QObject {
    WindowWatch(QWidget& window, QWidget& painted) : painted_(painted) {
        window.installEventFilter(this);
        for (QWidget* widget : window.findChildren<QWidget*>()) widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Close:
            inputs.push_back(watched->objectName().toStdString() + " " + std::to_string(event->type()));
            break;
        case QEvent::Paint:
            if (watched == &painted_) ++paints;
            break;
        default:
            break;
        }
        return false;
    }

    QWidget& painted_;
    Texts inputs;
    int paints = 0;
};

// What one long command showed while it worked.
struct Seen {
    int steps = 0;
    bool repaintServed = false;
    int paints = 0;
    qint64 milliseconds = 0;
};

// Runs the command with every file access taking a while; at the first one the
// user clicks, types and closes the window, and a repaint of the status panel
// is asked for; later accesses look whether it was served.
Seen RunSlowly(WindowHarness& window, const char* command) {
    auto* panel = window.form->findChild<QLabel*>(QStringLiteral("SB1Panel"));
    WindowWatch watch(*window.form, *panel);
    Seen seen;
    int paintsAsked = -1;
    window.fs.onFileAccess = [&] {
        if (seen.steps++ == 0) {
            CheckListBox& list = window.List();
            if (list.count() > 0 && list.isVisible())
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
            QTest::mouseClick(window.form->menuBar(), Qt::LeftButton, {}, QPoint(10, 5));
            QTest::keyClick(window.form.get(), Qt::Key_Space);
            QCoreApplication::postEvent(list.viewport(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                                         QPointF(5, 5), Qt::LeftButton,
                                                                         Qt::LeftButton, Qt::NoModifier));
            window.form->windowHandle()->close();  // as the window manager asks
            panel->update();
            paintsAsked = watch.paints;
        } else if (watch.paints > paintsAsked) {
            seen.repaintServed = true;
        }
        panel->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    QElapsedTimer timer;
    timer.start();
    const int paintsBefore = watch.paints;
    window.Choose(command);
    seen.milliseconds = timer.elapsed();
    seen.paints = watch.paints - paintsBefore;
    window.fs.onFileAccess = nullptr;
    EXPECT_EQ(watch.inputs, Texts{}) << command;
    return seen;
}

TEST(BusyWindow, LoadRunAndRestoreAreDrawnWhileTheyWorkAndTakeNoInput) {
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    std::filesystem::create_directories(scratch.root() / "elsewhere");
    WindowHarness window(scratch.root() / "elsewhere");
    window.Show();

    struct Step {
        const char* command;
        Texts menuAfter;
        std::string statusAfter;
    };
    const Step steps[] = {
        {"DataBase1", {"Go!", "Check", "Restore"}, "Data loaded. Select controllers to be deleted and click Go!"},
        {"SelectUnits1", {"Restore"}, "Done!"},
        {"Restore1", {}, "Done"},
    };
    window.dialogs.chosenFolders.push_back(scratch.data());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        if (std::string(step.command) == "SelectUnits1") window.Tick({"0012"});
        const Seen seen = RunSlowly(window, step.command);

        ASSERT_GT(seen.steps, 3) << (window.dialogs.errors.empty() ? "" : window.dialogs.errors.front());
        EXPECT_TRUE(seen.repaintServed);
        // Paints asked for at every step are served at most every 100 ms; besides,
        // the command draws the window before its long step and once at its end.
        EXPECT_LE(seen.paints, seen.milliseconds / BusyWindow::kServeIntervalMs + 4);
        EXPECT_TRUE(window.form->isVisible());
        EXPECT_EQ(window.VisibleMenu(), step.menuAfter);
        EXPECT_EQ(window.Status(), step.statusAfter);
        EXPECT_TRUE(window.dialogs.errors.empty());
    }
    // The click on "DataBase" during its own load did not choose it again.
    EXPECT_EQ(window.dialogs.folderDialogStarts.size(), 1u);
    EXPECT_EQ(window.ItemTexts(), Texts{"0012"});
    EXPECT_TRUE(window.dialogs.messages.empty());

    // Once the commands are done, the window takes input again.
    window.form->windowHandle()->close();
    EXPECT_FALSE(window.form->isVisible());
}

}  // namespace
}  // namespace vardeck::test
