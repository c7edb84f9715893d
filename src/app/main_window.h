#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QMainWindow>

#include "app/busy_window.h"
#include "app/user_dialogs.h"
#include "deletion/workspace.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QMoveEvent;
class QResizeEvent;
class QShowEvent;
class QStatusBar;

namespace vardeck {

class CheckListBox;

// The main window: the check list of units, the status panel and the menu
// bar, which only ever shows the commands the current state allows. The
// window wires its controls to the core; every handler runs on the UI thread
// to its end. While a load, a run or a restore works, `busy` keeps the window
// drawn and takes no input.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // The size of the window with its frame, where the platform tells the frame.
    static constexpr QSize kOuterSize{446, 407};

    TForm1(Workspace& ws, UserDialogs& dialogs, BusyWindow& busy, QWidget* parent = nullptr);

    // The handlers, named after their controls and events. They may throw;
    // the menu and the first show run them through the default error handler.
    void FormShow();
    void DataBase1Click();
    void None1Click();
    void All1Click();
    void SelectUnits1Click();
    void Restore1Click();

    QString StatusText() const;

    // The codes the command line ticks in advance, then the units "Go!" deletes.
    std::optional<StringList> Selection;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    QAction* AddMenuCommand(const char* name, const char* caption, void (TForm1::*handler)());
    void RunGuarded(void (TForm1::*handler)());
    void SetStatus(const char* text);
    void FitOuterSize();

    Workspace& ws_;
    UserDialogs& dialogs_;
    BusyWindow& busy_;
    bool shownBefore_ = false;
    bool outerSizeFitted_ = false;

    CheckListBox* CB;
    QStatusBar* SB1;
    QLabel* SB1Panel;
    QMenuBar* MainMenu1;
    QAction* DataBase1;
    QAction* SelectUnits1;
    QMenu* CheckAll1Menu;
    QAction* CheckAll1;
    QAction* None1;
    QAction* All1;
    QAction* Restore1;
};

}  // namespace vardeck
