#pragma once

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/win32/win32_io.h"

namespace vardeck {

// An opened file, read at its own position: a second handle of a held file
// shares the position of the handle that holds it. Its first bytes may have
// been read already (a file opened ahead); the rest is read from the handle.
class Win32ReadableFile : public ReadableFile {
public:
    Win32ReadableFile(win32::Handle file, const FileIdentity& identity, std::vector<std::uint8_t> head = {})
        : file_(std::move(file)), identity_(identity), head_(std::move(head)) {}
    std::uint64_t Size() const override { return identity_.size; }
    FileIdentity Identity() const override { return identity_; }
    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        *got = 0;
        if (position_ < head_.size()) {
            *got = std::min(count, head_.size() - static_cast<std::size_t>(position_));
            std::memcpy(out, head_.data() + position_, *got);
            position_ += *got;
        }
        while (*got < count) {
            const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - *got, 1u << 30));
            DWORD read = 0;
            if (!win32::ReadAt(file_.get(), position_, out + *got, ask, &read)) return win32::LastStatus();
            if (read == 0) break;
            *got += read;
            position_ += read;
        }
        return IoStatus::Ok();
    }

private:
    win32::Handle file_;
    FileIdentity identity_;
    std::vector<std::uint8_t> head_;
    std::uint64_t position_ = 0;
};

}  // namespace vardeck
