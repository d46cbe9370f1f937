#pragma once

#include "compactdatabase.h"
#include "filestamp.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

// data.json parsed once for a process that lives on between calls (the
// program), kept with the file's stamp. A look answers from it while the
// stamp stays, at the cost of one stat. A file changed by anyone else is
// parsed again: in the background as soon as loadSoon() is called (the
// program's watch of the file), or by the look that finds it first. That
// look waits for the load; on the application's thread, its events go on
// meanwhile (user input held back), so no window freezes.
//
// A change this process writes is made on the kept database and written
// from it (change()), which then takes the written file's stamp: the next
// look needs no parse. A change that fails drops it, to be loaded afresh; a
// whole text put in place another way (an undo) is loaded by loadSoon().
class KeptDatabase {
public:
    // The database kept for `path`, made by the first call; never destroyed,
    // as a thread may still look as the program ends.
    static KeptDatabase& keepFor(const QString& path);
    // The one kept for `path`, or none when nobody asked to keep it.
    static KeptDatabase* of(const QString& path);

    // Runs `look` on the database as data.json holds it now; nothing when
    // there is no data.json, or it cannot be kept (it cannot be read, or it
    // is of another shape than the program writes): the caller's own reading
    // then answers, or tells why it cannot.
    template <class Look>
    auto read(const Look& look)
        -> std::optional<decltype(look(std::declval<const CompactDatabase&>()))> {
        const std::shared_ptr<Loaded> loaded = current();
        if (!loaded || !loaded->database)
            return std::nullopt;
        std::shared_lock<std::shared_mutex> hold(loaded->access, std::defer_lock);
        lockForLook(hold);
        return look(*loaded->database);
    }

    // A change under the data file's lock: `change` is made on the kept
    // database (loaded first when the file is no longer the one kept), and
    // when it changed anything (true), `write` puts the database in the
    // file's place. Looks wait meanwhile, so that none sees a change before
    // it is written; one that fails, or throws, drops the kept database, to
    // be loaded afresh. NotKept when there is no file to keep, or it cannot
    // be kept.
    enum class Change { NotKept, Unchanged, Written };
    Change change(const std::function<bool(CompactDatabase&)>& change,
                  const std::function<void(const CompactDatabase&)>& write);

    // Starts loading the file again in the background when it is no longer
    // the one kept.
    void loadSoon();
    // Whether the file as it stands now is kept in memory, with no load: for
    // the tests, which wait for the background.
    bool holdsTheFile();
    // Waits for a load under way, if any: for the benchmark, whose user
    // pauses between two actions.
    void awaitLoad();

private:
    struct Loaded {
        std::unique_ptr<CompactDatabase> database; // none: the file cannot be kept
        FileStamp stamp;
        std::shared_mutex access; // shared by looks, exclusive for a change
    };

    explicit KeptDatabase(QString path) : path_(std::move(path)) {}
    // The database for the file as it is now, loaded when it is not the one
    // kept; none when there is no file.
    std::shared_ptr<Loaded> current();
    // The load under way, or a new one (with `hold` on mutex_).
    std::shared_future<std::shared_ptr<Loaded>> loading(const std::unique_lock<std::mutex>& hold);
    std::shared_ptr<Loaded> load();
    // Takes `hold` once no change is being made on the database; on the
    // application's thread, with its events going on meanwhile.
    static void lockForLook(std::shared_lock<std::shared_mutex>& hold);


    const QString path_;
    std::mutex mutex_; // guards what follows
    std::shared_ptr<Loaded> loaded_;
    std::shared_future<std::shared_ptr<Loaded>> loading_;
    bool changing_ = false; // a change of this process is being written (change())
};
