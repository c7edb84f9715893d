/*
 * Lays checkable texts out in columns and picks the font that suits the current width. Filling the
 * list measures its widest item once in each candidate font; the widths stay in fonts_, so a
 * resize only looks them up and sets font and grid again. Ticks are read and written by row, in
 * the order of the texts given.
 */
#include "app/qt/check_list_box.h"

#include <algorithm>

#include <QFontMetrics>
#include <QResizeEvent>


namespace vardeck {

CheckListBox::CheckListBox(QWidget* parent) : QListWidget(parent), ownFont_(font()) {
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    FitColumns();
}

void CheckListBox::Fill(const std::vector<QString>& texts) {
    setUpdatesEnabled(false);
    clear();
    for (const QString& shown : texts) {
        auto* item = new QListWidgetItem(shown);
        item->setToolTip(shown);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);  // gives the item its tick box
        addItem(item);
    }
    // Measuring leaves the list in the last font tried, so FitColumns must follow to set the
    // chosen one.
    MeasureFonts();
    FitColumns();
    setUpdatesEnabled(true);
}

std::vector<bool> CheckListBox::Ticks() const {
    std::vector<bool> ticks(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row) ticks[static_cast<std::size_t>(row)] = item(row)->checkState() == Qt::Checked;
    return ticks;
}

// Ticks beyond the last row are ignored, and rows beyond the last tick keep their state.
void CheckListBox::SetTicks(const std::vector<bool>& ticks) {
    for (int row = 0; row < count() && static_cast<std::size_t>(row) < ticks.size(); ++row)
        item(row)->setCheckState(ticks[static_cast<std::size_t>(row)] ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    FitColumns();
}

// Every item has the same tick box and margins: in each font, the widest text
// makes the widest item.
void CheckListBox::MeasureFonts() {
    fonts_.clear();
    if (count() == 0) return;
    // From 8 points this tries 8, 7.5, 7, 6.5 and 6: largest first, the order FitColumns relies
    // on.
    for (double size = ownFont_.pointSizeF(); size >= kSmallestPointSize; size -= 0.5) {
        QFont candidate = ownFont_;
        candidate.setPointSizeF(size);
        const QFontMetrics metrics(candidate);
        int widestRow = 0;
        int widestText = -1;
        for (int row = 0; row < count(); ++row) {
            if (const int width = metrics.horizontalAdvance(item(row)->text()); width > widestText) {
                widestText = width;
                widestRow = row;
            }
        }
        // The size hint is worked out in the list's current font, so the candidate has to be set
        // first.
        setFont(candidate);
        fonts_.push_back({candidate, sizeHintForIndex(indexFromItem(item(widestRow))).width()});
    }
}

void CheckListBox::FitColumns() {
    const int eighth = std::max(1, viewport()->width() / kColumns);
    if (fonts_.empty()) {
        setFont(ownFont_);
        setGridSize(QSize(eighth, kItemHeight));
        return;
    }
    // The largest font whose widest item fits in an eighth; else the window's, in wider columns.
    const auto fits = std::find_if(fonts_.begin(), fonts_.end(), [&](const FontFit& f) { return f.widestItem <= eighth; });
    // In a viewport of 440 pixels an eighth is 55: widest items of 60, 57 and 54 pixels at 8, 7.5
    // and 7 points choose 7 points.
    const FontFit& chosen = fits != fonts_.end() ? *fits : fonts_.front();
    if (font() != chosen.font) setFont(chosen.font);
    setGridSize(QSize(std::max(eighth, chosen.widestItem), kItemHeight));
}

}  // namespace vardeck
