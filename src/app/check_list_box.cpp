#include "app/check_list_box.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QFontMetrics>
#include <QResizeEvent>

#include "platform/text_case.h"

namespace vardeck {
namespace {

bool SortsBeforeIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
    });
}

}  // namespace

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
    std::vector<std::string> sorted(codes.begin(), codes.end());
    std::stable_sort(sorted.begin(), sorted.end(), SortsBeforeIgnoringCase);

    setUpdatesEnabled(false);
    clear();
    const QFontMetrics metrics = fontMetrics();
    QListWidgetItem* widest = nullptr;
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
    std::unordered_map<std::string, int> firstRow;
    for (int row = count() - 1; row >= 0; --row) firstRow[FoldCase(CodeOf(*item(row)))] = row;
    for (const std::string& code : codes) {
        auto found = firstRow.find(FoldCase(code));
        if (found != firstRow.end()) item(found->second)->setCheckState(Qt::Checked);
    }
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
    setGridSize(QSize(std::max({1, viewport()->width() / kColumns, widestItem_}), kItemHeight));
}

QString ReadableCode(std::string_view code) {
    QString shown;
    for (char c : code) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7e && c != '\\')
            shown += QLatin1Char(c);
        else
            shown += QString::asprintf("\\x%02X", byte);
    }
    return shown;
}

}  // namespace vardeck
