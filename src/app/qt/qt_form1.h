#pragma once

#include <optional>

#include <QMainWindow>

#include "app/qt/busy_window.h"
#include "app/qt/user_dialogs.h"
#include "app/qt/wait_cursor.h"
#include "window/form1.h"
#include "window/window_view.h"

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

// Form1 in Qt: the check list of units, the status panel and the menu bar,
// built as the window's definition says. The window's logic (TForm1) tells it
// what to show; each menu command and the first show go to that logic, which
// runs them through its default error handler. While an hourglass is on,
// `busy` keeps the window drawn and takes no input.
class QtForm1 : public QMainWindow, public WindowView {
    Q_OBJECT

public:
    // The size of the window with its frame, where the platform tells the frame.
    static constexpr QSize kOuterSize{446, 407};

    QtForm1(UserDialogs& dialogs, BusyWindow& busy, QWidget* parent = nullptr);

    // The logic the commands go to; until then the menu does nothing.
    void Attach(TForm1& form) { form_ = &form; }

    QString StatusText() const;

    void ShowMenuItem(MenuItem item, bool shown) override;
    void ShowList(bool shown) override;
    void FillList(const std::vector<std::string>& codes) override;
    std::vector<bool> Ticks() const override;
    void SetTicks(const std::vector<bool>& ticks) override;
    void SetStatus(const std::string& text) override;
    void SetWaitCursor(CursorOwner owner, bool waiting) override;
    void RepaintNow() override;
    void ShowMessage(const std::string& text) override { dialogs_.ShowMessage(text); }
    void ShowError(const std::string& text) override { dialogs_.ShowError(text); }
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override { return dialogs_.ChooseFolder(start); }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    QAction* AddMenuCommand(const char* name, const char* caption, void (TForm1::*handler)());
    void Run(void (TForm1::*handler)());
    void FitOuterSize();

    UserDialogs& dialogs_;
    BusyWindow& busy_;
    TForm1* form_ = nullptr;
    bool shownBefore_ = false;
    bool outerSizeFitted_ = false;
    std::optional<BusyWindow::Command> busyCommand_;  // while an hourglass is on
    std::optional<WaitCursor> listWaits_;
    std::optional<WaitCursor> windowWaits_;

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
