#include "state/rewind.h"

#include <cstring>
#include <deque>
#include <memory>

#include "config/config.h"
#include "machine/memory.h"
#include "state/machine_state.h"

namespace {

constexpr size_t PAGE_SIZE = 1024;
constexpr int MAIN_PAGES = int(sizeof main_memory.bytes / PAGE_SIZE);
constexpr int EXT_PAGES = int(sizeof(ExtVideoRam) / PAGE_SIZE);
constexpr size_t SLOT_SIZE = sizeof bank_store.slots[0];
constexpr int SLOTS = 256;
// Expansion slots a frame copies into the newest keyframe: the 4 MB in 32
// frames, well before the next keyframe, at 128 KB a frame.
constexpr int SLOTS_PER_FRAME = 8;

size_t live_page_bytes; // every page any keyframe still holds

// A page counts itself in and out of the history's memory.
template <size_t Size> struct Page {
    uint8_t bytes[Size];
    explicit Page(const uint8_t *from) {
        std::memcpy(bytes, from, Size);
        live_page_bytes += sizeof *this;
    }
    ~Page() { live_page_bytes -= sizeof *this; }
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;
};
using SmallPage = Page<PAGE_SIZE>;
using SlotPage = Page<SLOT_SIZE>;

struct Keyframe {
    int64_t frame;
    MachineRegisters registers;
    std::shared_ptr<const SmallPage> main[MAIN_PAGES];
    std::shared_ptr<const SmallPage> ext[EXT_PAGES];
    std::shared_ptr<const SlotPage> slots[SLOTS]; // null: all zeros
};

struct RewindHistory {
    std::deque<std::unique_ptr<Keyframe>> keyframes;
    int64_t frame_now;
    int32_t seconds = REWIND_DEFAULT_SECONDS;
    size_t budget = REWIND_DEFAULT_BUDGET;
};
RewindHistory history;

// The newest keyframe takes the 64 KB at once and the expansion's changed
// slots over the frames after it, so that no frame pays for 4 MB. Until a
// slot is copied its keyframe holds the slot's page of the keyframe before
// (or none); the slot itself cannot change meanwhile but by being paged
// out, which copies it first (bank_slot_keep).
struct PendingSlots {
    Keyframe *keyframe; // null: none pending
    uint8_t order[SLOTS];
    int count, next;
};
PendingSlots pending;

size_t history_bytes() {
    return history.keyframes.size() * sizeof(Keyframe) + live_page_bytes;
}

// The page as it is in memory now: the previous keyframe's when unchanged.
template <size_t Size>
std::shared_ptr<const Page<Size>> page_now(const uint8_t *now,
                                           const std::shared_ptr<const Page<Size>> &before) {
    if (before && std::memcmp(before->bytes, now, Size) == 0) return before;
    return std::make_shared<const Page<Size>>(now);
}

bool all_zero(const uint8_t *bytes, size_t count) {
    static const uint8_t zeros[SLOT_SIZE] = {};
    return std::memcmp(bytes, zeros, count) == 0;
}

// The slot as it is now into the pending keyframe.
void slot_copy(int s) {
    bank_slots_pending[s] = 0;
    std::shared_ptr<const SlotPage> &page = pending.keyframe->slots[s];
    if (page)
        page = page_now<SLOT_SIZE>(bank_store.slots[s], page);
    else if (!all_zero(bank_store.slots[s], SLOT_SIZE))
        page = std::make_shared<const SlotPage>(bank_store.slots[s]);
}

void slot_keep(int s) {
    if (pending.keyframe) slot_copy(s);
}

// Copies up to `most` pending slots; the keyframe is complete after the last.
void pending_copy(int most) {
    if (!pending.keyframe) return;
    while (most > 0 && pending.next < pending.count) {
        const int s = pending.order[pending.next++];
        if (bank_slots_pending[s] == 0) continue; // paged out and copied already
        slot_copy(s);
        most--;
    }
    if (pending.next == pending.count) pending.keyframe = nullptr;
}

// The pending keyframe is going: its slots need no copy.
void pending_drop() {
    std::memset(bank_slots_pending, 0, sizeof bank_slots_pending);
    pending.keyframe = nullptr;
}

void history_trim() {
    const int64_t keep_frames = int64_t(history.seconds) * 50;
    while (!history.keyframes.empty() &&
           (history_bytes() > history.budget ||
            history.frame_now - history.keyframes.front()->frame > keep_frames)) {
        if (history.keyframes.front().get() == pending.keyframe) pending_drop();
        history.keyframes.pop_front();
    }
}

void keyframe_restore(const Keyframe &k) {
    machine_registers_apply(k.registers);
    for (int i = 0; i < MAIN_PAGES; i++)
        std::memcpy(main_memory.bytes + i * PAGE_SIZE, k.main[i]->bytes, PAGE_SIZE);
    for (int i = 0; i < EXT_PAGES; i++)
        std::memcpy(ext_video_ram.bytes + i * PAGE_SIZE, k.ext[i]->bytes, PAGE_SIZE);
    for (int s = 0; s < SLOTS; s++) {
        if (k.slots[s])
            std::memcpy(bank_store.slots[s], k.slots[s]->bytes, SLOT_SIZE);
        else
            std::memset(bank_store.slots[s], 0, SLOT_SIZE);
    }
    // The expansion is this keyframe's again.
    std::memset(bank_slots_written, 0, sizeof bank_slots_written);
    machine_state_redraw();
    history.frame_now = k.frame;
}

// Puts back the newest keyframe at or before `frame` and drops the later ones.
bool go_back_to(int64_t frame) {
    rewind_keyframe_finish();
    while (!history.keyframes.empty() && history.keyframes.back()->frame > frame &&
           history.keyframes.size() > 1)
        history.keyframes.pop_back();
    if (history.keyframes.empty()) return false;
    keyframe_restore(*history.keyframes.back());
    return true;
}

} // namespace

void rewind_configure(int32_t seconds, size_t budget_bytes) {
    history.seconds = seconds < 0 ? 0 : seconds > REWIND_MAX_SECONDS ? REWIND_MAX_SECONDS : seconds;
    history.budget = budget_bytes;
    if (history.seconds == 0) rewind_clear();
    history_trim();
}

void rewind_clear() {
    pending_drop();
    history.keyframes.clear();
    // The next keyframe looks at every slot.
    std::memset(bank_slots_written, 1, sizeof bank_slots_written);
    history.frame_now = 0;
}

void rewind_take_keyframe() {
    if (history.seconds == 0) return;
    rewind_keyframe_finish(); // the keyframe before is complete
    auto k = std::make_unique<Keyframe>();
    const Keyframe *before = history.keyframes.empty() ? nullptr : history.keyframes.back().get();
    k->frame = history.frame_now;
    machine_registers_capture(&k->registers);
    static const std::shared_ptr<const SmallPage> none;
    for (int i = 0; i < MAIN_PAGES; i++)
        k->main[i] =
            page_now<PAGE_SIZE>(main_memory.bytes + i * PAGE_SIZE, before ? before->main[i] : none);
    for (int i = 0; i < EXT_PAGES; i++)
        k->ext[i] = page_now<PAGE_SIZE>(ext_video_ram.bytes + i * PAGE_SIZE,
                                        before ? before->ext[i] : none);
    // A slot of the expansion changes only when it is paged out; the others
    // are the keyframe before's, and the changed ones are copied later.
    pending.keyframe = k.get();
    pending.count = pending.next = 0;
    bank_slot_keep = slot_keep;
    for (int s = 0; s < SLOTS; s++) {
        if (before) k->slots[s] = before->slots[s];
        if (bank_slots_written[s] != 0 || before == nullptr) {
            bank_slots_pending[s] = 1;
            pending.order[pending.count++] = uint8_t(s);
        }
        bank_slots_written[s] = 0;
    }
    if (pending.count == 0) pending.keyframe = nullptr;
    // A keyframe for the same frame replaces the one there.
    if (before && before->frame == k->frame) history.keyframes.pop_back();
    history.keyframes.push_back(std::move(k));
    history_trim();
}

void rewind_frame_end() {
    if (history.seconds == 0) return;
    history.frame_now++;
    if (history.frame_now % REWIND_FRAMES_PER_KEYFRAME == 0) {
        rewind_take_keyframe();
    } else if (pending.keyframe) {
        pending_copy(SLOTS_PER_FRAME);
        history_trim();
    }
}

void rewind_keyframe_finish() {
    if (!pending.keyframe) return;
    pending_copy(SLOTS);
    history_trim();
}

bool rewind_step_back() {
    return go_back_to(history.frame_now - 1);
}

bool rewind_back_seconds(int32_t seconds) {
    return go_back_to(history.frame_now - int64_t(seconds) * 50 + REWIND_FRAMES_PER_KEYFRAME / 2);
}

RewindFigures rewind_figures() {
    RewindFigures f{};
    f.keyframes = int32_t(history.keyframes.size());
    if (!history.keyframes.empty()) {
        f.oldest_frame = history.keyframes.front()->frame;
        f.newest_frame = history.keyframes.back()->frame;
    }
    f.frame_now = history.frame_now;
    f.bytes = history_bytes();
    f.budget = history.budget;
    return f;
}
