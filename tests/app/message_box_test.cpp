// The window's boxes: a short text leaves the caption whole.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>

#include "app/qt/qt_user_dialogs.h"
#include "window/application_title.h"

namespace vardeck::test {
namespace {

TEST(MessageBox, IsWideEnoughForItsCaptionBesideTheFramesButtons) {
    for (const char* text : {"Done", "Database not found!"}) {
        SCOPED_TRACE(text);
        QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), QString::fromLatin1(text),
                        QMessageBox::Ok);
        MakeRoomForCaption(box);
        // A title in a bold font half as large again as the box's, its icon and three buttons of 24 pixels.
        QFont title = box.font();
        title.setBold(true);
        title.setPointSizeF(title.pointSizeF() * 1.5);
        const int needed = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 4 * 24;
        EXPECT_GE(box.sizeHint().width(), needed);
    }
}

}  // namespace
}  // namespace vardeck::test
