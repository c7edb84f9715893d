#pragma once

#include <string>
#include <string_view>

#include <QListWidget>
#include <QString>

#include "db/string_list.h"

namespace vardeck {

// The multi-column check list of unit codes: items flow down, then across
// eight columns of equal width, sorted ascending without regard to letter
// case. A column is never narrower than the widest code with its tick box,
// so no code is cut short; where the codes do not fit in eight, the list
// scrolls sideways. Each item keeps the code's exact bytes; its text (and
// its tooltip) is only for reading.
class CheckListBox : public QListWidget {
public:
    static constexpr int kColumns = 8;
    static constexpr int kItemHeight = 13;
    static constexpr int kCodeRole = Qt::UserRole;

    explicit CheckListBox(QWidget* parent);

    // Replaces the items by the codes, sorted, none ticked.
    void Fill(const StringList& codes);
    // Ticks, for each code, the first item equal to it without regard to
    // letter case. Codes that match no item are passed over; nothing is unticked.
    void TickMatching(const StringList& codes);
    void SetAllTicked(bool ticked);
    // The codes of the ticked items, first item to last.
    StringList TickedCodes() const;

    static std::string CodeOf(const QListWidgetItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitColumns();

    int widestItem_ = 0;  // the width the widest code needs, tick box and margins included
};

// A code as the list shows it, in the form the command-line tool prints and
// accepts: printable ASCII as it is, any other byte (and "\") as "\xNN".
QString ReadableCode(std::string_view code);

}  // namespace vardeck
