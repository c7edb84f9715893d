#pragma once

#include <memory>
#include <utility>

#include "platform/forwarding_file_system.h"
#include "platform/native_file_system.h"

namespace vardeck::test {

// The platform's own file system, as a value a test or fixture holds (and a
// class a test's double derives from).
class NativeFileSystem : public ForwardingFileSystem {
public:
    NativeFileSystem() : NativeFileSystem(MakeNativeFileSystem()) {}

private:
    explicit NativeFileSystem(std::unique_ptr<FileSystem> native)
        : ForwardingFileSystem(*native), native_(std::move(native)) {}

    std::unique_ptr<FileSystem> native_;
};

}  // namespace vardeck::test
