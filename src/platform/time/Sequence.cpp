/*
 * Drives coroutines through their waits: each pass picks the runs that are due and resumes the
 * innermost suspended coroutine of each. start takes the coroutine over from its Sequence and runs
 * it to its first wait. resume publishes the run in g_current, and a wait reached from there
 * writes its kind, deadline and frame into that run through beginWait. A co_awaited child joins
 * its parent's run and hands control back when it ends. The passes hold plain pointers to runs
 * kept alive by runs_, so compact belongs between passes, not inside one.
 */
#include "platform/time/Sequence.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/app/Log.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace hp {

namespace {
// The run being resumed right now (sequences run one at a time on the main thread), and the
// scheduler that resumed it.
SequenceRun* g_current = nullptr;
SequenceScheduler* g_scheduler = nullptr;
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

SequenceRun::~SequenceRun() {
    destroyFrames();
}

// Both handles are cleared before destroy() because destructors of the coroutine's locals may come
// back here, and must then find nothing left to destroy. The coroutine has to be suspended at this
// point.
void SequenceRun::destroyFrames() {
    if (root) {
        auto r = root;
        root = {};
        leaf = {};
        r.destroy();  // destroys child sequences held in its frame, innermost last
    }
}

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // Returning the parent's handle continues it at once, within the same resume. After a failure
    // control goes back to the scheduler instead, so a child's exception ends the whole run and
    // the parent cannot catch it.
    if (p.continuation && !(p.run && p.run->failed)) return p.continuation;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("sequence ended by an exception: {}", e.what());
    } catch (...) {
        log::Error("sequence ended by an unknown exception");
    }
    if (run) run->failed = true;
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();
}

// The child takes over as leaf, so a later wake goes straight to it and not through the parent.
// Returning its handle starts it now, since a new Sequence is created suspended.
std::coroutine_handle<> Sequence::await_suspend(std::coroutine_handle<> parent) {
    h_.promise().continuation = parent;
    h_.promise().run = g_current;
    if (g_current) g_current->leaf = h_;
    return h_;
}

bool SequenceHandle::running() const {
    auto r = run_.lock();
    return r && !r->finished && !r->cancelled;
}

// Waiting on a handle is a polled condition. If the target was started earlier and ends in a frame
// pass, the waiter's check comes after it and succeeds in that same pass; a target started later
// is noticed a frame afterwards. The weak pointer keeps the waiter from holding the target alive.
void SequenceHandle::await_suspend(std::coroutine_handle<> h) {
    std::weak_ptr<SequenceRun> target = run_;
    detail::beginWait(h, WaitKind::Until, 0, [target] {
        auto r = target.lock();
        return !r || r->finished || r->cancelled;
    });
}

namespace detail {
void beginWait(std::coroutine_handle<> h, WaitKind kind, double value, std::function<bool()> pred) {
    SequenceRun* run = g_current;
    if (!run || !g_scheduler) {
        log::Error("a wait was awaited outside a started sequence; it will never resume");
        return;
    }
    run->leaf = h;
    run->wait = kind;
    run->setFrame = g_scheduler->frame;
    run->setFixedStep = g_scheduler->fixedStep;
    run->predicate = std::move(pred);
    // Waits are given in float seconds: allow for the float's rounding (at most |value| x 2^-24), so a
    // wait of 0.1f ends on the frame at which 0.1 s have passed, not one frame later.
    const double slack = std::abs(value) * 0x1p-24;
    // For 0.1f value is about 0.1000000015 and slack about 0.000000006, so a wait begun at time 0
    // is due from 0.099999996. kTimeEpsilon alone would miss a clock reading exactly 0.1.
    if (kind == WaitKind::Seconds) run->until = g_scheduler->time + value - slack;
    if (kind == WaitKind::Realtime) run->until = g_scheduler->realtime + value - slack;
}
}  // namespace detail

SequenceScheduler::~SequenceScheduler() {
    clear();
}

SequenceHandle SequenceScheduler::start(Component& owner, Sequence seq) {
    if (!seq.valid()) return {};
    // On this exit seq still owns its coroutine and destroys it without having run any of its
    // body.
    if (!owner.gameObject().activeInHierarchy()) {
        log::Error("sequence not started: object '{}' is inactive", owner.name());
        return {};
    }
    auto run = std::make_shared<SequenceRun>();
    run->order = nextOrder_++;
    run->owner = owner.id();
    // Ownership moves from seq to run->root here; otherwise the coroutine would be destroyed when
    // seq goes out of scope.
    auto h = seq.release();
    h.promise().run = run.get();
    run->root = h;
    run->leaf = h;
    runs_.push_back(run);
    // Ended runs are pruned at each start, which keeps the owner's list from growing with every
    // sequence it has ever started.
    auto& own = owner.sequences_;
    own.erase(
        std::remove_if(own.begin(), own.end(), [](const auto& r) { return r->finished || r->cancelled; }),
        own.end());
    own.push_back(run);
    resume(*run);
    return SequenceHandle(run);
}

void SequenceScheduler::stop(SequenceRun& run) {
    if (run.finished || run.cancelled) return;
    // The flag is set before the frames go, so a stop made from a local's destructor returns at
    // once.
    run.cancelled = true;
    if (!run.running) run.destroyFrames();  // a running one is destroyed when it next waits
}

void SequenceScheduler::resume(SequenceRun& run) {
    // The previous values are restored afterwards because resumes nest: a running sequence may
    // start another, and its own next wait must still be recorded in its own run.
    SequenceRun* prevRun = g_current;
    SequenceScheduler* prevSched = g_scheduler;
    g_current = &run;
    g_scheduler = this;
    run.running = true;
    run.wait = WaitKind::None;
    run.predicate = nullptr;
    auto leaf = run.leaf;
    leaf.resume();
    run.running = false;
    g_current = prevRun;
    g_scheduler = prevSched;
    // failed is tested as well as done() because a child that threw leaves the root suspended
    // halfway, not done.
    if (!run.root || run.root.done() || run.failed) {
        run.finished = true;
        run.destroyFrames();
    } else if (run.cancelled) {
        run.destroyFrames();
    }
}

void SequenceScheduler::resumeFrameWaits(uint64_t f, double t, double rt) {
    frame = f;
    time = t;
    realtime = rt;
    ready_.clear();
    for (auto& r : runs_) {
        // Waits begun in frame f are passed over even when already due: WaitSeconds(0) begun in
        // frame 10 wakes in the pass for frame 11.
        if (r->finished || r->cancelled || r->running || r->setFrame >= f) continue;
        switch (r->wait) {
            case WaitKind::Frame:
                ready_.push_back(r.get());
                break;
            case WaitKind::Seconds:
                if (t + kTimeEpsilon >= r->until) ready_.push_back(r.get());
                break;
            case WaitKind::Realtime:
                if (rt + kTimeEpsilon >= r->until) ready_.push_back(r.get());
                break;
            case WaitKind::Until:
                ready_.push_back(r.get());
                break;  // predicate checked in order below
            default:
                break;
        }
    }
    // Copy: resumed sequences may start others (which append to runs_, not to this list).
    std::vector<SequenceRun*> batch;
    batch.swap(ready_);
    for (SequenceRun* r : batch) {
        // Checked again because a sequence resumed earlier in this batch may have stopped this
        // one.
        if (r->finished || r->cancelled || r->running) continue;
        if (r->wait == WaitKind::Until) {
            bool go = true, threw = false;
            try {
                // The condition is evaluated at the run's own turn, so it sees what earlier
                // sequences changed in this pass.
                go = !r->predicate || r->predicate();
            } catch (const std::exception& e) {
                threw = true;
                log::Error("sequence wait condition failed: {}", e.what());
            } catch (...) {
                threw = true;
                log::Error("sequence wait condition failed");
            }
            if (threw) {
                // An exception in a sequence ends it; its condition never held, so it does not resume.
                r->failed = true;
                r->finished = true;
                r->destroyFrames();
                continue;
            }
            if (!go) continue;
        }
        resume(*r);
    }
    // Swapping the emptied list back lets ready_ reuse its memory in the next frame.
    batch.clear();
    ready_.swap(batch);
}

void SequenceScheduler::resumeFixedWaits(uint64_t step) {
    fixedStep = step;
    std::vector<SequenceRun*> batch;
    for (auto& r : runs_) {
        // The step must grow from call to call: a wait begun at step 5 is due in the call for step
        // 6.
        if (!r->finished && !r->cancelled && !r->running && r->wait == WaitKind::FixedStep &&
            r->setFixedStep < step)
            batch.push_back(r.get());
    }
    for (SequenceRun* r : batch) {
        if (!r->finished && !r->cancelled && r->wait == WaitKind::FixedStep) resume(*r);
    }
}

void SequenceScheduler::resumeEndOfFrame(uint64_t f) {
    std::vector<SequenceRun*> batch;
    for (auto& r : runs_) {
        // Unlike the frame waits, one begun in this same frame qualifies. The batch is complete
        // before anything resumes, so a sequence that loops on EndOfFrame runs once per call.
        if (!r->finished && !r->cancelled && !r->running && r->wait == WaitKind::EndOfFrame &&
            r->setFrame <= f)
            batch.push_back(r.get());
    }
    for (SequenceRun* r : batch) {
        if (!r->finished && !r->cancelled && r->wait == WaitKind::EndOfFrame) resume(*r);
    }
}

void SequenceScheduler::compact() {
    // A running run is kept even if stopped, as resume still uses it. remove_if preserves the
    // start order of the rest.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [](const auto& r) { return (r->finished || r->cancelled) && !r->running; }),
                runs_.end());
}

void SequenceScheduler::clear() {
    // The list is moved out first, so destructors that reach this scheduler while frames are
    // destroyed do not disturb the loop.
    auto runs = std::move(runs_);
    runs_.clear();
    for (auto& r : runs) {
        r->cancelled = true;
        r->destroyFrames();
    }
}

size_t SequenceScheduler::activeCount() const {
    return static_cast<size_t>(std::count_if(runs_.begin(), runs_.end(),
                                             [](const auto& r) { return !r->finished && !r->cancelled; }));
}

}  // namespace hp
