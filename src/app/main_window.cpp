#include "app/main_window.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QWindow>

#include "app/check_list_box.h"
#include "app/default_error_handler.h"
#include "app/wait_cursor.h"
#include "db/loaders.h"
#include "db/names.h"
#include "deletion/deletion.h"
#include "files/backup.h"
#include "platform/folder_session.h"

namespace vardeck {

TForm1::TForm1(Workspace& ws, UserDialogs& dialogs, BusyWindow& busy, QWidget* parent)
    : QMainWindow(parent), ws_(ws), dialogs_(dialogs), busy_(busy) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vardeck Zelmora -Delete intersections"));
    QFont sansSerif(QStringLiteral("Sans Serif"), 8);
    sansSerif.setStyleHint(QFont::SansSerif);
    setFont(sansSerif);
    move(136, 182);
    resize(kOuterSize);  // the inner size until a frame is known

    CB = new CheckListBox(this);
    CB->setObjectName(QStringLiteral("CB"));
    setCentralWidget(CB);

    SB1 = new QStatusBar(this);
    SB1->setObjectName(QStringLiteral("SB1"));
    SB1->setFixedHeight(17);
    SB1Panel = new QLabel(SB1);
    SB1Panel->setObjectName(QStringLiteral("SB1Panel"));
    SB1Panel->setAlignment(Qt::AlignCenter);
    SB1->addWidget(SB1Panel, 1);  // the one panel reaches to the right edge
    setStatusBar(SB1);

    BuildMenu();
}

void TForm1::BuildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    DataBase1 = AddMenuCommand("DataBase1", "DataBase", &TForm1::DataBase1Click);
    MainMenu1->addAction(DataBase1);

    SelectUnits1 = AddMenuCommand("SelectUnits1", "Go!", &TForm1::SelectUnits1Click);
    SelectUnits1->setCheckable(true);
    SelectUnits1->setChecked(true);
    // The check mark is part of the item's look: choosing the item keeps it.
    connect(SelectUnits1, &QAction::toggled, SelectUnits1, [this] { SelectUnits1->setChecked(true); });
    MainMenu1->addAction(SelectUnits1);

    CheckAll1Menu = new QMenu(QStringLiteral("Check"), this);
    CheckAll1Menu->setObjectName(QStringLiteral("CheckAll1Menu"));
    CheckAll1Menu->setAttribute(Qt::WA_WindowPropagation);  // the drop-down takes the window's font
    CheckAll1 = CheckAll1Menu->menuAction();
    CheckAll1->setObjectName(QStringLiteral("CheckAll1"));
    None1 = AddMenuCommand("None1", "None", &TForm1::None1Click);
    All1 = AddMenuCommand("All1", "All", &TForm1::All1Click);
    CheckAll1Menu->addAction(None1);
    CheckAll1Menu->addAction(All1);
    MainMenu1->addAction(CheckAll1);

    Restore1 = AddMenuCommand("Restore1", "Restore", &TForm1::Restore1Click);
    MainMenu1->addAction(Restore1);

    // The menu bar stays empty until the window is first shown.
    for (QAction* topLevel : {DataBase1, SelectUnits1, CheckAll1, Restore1}) topLevel->setVisible(false);
}

QAction* TForm1::AddMenuCommand(const char* name, const char* caption, void (TForm1::*handler)()) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { RunGuarded(handler); });
    return action;
}

void TForm1::RunGuarded(void (TForm1::*handler)()) {
    RunHandler(dialogs_, [this, handler] { (this->*handler)(); });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitOuterSize();
    if (event->spontaneous() || shownBefore_) return;
    shownBefore_ = true;
    RunGuarded(&TForm1::FormShow);
}

// A window manager frames the window only after it is shown, and tells the
// frame by moving or resizing it; the inner size is then set so that the
// window with its frame has the outer size. Once only: a size the user gives
// the window later stands.
void TForm1::FitOuterSize() {
    if (outerSizeFitted_ || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    outerSizeFitted_ = true;
    resize(kOuterSize.shrunkBy(frame));
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitOuterSize();
}

QString TForm1::StatusText() const { return SB1Panel->text(); }

void TForm1::SetStatus(const char* text) { SB1Panel->setText(QString::fromLatin1(text)); }

void TForm1::FormShow() {
    const FolderSession session(ws_.fs());  // the test for units.dir looks at the folder as it is now
    if (!ws_.fs().FileExists(names::UnitsDir(ws_.database))) {
        DataBase1->setVisible(true);
        return;  // the advance ticks have nothing to apply to
    }
    LoadDatabase(ws_.database, ws_.messages, ws_.model);
    SelectUnits1->setVisible(true);
    CheckAll1->setVisible(true);
    CB->Fill(ws_.model.ActiveUnits.value_or(StringList{}));
    if (Selection) CB->TickMatching(*Selection);
}

void TForm1::DataBase1Click() {
    const std::filesystem::path folder = dialogs_.ChooseFolder(ws_.database.path());
    const FolderSession session(ws_.fs());
    if (!ws_.fs().FileExists(names::UnitsDir(DatabaseFolder(ws_.fs(), folder)))) {
        dialogs_.ShowMessage("Database not found!");
        return;
    }
    ws_.database.MoveTo(folder);
    {
        BusyWindow::Command busy(busy_, *this);
        WaitCursor wait(CB);
        SetStatus("Loading database...");
        // The hourglass and the text reach the screen, and the window is
        // drawn where the folder dialog was, before the load starts.
        busy.ShowNow();
        LoadDatabase(ws_.database, ws_.messages, ws_.model);
    }
    SetStatus("Data loaded. Select controllers to be deleted and click Go!");
    CB->Fill(ws_.model.ActiveUnits.value_or(StringList{}));
    SelectUnits1->setVisible(true);
    CheckAll1->setVisible(true);
    DataBase1->setVisible(false);
    Restore1->setVisible(true);
}

void TForm1::None1Click() { CB->SetAllTicked(false); }

void TForm1::All1Click() { CB->SetAllTicked(true); }

void TForm1::SelectUnits1Click() {
    Selection = CB->TickedCodes();  // in the list's sorted order
    const StringList& selection = *Selection;
    if (selection.Empty()) {
        dialogs_.ShowMessage("Check one or more intersections!");
        return;
    }
    CB->Fill(selection);
    SelectUnits1->setVisible(false);
    CheckAll1->setVisible(false);
    CB->setVisible(false);  // for good: nothing shows it again

    {
        BusyWindow::Command busy(busy_, *this);
        WaitCursor wait(this);
        SetStatus("deleteing...");
        repaint();  // the emptied window and the text are drawn before the long step
        busy.ShowNow();  // and the hourglass is on the screen
        DeleteUnits(selection, ws_);
    }
    SetStatus("Done!");
    Restore1->setVisible(true);
}

void TForm1::Restore1Click() {
    Restore1->setVisible(false);
    BusyWindow::Command busy(busy_, *this);
    WaitCursor wait(this);
    SetStatus("Restoring");
    repaint();
    busy.ShowNow();
    RestoreBackup(ws_.backup());
    SetStatus("Done");
}

}  // namespace vardeck
