// PosixFileSystem::StartLinking: the thousands of second names a run's record
// gives its backup copies, made by one thread while the caller goes on making
// the copies. Links into one folder wait for each other in the kernel, so one
// thread beside the caller is all that gains. The thread makes only a link
// LinkFile would make at once: a regular source of exactly that name and a
// name no entry bears, as the folders' listings tell, checked after the link
// as LinkFile checks it. Anything else (a name taken meanwhile, a file system
// without hard links, a source replaced) is left to LinkFile on the caller's
// thread when the caller takes it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/work_ahead.h"

namespace vardeck {

constexpr std::size_t kBatch = 64;

class PosixLinkQueue final : public LinkQueue {
public:
    explicit PosixLinkQueue(PosixFileSystem& fs) : fs_(fs) {}
    ~PosixLinkQueue() override;
    PosixLinkQueue(const PosixLinkQueue&) = delete;
    PosixLinkQueue& operator=(const PosixLinkQueue&) = delete;

    void Add(const FileLink& link) override;
    IoStatus Take() override;
    bool Ready() override;

private:
    struct Item {
        FileLink link;
        // Both set only where the thread may make the link.
        std::shared_ptr<posix::Descriptor> from;
        std::shared_ptr<posix::Descriptor> to;
        std::string toKey;
        bool made = false;
    };

    void Work();
    static void LinkAtOnce(Item& item);
    // Enough links added and not made to wake the thread for; under the mutex.
    bool BatchWaiting() const { return added_ - done_ >= kBatch; }
    Item& At(std::size_t number) { return items_[number - first_]; }

    PosixFileSystem& fs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Added at the back by the caller while the thread works on later ones
    // than any taken, and dropped at the front once taken: a deque keeps the
    // elements the thread holds where they are.
    std::deque<Item> items_;
    std::size_t first_ = 0;  // the number of the item at the front
    std::size_t added_ = 0;  // items added; numbers count from the first
    std::size_t done_ = 0;   // items the thread is through with, in order
    std::size_t taken_ = 0;  // items the caller has taken
    bool stopping_ = false;
    bool hurry_ = false;  // the caller waits: every link added is made at once
    bool alone_ = false;  // no thread could be started: every link is made at its Take
    std::thread thread_;
};

void PosixLinkQueue::LinkAtOnce(Item& item) {
    if (!item.from) return;
    const int to = item.to->get();
    const char* name = item.link.link.leaf.c_str();
    if (linkat(item.from->get(), item.link.existing.leaf.c_str(), to, name, 0) != 0) return;
    struct stat st {};
    if (fstatat(to, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        item.made = true;
        return;
    }
    unlinkat(to, name, 0);
}

void PosixLinkQueue::Work() {
    std::vector<Item*> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (done_ < added_ && (hurry_ || BatchWaiting())); });
        if (stopping_) return;
        // A batch of the links waiting, taken under one lock: the caller adds
        // one at a time, and a lock taken for each link would meet the caller's.
        batch.clear();
        for (std::size_t k = done_; k < added_ && batch.size() < kBatch; ++k) batch.push_back(&At(k));
        lock.unlock();
        for (Item* item : batch) LinkAtOnce(*item);
        lock.lock();
        done_ += batch.size();
        changed_.notify_all();
    }
}

void PosixLinkQueue::Add(const FileLink& link) {
    // Here, on the caller's thread, which alone touches the folders opened.
    Item item{link, nullptr, nullptr, {}, false};
    int error = 0;
    PosixFileSystem::Folder* from = fs_.FolderOf(link.existing.folder, &error);
    PosixFileSystem::Folder* to = from ? fs_.FolderOf(link.link.folder, &error) : nullptr;
    if (to && !IsUnsafeComponent(link.existing.leaf) && !IsUnsafeComponent(link.link.leaf)) {
        const std::optional<PosixFileSystem::Entry> source = fs_.Listed(*from, link.existing.leaf);
        const std::optional<PosixFileSystem::Entry> target = fs_.Listed(*to, link.link.leaf);
        if (source && source->exists && target && !target->exists) {
            item.from = from->fd;
            item.to = to->fd;
            item.toKey = to->key;
        }
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        ++added_;
        // Those taken before a thread starts were made at their Take.
        if (!thread_.joinable()) done_ = taken_;
        // Woken for a batch, not for each link: each wake is a system call on both sides.
        wake = BatchWaiting();
    }
    // A single link (a run's record keeping one copy) gains nothing from a thread.
    if (added_ >= 2 && !thread_.joinable() && !alone_) {
        std::optional<std::thread> thread = ThreadIfPossible([this] { Work(); });
        if (thread)
            thread_ = std::move(*thread);
        else
            alone_ = true;
    }
    if (wake) changed_.notify_all();
}

IoStatus PosixLinkQueue::Take() {
    Item* item = nullptr;
    {
        std::unique_lock lock(mutex_);
        // Those taken before are through with: the thread works only past them.
        for (; first_ < taken_; ++first_) items_.pop_front();
        const std::size_t number = taken_++;
        if (thread_.joinable() && done_ <= number) {
            hurry_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return done_ > number; });
        }
        item = &At(number);
    }
    if (item->made) {
        fs_.NoteCreated(item->toKey, item->link.link.leaf, FolderListing::Type::Regular);
        return IoStatus::Ok();
    }
    return fs_.LinkFile(item->link.existing, item->link.link);
}

bool PosixLinkQueue::Ready() {
    const std::lock_guard lock(mutex_);
    return done_ > taken_;
}

PosixLinkQueue::~PosixLinkQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Links the thread made that the caller never took (it stopped at a failure) go again.
    for (std::size_t k = taken_; k < done_; ++k)
        if (At(k).made) unlinkat(At(k).to->get(), At(k).link.link.leaf.c_str(), 0);
}

std::unique_ptr<LinkQueue> PosixFileSystem::StartLinking() { return std::make_unique<PosixLinkQueue>(*this); }

}  // namespace vardeck
