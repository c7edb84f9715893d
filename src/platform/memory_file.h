#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_system.h"

namespace vardeck {

// A file's content read back from memory: one a dry run wrote, or one a run
// has staged and not yet made. Without an identity of its own it is known by
// its size alone.
class MemoryFile : public ReadableFile {
public:
    explicit MemoryFile(std::shared_ptr<const std::vector<std::uint8_t>> content,
                        std::optional<FileIdentity> identity = std::nullopt)
        : content_(std::move(content)), identity_(identity) {}

    std::uint64_t Size() const override { return content_->size(); }
    FileIdentity Identity() const override { return identity_.value_or(FileIdentity{.size = Size()}); }

    IoStatus Read(void* buffer, std::size_t count, std::size_t* got) override {
        const std::size_t n = std::min(count, content_->size() - position_);
        if (n > 0) std::memcpy(buffer, content_->data() + position_, n);
        position_ += n;
        *got = n;
        return IoStatus::Ok();
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> content_;
    std::optional<FileIdentity> identity_;
    std::size_t position_ = 0;
};

}  // namespace vardeck
