#pragma once

#include "textdelta.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <vector>

// The changes of data.json made by this process, to undo and redo: each as
// the delta that takes the file back from what the change wrote to what
// stood before (and, once undone, forward again). A step is undone only on
// the very bytes it left, so that a change made since by anyone else is
// never lost. Not thread-safe: its owner holds the data file's lock.
// A text and what keeps its bytes: a whole data.json is read into memory
// of its own, given back to the system as soon as the last holder lets go
// (`owner`); a text the history makes itself owns its bytes (no owner).
struct HeldText {
    QByteArray bytes;
    std::shared_ptr<const void> owner;
    // For a text seen in place in its file: the bytes in [from, to) are not
    // read again soon, and their memory may go back to the system, so that
    // reading through the whole text does not keep it all in memory.
    std::function<void(std::size_t from, std::size_t to)> release;
};

class ChangeHistory {
public:
    // At least this many steps are kept; more go oldest first, and so do
    // steps beyond kHeldBytes in all, the newest always staying.
    static constexpr std::size_t kStepsKept = 200;
    static constexpr std::size_t kHeldBytes = std::size_t(512) << 20;

    // What a step knows of the file: worked out on a thread of its own as
    // the step is kept, so that the change that made it does not wait for
    // it; an undo that comes first waits.
    struct Sides {
        ContentId expected; // the file as this step finds it to go back or forward
        TextDelta delta;    // makes the other side from those bytes
        ContentId other;
    };
    struct Step {
        std::uint64_t serial = 0;
        QString label;
        std::shared_future<Sides> sides;
        const Sides& known() const { return sides.get(); }
    };

    // A change from `before` to `after`, named `label` (a change that left
    // the bytes as they were is none); returns its serial. The steps undone
    // are no longer to redo.
    std::uint64_t recorded(const QString& label, const HeldText& before, const HeldText& after);

    const Step* nextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const Step* nextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
    // The serials still to undo, oldest first.
    std::vector<std::uint64_t> undoSerials() const;
    // The working out of the newest step, while it goes on: a change that
    // comes next waits for it, so that the texts of two are not held at once.
    std::optional<std::shared_future<Sides>> workingOut() const;

    // A move back (undo) or forward (redo) of the newest steps, worked out
    // on the file's `current` bytes and kept only once its text is written.
    struct Move {
        bool back = true;
        QByteArray text;         // what the file holds after it
        std::vector<Step> steps; // the same steps, the other way, in the order made
    };
    // The newest `count` steps undone on `current`, or the next redo; nothing
    // when `current` is not what the first of them expects, nor each text
    // on the way what the next expects: someone has changed the file since.
    std::optional<Move> undoing(std::size_t count, const HeldText& current) const;
    std::optional<Move> redoing(const HeldText& current) const;
    void made(Move move);

private:
    void trim();

    std::deque<Step> undo_;
    std::deque<Step> redo_;
    std::uint64_t lastSerial_ = 0;
};
