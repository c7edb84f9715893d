/*
 * Keeps the list as printable texts with a parallel vector of ticks, and answers tests' questions
 * about what is shown and ticked.
 */
#include "fake_view.h"

#include <algorithm>

#include "db/printable_text.h"

namespace vardeck::test {

void FakeView::FillList(const std::vector<std::string>& codes) {
    items.clear();
    for (const std::string& code : codes) items.push_back(Printable(code));
    // A refill drops every earlier tick, so ticks that should survive a reload must be set again.
    ticks.assign(codes.size(), false);
}

std::vector<std::string> FakeView::Menu() const {
    // In the order of the MenuItem values that index menu.
    static const char* const captions[] = {"DataBase", "Go!", "Check", "Restore"};
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < menu.size(); ++i)
        if (menu[i]) shown.push_back(captions[i]);
    return shown;
}

std::vector<std::string> FakeView::Ticked() const {
    std::vector<std::string> ticked;
    for (std::size_t i = 0; i < items.size() && i < ticks.size(); ++i)
        if (ticks[i]) ticked.push_back(items[i]);
    return ticked;
}

// Only adds ticks, and passes over texts not in the list; it relies on one tick for each item, as
// FillList leaves them.
void FakeView::Tick(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::find(texts.begin(), texts.end(), items[i]) != texts.end()) ticks[i] = true;
}

}  // namespace vardeck::test
