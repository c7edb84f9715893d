#include "app/qt_user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>

#include "app/application_title.h"
#include "app/qt_text.h"

namespace vardeck {
namespace {

// A box without a parent is centred on the screen and modal to the whole program.
void ShowBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), ToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // texts naming files from the data are never markup
    box.exec();
}

}  // namespace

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
