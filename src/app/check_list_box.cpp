/*
 * Shows unit codes as tickable items and hands the ticked ones back as exact bytes. Fill sorts the
 * codes and gives each item a readable text plus the raw code under kCodeRole; ticking and
 * collecting go through CodeOf, so the escaped text never returns as a code. Fill also measures
 * the widest item, which FitColumns combines with the viewport width on each fill and resize.
 */
#include "app/check_list_box.h"

#include <algorithm>
#include <vector>

#include <QByteArray>
#include <QFontMetrics>
#include <QResizeEvent>

#include "app/qt_text.h"
#include "db/check_list.h"
#include "db/printable_text.h"

namespace vardeck {

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent) {
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitColumns();
}

void CheckListBox::Fill(const StringList& codes) {
    const std::vector<UnitCode> sorted = CheckListOrder(codes);

    setUpdatesEnabled(false);
    clear();
    const QFontMetrics metrics = fontMetrics();
    QListWidgetItem* widest = nullptr;
    // Starting below zero lets even a text of zero width become the widest, so only an empty list
    // leaves widest null.
    int widestText = -1;
    for (const std::string& code : sorted) {
        const QString shown = ReadableCode(code);
        auto* item = new QListWidgetItem(shown);
        item->setData(kCodeRole, QByteArray::fromStdString(code));
        item->setToolTip(shown);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);  // gives the item its tick box
        addItem(item);
        if (const int width = metrics.horizontalAdvance(shown); width > widestText) {
            widestText = width;
            widest = item;
        }
    }
    // Every item has the same tick box and margins: the widest text makes the widest item.
    widestItem_ = widest ? sizeHintForIndex(indexFromItem(widest)).width() : 0;
    FitColumns();
    setUpdatesEnabled(true);
}

void CheckListBox::TickMatching(const StringList& codes) {
    std::vector<UnitCode> shown;
    shown.reserve(static_cast<std::size_t>(count()));
    // TickCodes answers with positions in this vector, so it must hold one code per row, in row
    // order.
    for (int row = 0; row < count(); ++row) shown.push_back(CodeOf(*item(row)));
    for (std::size_t row : TickCodes(shown, codes.Items()).items) item(static_cast<int>(row))->setCheckState(Qt::Checked);
}

void CheckListBox::SetAllTicked(bool ticked) {
    for (int row = 0; row < count(); ++row) item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

StringList CheckListBox::TickedCodes() const {
    StringList ticked;
    for (int row = 0; row < count(); ++row)
        if (item(row)->checkState() == Qt::Checked) ticked.Add(CodeOf(*item(row)));
    return ticked;
}

std::string CheckListBox::CodeOf(const QListWidgetItem& item) { return item.data(kCodeRole).toByteArray().toStdString(); }

void CheckListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    FitColumns();
}

void CheckListBox::FitColumns() {
    // With a viewport 400 wide, eight columns get 50 each; a widest item of 62 raises that to 62.
    // The 1 keeps the width positive when the viewport is narrower than eight pixels and the list
    // is empty.
    setGridSize(QSize(std::max({1, viewport()->width() / kColumns, widestItem_}), kItemHeight));
}

QString ReadableCode(std::string_view code) { return ToQString(Printable(code)); }

}  // namespace vardeck
