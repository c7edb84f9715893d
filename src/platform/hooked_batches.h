#pragma once

#include <functional>
#include <memory>

#include "platform/file_system.h"

namespace vardeck {

// Which calls of a batch call the hook before they go on: those that reach a
// file (a copy; a staged write or deletion), or also those that finish the
// batch's work (Finish; Flush and MakeNext).
enum class HookedCalls { FileAccess, EveryStep };

// A batch that calls `hook` before the chosen calls and passes every call on
// to `inner`. The hook is held by reference: a batch lives no longer than the
// file system that started it and owns the hook.
std::unique_ptr<CopyBatch> HookCopyBatch(std::unique_ptr<CopyBatch> inner, const std::function<void()>& hook,
                                         HookedCalls calls);
// Null stays null (a file system without write batches).
std::unique_ptr<WriteBatch> HookWriteBatch(std::unique_ptr<WriteBatch> inner, const std::function<void()>& hook,
                                           HookedCalls calls);

}  // namespace vardeck
