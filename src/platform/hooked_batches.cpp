/*
 * Wraps copy and write batches so that a callback runs before chosen calls reach the inner batch.
 * The wrapper owns the inner batch, while the callback stays with the caller and is only referred
 * to. Calls that touch a file run it under either setting, those that complete work only under
 * EveryStep, and the remaining ones pass straight through. Since the callback comes first, one
 * that throws keeps the call from reaching the inner batch.
 */
#include "platform/hooked_batches.h"

namespace vardeck {
namespace {

// Copying a Hook copies the reference, not the function, so a function assigned to the caller's
// variable later is the one that runs.
class Hook {
public:
    Hook(const std::function<void()>& hook, HookedCalls calls) : hook_(hook), calls_(calls) {}

    void FileAccess() const {
        // An empty std::function would throw when called; here it means no hook.
        if (hook_) hook_();
    }
    // Two copies and a Finish run the hook twice under FileAccess and three times under EveryStep.
    void Step() const {
        if (calls_ == HookedCalls::EveryStep) FileAccess();
    }

private:
    const std::function<void()>& hook_;
    HookedCalls calls_;
};

class HookedCopyBatch : public CopyBatch {
public:
    HookedCopyBatch(std::unique_ptr<CopyBatch> inner, Hook hook) : inner_(std::move(inner)), hook_(hook) {}

    CopyResult Copy(const FilePath& source, const FilePath& target) override {
        hook_.FileAccess();
        return inner_->Copy(source, target);
    }

    CopyResult CopyBeforeReplacing(const FilePath& source, const FilePath& target) override {
        hook_.FileAccess();
        return inner_->CopyBeforeReplacing(source, target);
    }

    IoStatus Finish() override {
        hook_.Step();
        return inner_->Finish();
    }

    std::vector<FilePath> TakeLeftOut() override { return inner_->TakeLeftOut(); }
    // Each copy is still a step of its own where it is made.
    void SourcesToCome(std::span<const FilePath> sources) override { inner_->SourcesToCome(sources); }
    void CopiesToCome(std::span<const FileLink> copies) override { inner_->CopiesToCome(copies); }

private:
    std::unique_ptr<CopyBatch> inner_;
    Hook hook_;
};

class HookedWriteBatch : public WriteBatch {
public:
    HookedWriteBatch(std::unique_ptr<WriteBatch> inner, Hook hook) : inner_(std::move(inner)), hook_(hook) {}

    IoStatus Write(const FilePath& file, std::span<const std::uint8_t> data, const std::optional<FileIdentity>* expected,
                   FileIdentity* staged) override {
        hook_.FileAccess();
        return inner_->Write(file, data, expected, staged);
    }

    IoStatus Delete(const FilePath& file, const FileIdentity& expected) override {
        hook_.FileAccess();
        return inner_->Delete(file, expected);
    }

    void Flush() override {
        hook_.Step();
        inner_->Flush();
    }

    // Under EveryStep the hook runs once for each call, so between two staged changes as well as
    // before the first.
    IoStatus MakeNext() override {
        hook_.Step();
        return inner_->MakeNext();
    }

    void SkipNext() override { inner_->SkipNext(); }
    bool Done() const override { return inner_->Done(); }

private:
    std::unique_ptr<WriteBatch> inner_;
    Hook hook_;
};

}  // namespace

std::unique_ptr<CopyBatch> HookCopyBatch(std::unique_ptr<CopyBatch> inner, const std::function<void()>& hook,
                                         HookedCalls calls) {
    return std::make_unique<HookedCopyBatch>(std::move(inner), Hook(hook, calls));
}

std::unique_ptr<WriteBatch> HookWriteBatch(std::unique_ptr<WriteBatch> inner, const std::function<void()>& hook,
                                           HookedCalls calls) {
    // A wrapper around null would look like a usable batch to a caller that tests the pointer.
    if (!inner) return nullptr;
    return std::make_unique<HookedWriteBatch>(std::move(inner), Hook(hook, calls));
}

}  // namespace vardeck
