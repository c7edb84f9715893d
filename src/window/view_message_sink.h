#pragma once

#include <string>

#include "db/message_sink.h"
#include "window/window_view.h"

namespace vardeck {

// The plain messages the core shows in the middle of a load go to the view's box.
class ViewMessageSink : public MessageSink {
public:
    explicit ViewMessageSink(WindowView& view) : view_(view) {}
    void ShowMessage(const std::string& text) override { view_.ShowMessage(text); }

private:
    WindowView& view_;
};

}  // namespace vardeck
