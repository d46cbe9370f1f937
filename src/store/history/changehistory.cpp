/*
 * Keeps undo and redo steps as deltas between whole texts, the next step to take at the back of
 * each deque. A recorded change gets its hashes and delta from a thread of its own, and whoever
 * needs them first waits for it. Undoing or redoing only works out a Move, with the new text and
 * the steps turned round, and leaves both deques alone. made() then shifts those steps across, so
 * nothing may be recorded between working out a Move and handing it over.
 */
#include "changehistory.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// The texts are shared, not copied, with the thread that works it out, and
// let go as soon as it has: the task stays with the step as long as the
// step lives, and two whole texts for each step kept would be hundreds of MB.
ChangeHistory::Step stepBetween(std::uint64_t serial, const QString& label, HeldText from,
                                HeldText to) {
    ChangeHistory::Step step;
    step.serial = serial;
    step.label = label;
    // The delta makes `to` from `from`, so `from` must be the text the step will later be applied
    // to. The lambda is mutable so that it can empty its captured texts.
    step.sides = std::async(std::launch::async,
                            [from = std::move(from), to = std::move(to)]() mutable {
                                ChangeHistory::Sides sides{
                                    contentIdOf(from.bytes),
                                    makeDelta(from.bytes, to.bytes, to.release),
                                    contentIdOf(to.bytes, to.release)};
                                from = HeldText();
                                to = HeldText();
                                return sides;
                            })
                     .share();
    return step;
}

// Whether two texts are the same, read a piece at a time.
bool sameBytes(const HeldText& one, const HeldText& other) {
    if (one.bytes.size() != other.bytes.size())
        return false;
    constexpr int kPiece = 8 << 20;
    for (int at = 0; at < one.bytes.size(); at += kPiece) {
        const int length = std::min(kPiece, one.bytes.size() - at);
        if (std::memcmp(one.bytes.constData() + at, other.bytes.constData() + at,
                        std::size_t(length)) != 0)
            return false;
        // Only a piece found equal is released: 20 MiB go as 8, 8 and 4 MiB.
        for (const HeldText* text : {&one, &other})
            if (text->release)
                text->release(std::size_t(at), std::size_t(at + length));
    }
    return true;
}

// What a step holds; one still being worked out holds its texts, counted
// as nothing: it is done in a moment.
std::size_t heldBy(const ChangeHistory::Step& step) {
    // A wait of zero only polls, where known() would block until the thread is done.
    if (step.sides.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return 0;
    return step.known().delta.heldBytes();
}

std::size_t heldBy(const std::deque<ChangeHistory::Step>& steps) {
    std::size_t held = 0;
    for (const ChangeHistory::Step& step : steps)
        held += heldBy(step);
    return held;
}

} // namespace

std::uint64_t ChangeHistory::recorded(const QString& label, const HeldText& before,
                                      const HeldText& after) {
    if (sameBytes(before, after))
        return 0;
    redo_.clear();
    // `after` comes first because an undo starts from it and leads back to `before`. Serials start
    // at 1, which leaves 0 to mean that nothing was recorded.
    undo_.push_back(stepBetween(++lastSerial_, label, after, before));
    trim();
    return lastSerial_;
}

std::optional<std::shared_future<ChangeHistory::Sides>> ChangeHistory::workingOut() const {
    if (undo_.empty() ||
        undo_.back().sides.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return std::nullopt;
    return undo_.back().sides;
}

std::vector<std::uint64_t> ChangeHistory::undoSerials() const {
    std::vector<std::uint64_t> serials;
    for (const Step& step : undo_)
        serials.push_back(step.serial);
    return serials;
}

std::optional<ChangeHistory::Move> ChangeHistory::undoing(std::size_t count,
                                                        const HeldText& current) const {
    if (count == 0 || count > undo_.size())
        return std::nullopt;
    Move move;
    move.back = true;
    HeldText text = current;
    for (std::size_t i = 0; i < count; ++i) {
        const Step& step = undo_[undo_.size() - 1 - i];
        // From the second step on, this checks the text just rebuilt, not the file's. A mismatch
        // anywhere drops the whole move.
        if (contentIdOf(text.bytes) != step.known().expected)
            return std::nullopt;
        HeldText earlier{applyDelta(text.bytes, step.known().delta), {}, {}};
        move.steps.push_back(stepBetween(step.serial, step.label, earlier, text));
        text = std::move(earlier);
    }
    // With A made before B, B is undone first and the list reads B, A; reversed, it is in the
    // order made.
    std::reverse(move.steps.begin(), move.steps.end());
    move.text = std::move(text.bytes);
    return move;
}

std::optional<ChangeHistory::Move> ChangeHistory::redoing(const HeldText& current) const {
    if (redo_.empty() || contentIdOf(current.bytes) != redo_.back().known().expected)
        return std::nullopt;
    const Step& step = redo_.back();
    Move move;
    move.back = false;
    move.text = applyDelta(current.bytes, step.known().delta);
    // The step turned round leads from the redone text back to `current`, ready for undo_.
    move.steps.push_back(stepBetween(step.serial, step.label, {move.text, {}, {}}, current));
    return move;
}

void ChangeHistory::made(Move move) {
    if (move.back) {
        // The oldest of them is redone last.
        undo_.resize(undo_.size() - move.steps.size());
        for (auto step = move.steps.begin(); step != move.steps.end(); ++step)
            redo_.push_back(std::move(*step));
        // Undoing A and B appends A, B and turns them into B, A, so that A, at the back, is the
        // next redo.
        std::reverse(redo_.end() - std::ptrdiff_t(move.steps.size()), redo_.end());
    } else {
        redo_.pop_back();
        undo_.push_back(std::move(move.steps.front()));
        trim();
    }
}

void ChangeHistory::trim() {
    // Redo steps count towards the bytes held, but only undo_ is shortened.
    std::size_t held = heldBy(undo_) + heldBy(redo_);
    while (undo_.size() > 1 && (undo_.size() > kStepsKept || held > kHeldBytes)) {
        // A step counted as 0 while being worked out may have finished since; the min keeps the
        // unsigned total from wrapping.
        held -= std::min(held, heldBy(undo_.front()));
        undo_.pop_front();
    }
}
