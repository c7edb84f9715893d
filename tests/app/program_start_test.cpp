// The window as the program starts it: its controls, the first show with and
// without a database, and the units ticked in advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QWindow>
#include <QTest>

#include "app/qt/window_program.h"
#include "sample/sample_plan.h"
#include "window/command_line.h"
#include "support/bytes.h"
#include "support/held_lock.h"
#include "window_harness.h"

namespace vardeck::test {
namespace {

using Texts = std::vector<std::string>;

// The first array entry, the program's own name, is skipped. With nothing after it the result is
// an absent selection, which callers can tell from a list of codes.
TEST(ProgramStart, EveryArgumentIsACodeUnalteredAndNoneLeavesTheSelectionAbsent) {
    const char* none[] = {"vardeck-delete"};
    EXPECT_FALSE(SelectionFromArguments(1, none).has_value());

    // The leading blank, the repeated code and the text that looks like an option must all come
    // back as they were given: nothing is trimmed, merged or read as a switch.
    const char* some[] = {"vardeck-delete", " 12", "ab7c", "ab7c", "--help", ""};
    EXPECT_EQ(SelectionFromArguments(6, some), (StringList{" 12", "ab7c", "ab7c", "--help", ""}));
}

TEST(MainWindow, IsBuiltWithTheControlsAndSettingsOfItsDefinition) {
    ScratchFolder scratch;
    WindowHarness window(scratch.data());
    QtForm1& form = *window.form;

    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Vardeck Zelmora -Delete intersections");
    EXPECT_EQ(form.pos(), QPoint(136, 182));
    // Before the first show this is the size without a frame. Once shown, the frame is taken out
    // of the same 446 by 407 pixels, as the next test checks.
    EXPECT_EQ(form.size(), QSize(446, 407));
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_EQ(form.centralWidget(), &window.List());
    EXPECT_EQ(form.statusBar()->objectName(), "SB1");
    EXPECT_EQ(form.menuBar()->objectName(), "MainMenu1");

    // Left to right on the bar, none shown before the first show.
    Texts names;
    // The order of a menu bar's actions is their order on screen, so comparing the whole list
    // checks positions as well as names.
    for (QAction* action : form.menuBar()->actions()) names.push_back(action->objectName().toStdString());
    EXPECT_EQ(names, (Texts{"DataBase1", "SelectUnits1", "CheckAll1", "Restore1"}));
    EXPECT_EQ(window.VisibleMenu(), Texts{});
    EXPECT_TRUE(window.Action("SelectUnits1").isChecked());
    Texts dropDown;
    for (QAction* action : window.Action("CheckAll1").menu()->actions()) dropDown.push_back(action->text().toStdString());
    EXPECT_EQ(dropDown, (Texts{"None", "All"}));

    // The search goes down through all descendants, so it covers the entries of the drop-down too.
    // Qt would turn an ampersand in a text into an underlined access key.
    for (QAction* action : form.findChildren<QAction*>()) {
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
        EXPECT_FALSE(action->text().contains('&')) << action->objectName().toStdString();
    }
    // The form has not been shown yet, so isVisible would be false here; isVisibleTo asks whether
    // the list would appear along with its form.
    EXPECT_TRUE(window.List().isVisibleTo(&form));
    EXPECT_EQ(window.List().count(), 0);
    EXPECT_EQ(window.Status(), "");
}

TEST(MainWindow, IsShownWith446By407PixelsOutsideWhereAFrameIsKnown) {
    ScratchFolder scratch;
    WindowHarness window(scratch.data());
    window.Show();
    // Read after the show, because the native window and its margins exist only then. With margins
    // of 8 left, right and below and 31 above, the inner size would be 430 by 368; with no known
    // frame both sizes are 446 by 407.
    const QMargins frame = window.form->windowHandle()->frameMargins();
    EXPECT_EQ(window.form->frameGeometry().size(), QSize(446, 407));
    EXPECT_EQ(window.form->size(), QSize(446, 407).shrunkBy(frame));
}

TEST(FirstShow, WithoutUnitsDirOffersOnlyDataBaseAndTicksNothing) {
    ScratchFolder scratch;
    // A code is given in advance although there is no list to find it in; that must cause neither
    // a message nor an error.
    WindowHarness window(scratch.data(), StringList{"0012"});
    window.Show();

    EXPECT_EQ(window.VisibleMenu(), Texts{"DataBase"});
    EXPECT_EQ(window.List().count(), 0);
    EXPECT_EQ(window.Status(), "");
    EXPECT_TRUE(window.dialogs.messages.empty());
    EXPECT_TRUE(window.dialogs.errors.empty());
}

TEST(FirstShow, LoadsTheDatabaseAndListsTheUnitsInServiceSortedIgnoringCase) {
    ScratchFolder scratch;
    // The codes are stored out of order and differ in status: 0040 with status 0000 must drop out,
    // while 0001 and 1111 both count as in service. A plain byte order would put AB12 ahead of
    // a002, so the expected list also proves that letter case is ignored.
    DatabaseBuilder(scratch.data())
        .units({{"b001", "0001"}, {"AB12", "0001"}, {"0040", "0000"}, {"a002", "1111"}, {"ab12", "0001"}, {"0003", "0001"}})
        .structs({})
        .dets({})
        .links({});
    WindowHarness window(scratch.data());
    window.Show();

    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
    // Equal but for letter case: units.dir order.
    EXPECT_EQ(window.ItemTexts(), (Texts{"0003", "a002", "AB12", "ab12", "b001"}));
    EXPECT_EQ(window.TickedCodes(), Texts{});
    EXPECT_EQ(window.Status(), "");
    EXPECT_TRUE(window.dialogs.errors.empty());
}

TEST(FirstShow, TicksTheFirstItemEqualToEachAdvanceCodeIgnoringCase) {
    struct Case {
        const char* what;
        std::optional<StringList> selection;
        Texts ticked;
    };
    // A code must match an item in full: 12 and 001 are both parts of 0012 and tick nothing.
    // Naming a code twice ticks it once, not on and off again, and the ticked codes are read back
    // in list order, not in the order given.
    const Case cases[] = {
        {"no argument", std::nullopt, {}},
        {"a listed unit", StringList{"0012"}, {"0012"}},
        {"other letter case", StringList{"AB7c"}, {"ab7C"}},
        {"part of a code", StringList{"12", "001"}, {}},
        {"a unit not in service", StringList{"0040"}, {}},
        {"a code twice, in list order", StringList{"0012", "0003", "0012"}, {"0003", "0012"}},
    };
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A window applies its advance codes on its first show alone, so each case needs a window
        // of its own; the database folder is shared.
        WindowHarness window(scratch.data(), c.selection);
        window.Show();
        EXPECT_EQ(window.TickedCodes(), c.ticked);
        // Codes that match no item are dropped without telling the user.
        EXPECT_TRUE(window.dialogs.messages.empty());
    }
}

TEST(FirstShow, RunsOnceSoShowingAgainDoesNotTickAgain) {
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    WindowHarness window(scratch.data(), StringList{"0012"});
    window.Show();
    // Clearing the ticks makes a second run visible: if showing again repeated the first show's
    // work, 0012 would be ticked once more.
    window.Choose("None1");
    window.form->hide();
    window.Show();
    EXPECT_EQ(window.TickedCodes(), Texts{});
}

TEST(FirstShow, ALoadingFailureIsReportedAndLeavesTheMenuBarEmpty) {
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    // This replaces one file of a complete database, so the failure can only come from units.dir.
    WriteBytes(scratch.data() / "units.dir", CountedFile(16, Text("0012")));  // shorter than it says
    WindowHarness window(scratch.data(), StringList{"0012"});
    window.Show();

    EXPECT_EQ(window.dialogs.errors, Texts{"Units.dir."});
    // After a failed load the bar offers neither DataBase nor the entries for a loaded database,
    // yet the window itself stays open.
    EXPECT_EQ(window.VisibleMenu(), Texts{});
    EXPECT_EQ(window.List().count(), 0);
    EXPECT_TRUE(window.form->isVisible());
}

TEST(FirstShow, AFileTheLoadCannotOpenIsToldInAPlainBoxAndTheLoadGoesOn) {
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    // The lock is taken after the files are written and before the show, and lasts until the test
    // ends, so the load meets it.
    HeldLock otherProcess(scratch.data() / "det00012.dta");
    WindowHarness window(scratch.data());
    window.Show();

    // One message and no error: an unopenable file goes through a different dialog from a failed
    // load, and the full menu shows that loading was completed.
    EXPECT_EQ(window.dialogs.messages.size(), 1u);
    EXPECT_TRUE(window.dialogs.errors.empty());
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
}

TEST(CheckList, ShowsCodesWithUnprintableBytesReadablyAndKeepsTheirBytes) {
    // The lengths are passed explicitly because a zero byte would otherwise end the string: the
    // first code is the four bytes 0, 00, 01 and Z.
    const std::string zeroes("0\0\x01Z", 4);
    const std::string other("\xe9\\t\x7f", 4);
    ScratchFolder scratch;
    DatabaseBuilder(scratch.data()).units({{zeroes, "0001"}, {other, "0001"}}).structs({}).dets({}).links({});
    WindowHarness window(scratch.data());
    window.Show();
    window.Choose("All1");

    // Unprintable bytes appear as a backslash, x and two capital hex digits. The backslash is
    // escaped as well, since a code holding one could otherwise look like an escaped byte.
    EXPECT_EQ(window.ItemTexts(), (Texts{"0\\x00\\x01Z", "\\xE9\\x5Ct\\x7F"}));
    EXPECT_EQ(window.TickedCodes(), (Texts{zeroes, other}));
}

// The text the style keeps of an item drawn in its cell, as wide as it may be
// before the style cuts it short with an ellipsis.
int RoomForText(const CheckListBox& list, QListWidgetItem& item) {
    // The base class keeps initStyleOption protected; the using declaration makes it callable from
    // here.
    struct Delegate : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    } delegate;
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualItemRect(&item);
    delegate.initStyleOption(&option, list.indexFromItem(&item));
    option.widget = &list;
    const QRect text = list.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &list);
    // Qt's common style leaves this margin on both sides of an item's text. A text area of 60
    // pixels with a focus margin of 2 leaves 60 - 2 * 3 = 54 for the letters.
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return text.width() - 2 * margin;
}

TEST(CheckList, ShowsEveryCodeWholeAndCodesThatDifferNeverLookAlike) {
    // The literals are split because a and b are hex digits and would be read as part of the
    // escape before them.
    const std::string odd1("\0\x01" "ab", 4);
    const std::string odd2("\0\x02" "ab", 4);
    ScratchFolder scratch;
    DatabaseBuilder(scratch.data())
        .units({{"WWWW", "0001"}, {"W305", "0001"}, {"W336", "0001"}, {"MMMM", "0001"}, {odd1, "0001"}, {odd2, "0001"}})
        .structs({})
        .dets({})
        .links({});
    WindowHarness window(scratch.data());
    window.Show();
    const CheckListBox& list = window.List();
    ASSERT_EQ(list.count(), 6);

    const QFontMetrics metrics = list.fontMetrics();
    std::map<std::string, QImage> drawn;
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem& item = *list.item(row);
        const std::string text = item.text().toStdString();
        EXPECT_LE(metrics.horizontalAdvance(item.text()), RoomForText(list, item)) << text;
        EXPECT_EQ(item.toolTip(), item.text());
        drawn[text] = list.viewport()->grab(list.visualItemRect(&item)).toImage();
    }
    EXPECT_GT(list.gridSize().width(), list.viewport()->width() / 8);  // the codes do not fit in eighths
    // Both codes begin with W3, so if the style cut them short they could be drawn alike; the
    // pictures catch what comparing texts would miss.
    EXPECT_NE(drawn.at("W305"), drawn.at("W336"));
    EXPECT_NE(drawn.at("\\x00\\x01ab"), drawn.at("\\x00\\x02ab"));
}

// At a real site's size, in the window's own size: eight whole columns,
// where the codes need a smaller font for it; typing a code finds it.
TEST(CheckList, ShowsARealSitesCodesWholeInEightColumnsAndFindsATypedCode) {
    SampleOptions sample;
    sample.units = 5000;
    std::vector<std::pair<std::string, std::string>> units;
    for (const sample::Unit& unit : sample::MakePlan(sample).units) units.push_back({unit.code, unit.status});
    ScratchFolder scratch;
    DatabaseBuilder(scratch.data()).units(units).structs({}).dets({}).links({});
    WindowHarness window(scratch.data());
    window.Show();
    CheckListBox& list = window.List();
    ASSERT_GT(list.count(), 4000);

    EXPECT_EQ(list.gridSize().width(), list.viewport()->width() / 8);
    // The font may shrink to fit eight columns, but not below the list's own lower limit.
    EXPECT_LE(list.font().pointSizeF(), window.form->font().pointSizeF());
    EXPECT_GE(list.font().pointSizeF(), CheckListBox::kSmallestPointSize);
    const QFontMetrics metrics = list.fontMetrics();
    // The grid gives the cells one common width, so if the widest text fits, the others do too.
    QListWidgetItem* widest = list.item(0);
    for (int row = 0; row < list.count(); ++row)
        if (metrics.horizontalAdvance(list.item(row)->text()) > metrics.horizontalAdvance(widest->text()))
            widest = list.item(row);
    list.scrollToItem(widest);
    EXPECT_LE(metrics.horizontalAdvance(widest->text()), RoomForText(list, *widest)) << widest->text().toStdString();
    EXPECT_EQ(widest->toolTip(), widest->text());

    const std::vector<std::string> codes = window.ItemTexts();
    // Digits sort before A, so this finds the first code that starts with a letter. No earlier row
    // shares its first three characters, so typing them has to stop at exactly this row.
    const auto lettered = std::find_if(codes.begin(), codes.end(), [](const std::string& c) { return c[0] >= 'A'; });
    ASSERT_NE(lettered, codes.end());
    QTest::keyClicks(&list, QString::fromStdString(lettered->substr(0, 3)));
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text().toStdString(), *lettered);
}

TEST(CheckList, NoneAndAllUntickAndTickEveryItem) {
    ScratchFolder scratch;
    WriteSmallDatabase(scratch.data());
    // One item starts out ticked, so All works on a mixed list and must not simply flip the ticks.
    WindowHarness window(scratch.data(), StringList{"ab7c"});
    window.Show();

    window.Choose("All1");
    EXPECT_EQ(window.TickedCodes(), (Texts{"0003", "0012", "ab7C"}));
    window.Choose("None1");
    EXPECT_EQ(window.TickedCodes(), Texts{});
    EXPECT_EQ(window.VisibleMenu(), (Texts{"Go!", "Check"}));
}

TEST(CheckList, LaysItemsOutInEightEqualColumnsFlowingDown) {
    ScratchFolder scratch;
    WindowHarness window(scratch.data());
    CheckListBox& list = window.List();
    window.Show();
    std::vector<QString> codes;
    for (int i = 0; i < 100; ++i) codes.push_back(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    // Filled after the show, when the viewport has its real width. The codes run from 0000 to
    // 0099, and no database is needed for them.
    list.Fill(codes);

    EXPECT_EQ(list.flow(), QListView::TopToBottom);
    EXPECT_TRUE(list.isWrapping());
    // The width is a whole-number division: a viewport of 430 pixels gives columns of 53, and the
    // remainder stays unused.
    EXPECT_EQ(list.gridSize(), QSize(list.viewport()->width() / 8, 13));
    const QRect first = list.visualItemRect(list.item(0));
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), first.top() + 13);
    // The column width must follow the window, so it is compared with the viewport's new width.
    window.form->resize(800, 407);
    EXPECT_EQ(list.gridSize().width(), list.viewport()->width() / 8);
}

}  // namespace
}  // namespace vardeck::test
