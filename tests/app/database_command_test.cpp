// "DataBase": choosing the database folder when the window started elsewhere.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>

#include "support/bytes.h"
#include "window_harness.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

struct StartedWithoutDatabase : testing::Test {
    // The window member is built before this body runs, but shown only after the folders exist.
    StartedWithoutDatabase() {
        std::filesystem::create_directories(startFolder);
        WriteSmallDatabase(scratch.data());
        window.Show();
    }

    ScratchFolder scratch;
    std::filesystem::path startFolder = scratch.root() / "elsewhere";
    // Members are built in the order they stand, so startFolder needs scratch before it and window
    // needs startFolder. The 0012 given here is the advance selection, which a load through the
    // dialog does not tick.
    WindowHarness window{startFolder, StringList{"0012"}};
};

TEST_F(StartedWithoutDatabase, LoadsTheChosenFolderAndOffersGoCheckAndRestoreWithoutAdvanceTicks) {
    window.dialogs.chosenFolders.push_back(scratch.data());
    window.Choose("DataBase1");

    EXPECT_EQ(window.dialogs.folderDialogStarts, std::vector<std::filesystem::path>{startFolder});
    EXPECT_EQ(window.ws.database.path(), scratch.data());
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check", "Restore"}));
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "0012", "ab7C"}));
    EXPECT_EQ(window.TickedCodes(), Texts{});
    EXPECT_EQ(window.Status(), "Data loaded. Select controllers to be deleted and click Go!");
    // Clear when the widget has no cursor of its own: the hourglass was taken off, not covered by
    // an arrow.
    EXPECT_FALSE(window.List().testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(window.dialogs.messages.empty());
    EXPECT_TRUE(window.dialogs.errors.empty());
}

TEST_F(StartedWithoutDatabase, AFolderWithoutUnitsDirOrACancelChangesNothing) {
    const std::filesystem::path empty = scratch.root() / "empty";
    std::filesystem::create_directories(empty);
    window.dialogs.chosenFolders.push_back(empty);
    window.Choose("DataBase1");
    window.Choose("DataBase1");  // cancelled: the start folder is tested again

    EXPECT_EQ(window.dialogs.messages, (Texts{"Database not found!", "Database not found!"}));
    EXPECT_EQ(window.dialogs.folderDialogStarts, (std::vector<std::filesystem::path>{startFolder, startFolder}));
    // Neither the empty folder nor the cancel replaced the path, which is also why both dialogs
    // opened on the start folder.
    EXPECT_EQ(window.ws.database.path(), startFolder);
    EXPECT_EQ(window.VisibleMenu(), Texts{"DataBase"});
    EXPECT_EQ(window.Status(), "");
    EXPECT_EQ(window.List().count(), 0);
}

TEST_F(StartedWithoutDatabase, FindsUnitsDirWrittenInCapitals) {
    // On a case-sensitive file system the two spellings are different names, so the load has to
    // find the file without regard to letter case.
    std::filesystem::rename(scratch.data() / "units.dir", scratch.data() / "UNITS.DIR");
    window.dialogs.chosenFolders.push_back(scratch.data());
    window.Choose("DataBase1");

    EXPECT_TRUE(window.dialogs.messages.empty());
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "0012", "ab7C"}));
}

TEST_F(StartedWithoutDatabase, ALoadingFailureKeepsDataBaseOfferedAndAnotherTryLoads) {
    const Bytes units = ReadBytes(scratch.data() / "units.dir");
    // The count of -8 makes the load of units.dir fail although the file is there: the folder
    // passes the test for a database and fails only while loading.
    WriteBytes(scratch.data() / "units.dir", CountedFile(-8, {}));
    window.dialogs.chosenFolders.push_back(scratch.data());
    window.Choose("DataBase1");

    EXPECT_EQ(window.dialogs.errors, Texts{"Units.dir."});
    // The text set before the load stays, as nothing puts another in its place after the failure.
    EXPECT_EQ(window.Status(), "Loading database...");
    EXPECT_EQ(window.VisibleMenu(), Texts{"DataBase"});
    EXPECT_EQ(window.List().count(), 0);
    EXPECT_FALSE(window.List().testAttribute(Qt::WA_SetCursor));  // given back all the same

    WriteBytes(scratch.data() / "units.dir", units);
    window.Choose("DataBase1");  // the dialog now starts in the folder tried last
    EXPECT_EQ(window.dialogs.folderDialogStarts.back(), scratch.data());
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check", "Restore"}));
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "0012", "ab7C"}));
}

TEST_F(StartedWithoutDatabase, LoadsWithTheHourglassOnTheCheckListOnlyAfterTheTextIsDrawnUnderIt) {
    // What the status panel showed each time it was drawn, and whether the
    // list had the hourglass by then.
    struct PaintedTexts : QObject {
        explicit PaintedTexts(WindowHarness& window) : window(window) {}
        // An event filter sees the paint before the label does, so the text and cursor read here
        // are those in force as the label is about to be drawn. Returning false lets the paint go
        // on.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted.push_back(static_cast<QLabel*>(watched)->text().toStdString() +
                                  (window.List().cursor().shape() == Qt::WaitCursor ? " list:wait" : ""));
            return false;
        }
        WindowHarness& window;
        Texts painted;
    } paints(window);
    window.form->findChild<QLabel*>(QStringLiteral("SB1Panel"))->installEventFilter(&paints);

    std::vector<std::string> seen;
    window.fs.onFileAccess = [&] {
        // Joins the state at one file access into a single text, so that one comparison checks the
        // status, both cursors and the last drawing together.
        seen.push_back(window.Status() + (window.List().cursor().shape() == Qt::WaitCursor ? " list:wait" : "") +
                       (window.form->cursor().shape() == Qt::WaitCursor ? " window:wait" : "") + " / drawn: " +
                       (paints.painted.empty() ? "nothing" : paints.painted.back()));
    };
    window.dialogs.chosenFolders.push_back(scratch.data());
    window.Choose("DataBase1");

    ASSERT_FALSE(seen.empty());
    // The expected text has no window:wait, so an hourglass on the whole window would fail here as
    // well. The drawn half shows that the text and the list's cursor were set before the paint,
    // and that the paint came before the first access.
    for (const std::string& moment : seen)
        EXPECT_EQ(moment, "Loading database... list:wait / drawn: Loading database... list:wait");
    EXPECT_EQ(window.List().cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vardeck::test
