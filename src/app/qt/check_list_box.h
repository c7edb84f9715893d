#pragma once

#include <string>
#include <vector>

#include <QFont>
#include <QListWidget>
#include <QString>

namespace vardeck {

// The multi-column check list: items flow down, then across eight columns
// of equal width, in the order they are given. A column is never narrower
// than the widest item with its tick box, so no text is cut short: where the
// widest does not fit in an eighth, the list takes a smaller font, down to
// kSmallestPointSize, and where it does not fit even then, the columns widen
// and the list scrolls sideways. Each item's tooltip is its text. Typing the
// start of a text moves to the first item that begins with it.
class CheckListBox : public QListWidget {
public:
    static constexpr int kColumns = 8;
    static constexpr int kItemHeight = 13;
    static constexpr double kSmallestPointSize = 6;

    explicit CheckListBox(QWidget* parent);

    // Replaces the items by the texts, none ticked.
    void Fill(const std::vector<QString>& texts);
    std::vector<bool> Ticks() const;
    void SetTicks(const std::vector<bool>& ticks);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A font the list may take, and the width its widest item needs in it.
    struct FontFit {
        QFont font;
        int widestItem;
    };

    void MeasureFonts();
    void FitColumns();

    QFont ownFont_;               // the window's, which the list takes where it can
    std::vector<FontFit> fonts_;  // from ownFont_ down to the smallest
};

}  // namespace vardeck
