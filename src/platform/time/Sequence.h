#pragma once
// Timed sequences: C++20 coroutines owned by a behaviour and resumed by the engine's frame loop.
//
//     Sequence GameManager::WinSequence() {
//         log::Info("LIne2");
//         co_await WaitSeconds(1.0f);   // scaled time
//         ...
//     }
//     StartSequence(WinSequence());
//
// A started sequence runs at once until its first wait. Awaitables:
//   WaitSeconds(s)   scaled game seconds (time scale applies; 0 waits one frame)
//   WaitRealtime(s)  unscaled seconds
//   NextFrame()      resumes in the next frame
//   EndOfFrame()     resumes at the end of this frame (after LateUpdate and the interface)
//   NextFixedStep()  resumes after the next fixed step's physics
//   Until(pred)      resumes in the first later frame where pred() is true
//   another Sequence (co_await Child()) runs it inside this one and continues when it ends;
//   a SequenceHandle waits for an independently started sequence to end.
// Frame waits (seconds, realtime, next frame, until) resume after Update, in the order the sequences
// were started, never in the frame the wait began. Deactivating or destroying the owner's object ends
// its sequences: their frames are destroyed and locals run their destructors. A sequence may
// deactivate or destroy its own object: it runs on to its next wait and then ends. Disabling only the
// component does not stop its sequences. An exception escaping a sequence is logged and ends it.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace hp {

class Component;
class Engine;

enum class WaitKind { None, Seconds, Realtime, Frame, EndOfFrame, FixedStep, Until };

/// The scheduler's record of one started sequence (its outermost coroutine and current wait).
struct SequenceRun {
    uint64_t order = 0;            // start order
    ObjectId owner;                // owning component
    std::coroutine_handle<> root;  // outermost coroutine (owned)
    std::coroutine_handle<> leaf;  // innermost suspended coroutine (resumed on wake)
    WaitKind wait = WaitKind::None;
    double until = 0.0;               // Seconds / Realtime deadline
    uint64_t setFrame = 0;            // frame in which the wait began
    uint64_t setFixedStep = 0;        // fixed step count when the wait began
    std::function<bool()> predicate;  // Until
    bool running = false;
    bool finished = false;
    bool cancelled = false;
    bool failed = false;
    ~SequenceRun();
    void destroyFrames();
};

/// The coroutine type of a sequence. Move-only; owns its coroutine until started.
class [[nodiscard]] Sequence {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // parent waiting on this one
        SequenceRun* run = nullptr;            // the run this coroutine executes in

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a Sequence runs it as a child of the awaiting sequence.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent);
    void await_resume() const noexcept {}

private:
    friend class SequenceScheduler;
    explicit Sequence(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    std::coroutine_handle<promise_type> h_;
};

/// Names a started sequence: stop it, ask whether it is running, or co_await its end.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<SequenceRun> r) : run_(std::move(r)) {}
    /// True while the sequence has neither finished nor been stopped.
    bool running() const;
    bool await_ready() const { return !running(); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const {}
    const std::weak_ptr<SequenceRun>& run() const { return run_; }

private:
    std::weak_ptr<SequenceRun> run_;
};

namespace detail {
/// Records the current run's wait; the awaitables below call it.
void beginWait(std::coroutine_handle<> h, WaitKind kind, double value, std::function<bool()> pred = {});
}  // namespace detail

struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::beginWait(h, WaitKind::Seconds, seconds); }
    void await_resume() const noexcept {}
};
struct WaitRealtime {
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::beginWait(h, WaitKind::Realtime, seconds); }
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::beginWait(h, WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::beginWait(h, WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};
struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { detail::beginWait(h, WaitKind::FixedStep, 0); }
    void await_resume() const noexcept {}
};
struct Until {
    explicit Until(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        detail::beginWait(h, WaitKind::Until, 0, std::move(pred));
    }
    void await_resume() const noexcept {}
};

/// Owns every started sequence of one engine and resumes them at the frame's points.
class SequenceScheduler {
public:
    SequenceScheduler() = default;
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    /// Starts `seq` owned by `owner` and runs it to its first wait. An empty sequence gives an empty handle.
    SequenceHandle start(Component& owner, Sequence seq);
    /// Stops one run (its frames are destroyed now, or when it next waits if it is running).
    void stop(SequenceRun& run);
    /// Frame waits (seconds, realtime, next frame, until); called after Update.
    void resumeFrameWaits(uint64_t frame, double time, double realtime);
    /// Fixed-step waits; called after each fixed step's physics.
    void resumeFixedWaits(uint64_t fixedStep);
    /// End-of-frame waits.
    void resumeEndOfFrame(uint64_t frame);
    /// Drops finished and stopped runs; called once per frame.
    void compact();
    /// Destroys every run (engine shutdown).
    void clear();

    size_t activeCount() const;

    /// Current engine clocks, read by beginWait.
    uint64_t frame = 0;
    uint64_t fixedStep = 0;
    double time = 0.0;
    double realtime = 0.0;

private:
    void resume(SequenceRun& run);
    uint64_t nextOrder_ = 1;
    std::vector<std::shared_ptr<SequenceRun>> runs_;  // in start order
    std::vector<SequenceRun*> ready_;                 // scratch list for one resume pass
};

}  // namespace hp
