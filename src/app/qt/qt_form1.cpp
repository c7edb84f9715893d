#include "app/qt/qt_form1.h"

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

#include "app/qt/check_list_box.h"
#include "app/qt/qt_text.h"
#include "db/printable_text.h"

namespace vardeck {

QtForm1::QtForm1(UserDialogs& dialogs, BusyWindow& busy, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), busy_(busy) {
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

void QtForm1::BuildMenu() {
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

QAction* QtForm1::AddMenuCommand(const char* name, const char* caption, void (TForm1::*handler)()) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { Run(handler); });
    return action;
}

void QtForm1::Run(void (TForm1::*handler)()) {
    if (form_) form_->Run(handler);
}

void QtForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitOuterSize();
    if (event->spontaneous() || shownBefore_) return;
    shownBefore_ = true;
    Run(&TForm1::FormShow);
}

// A window manager frames the window only after it is shown, and tells the
// frame by moving or resizing it; the inner size is then set so that the
// window with its frame has the outer size. Once only: a size the user gives
// the window later stands.
void QtForm1::FitOuterSize() {
    if (outerSizeFitted_ || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    outerSizeFitted_ = true;
    resize(kOuterSize.shrunkBy(frame));
}

void QtForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void QtForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitOuterSize();
}

QString QtForm1::StatusText() const { return SB1Panel->text(); }

void QtForm1::ShowMenuItem(MenuItem item, bool shown) {
    QAction* action = nullptr;
    switch (item) {
    case MenuItem::DataBase1: action = DataBase1; break;
    case MenuItem::SelectUnits1: action = SelectUnits1; break;
    case MenuItem::CheckAll1: action = CheckAll1; break;
    case MenuItem::Restore1: action = Restore1; break;
    }
    action->setVisible(shown);
}

void QtForm1::ShowList(bool shown) { CB->setVisible(shown); }

void QtForm1::FillList(const std::vector<std::string>& codes) {
    std::vector<QString> texts;
    texts.reserve(codes.size());
    for (const std::string& code : codes) texts.push_back(ToQString(Printable(code)));
    CB->Fill(texts);
}

std::vector<bool> QtForm1::Ticks() const { return CB->Ticks(); }

void QtForm1::SetTicks(const std::vector<bool>& ticks) { CB->SetTicks(ticks); }

void QtForm1::SetStatus(const std::string& text) { SB1Panel->setText(ToQString(text)); }

void QtForm1::SetWaitCursor(CursorOwner owner, bool waiting) {
    std::optional<WaitCursor>& cursor = owner == CursorOwner::List ? listWaits_ : windowWaits_;
    if (waiting) {
        if (!busyCommand_) busyCommand_.emplace(busy_, *this);
        if (!cursor) cursor.emplace(owner == CursorOwner::List ? static_cast<QWidget*>(CB) : this);
        return;
    }
    cursor.reset();
    // The last input that came in meanwhile is swallowed as the command ends.
    if (!listWaits_ && !windowWaits_) busyCommand_.reset();
}

void QtForm1::RepaintNow() {
    repaint();
    // And the hourglass is on the screen.
    if (busyCommand_) busyCommand_->ShowNow();
}

}  // namespace vardeck
