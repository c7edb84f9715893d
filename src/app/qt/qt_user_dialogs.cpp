#include "app/qt/qt_user_dialogs.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QToolButton>

#include "window/application_title.h"
#include "app/qt/qt_text.h"

namespace vardeck {
namespace {

// A box without a parent is centred on the screen and modal to the whole program.
void ShowBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), ToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // texts naming files from the data are never markup
    MakeRoomForCaption(box);
    box.exec();
}

}  // namespace

// The frame's font is the window manager's: twice the box's, and room for
// three buttons, is enough for the common ones.
void MakeRoomForCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = 2 * QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 3 * 32;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void QtUserDialogs::ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void QtUserDialogs::ShowError(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

std::filesystem::path QtUserDialogs::ChooseFolder(const std::filesystem::path& start) {
    // Qt's own dialog behaves alike on every desktop; the platform ones all
    // offer to create folders, which this dialog must not.
    QFileDialog dialog(nullptr, QString(), PathToQString(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) newFolder->hide();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return start;
    return PathFromQString(dialog.selectedFiles().constFirst());
}

}  // namespace vardeck
