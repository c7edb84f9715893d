#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "window/window_view.h"

namespace vardeck::test {

// A window without a toolkit: keeps what it is told, answers the dialogs
// from a queue, and logs the calls that make up the busy protocol.
class FakeView : public WindowView {
public:
    void ShowMenuItem(MenuItem item, bool shown) override { menu[static_cast<std::size_t>(item)] = shown; }
    void ShowList(bool shown) override { listShown = shown; }
    // Keeps each code as the Qt view shows it, for tests to compare.
    void FillList(const std::vector<std::string>& codes) override;
    std::vector<bool> Ticks() const override { return ticks; }
    void SetTicks(const std::vector<bool>& newTicks) override { ticks = newTicks; }
    void SetStatus(const std::string& text) override {
        status = text;
        log.push_back("status " + text);
    }
    void SetWaitCursor(CursorOwner owner, bool waiting) override {
        (owner == CursorOwner::List ? listWaits : windowWaits) = waiting;
        log.push_back(std::string(waiting ? "wait " : "cursor back ") + (owner == CursorOwner::List ? "list" : "window"));
    }
    void RepaintNow() override { log.push_back("repaint"); }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        log.push_back("box " + text);
    }
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        log.push_back("error box " + text);
    }
    std::filesystem::path ChooseFolder(const std::filesystem::path& start) override {
        folderDialogStarts.push_back(start);
        if (chosenFolders.empty()) return start;  // as a cancel
        std::filesystem::path chosen = chosenFolders.front();
        chosenFolders.pop_front();
        return chosen;
    }

    // A step of a long command (a file-system call); logged once per run of steps.
    void Step() {
        if (log.empty() || log.back() != "work") log.push_back("work");
    }

    // Captions of the menu items shown, left to right.
    std::vector<std::string> Menu() const;
    // The texts of the ticked items.
    std::vector<std::string> Ticked() const;
    void Tick(const std::vector<std::string>& texts);

    std::array<bool, 4> menu{true, true, true, true};  // until told otherwise
    bool listShown = false;
    std::vector<std::string> items{"stale"};
    std::vector<bool> ticks{true};
    std::string status = "stale";
    bool listWaits = false;
    bool windowWaits = false;

    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> folderDialogStarts;
    std::deque<std::filesystem::path> chosenFolders;
    std::vector<std::string> log;
};

}  // namespace vardeck::test
