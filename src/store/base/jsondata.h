#pragma once

#include "database.h"
#include "piecesink.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>

struct WrittenBytes;

// The store of data.json. It keeps nothing between calls: every reader parses
// the whole file, every writer replaces it whole. Failures are thrown as
// StoreError and never shown here.
class JsonData {
public:
    JsonData() = default;

    // Reads and parses data.json (at appPaths().json_path).
    static Database read_data();
    // Replaces data.json with `text` in one piece: on failure the previous
    // content stays as it was.
    static void write_data(const std::string& text);
    // Rebuilds `mark` from `mark_all`: one empty list per tag, in tag order.
    static Database& sort_data(Database& database);
    // Deletes a tag from `mark_all`, `mark` and every file's list, then drops
    // the files whose lists are empty.
    static Database& del_mark(const QString& name, Database& database);

    // The same reading and writing on any path.
    static Database read_file(const QString& path);
    // The same into `storage`, which must outlive the result.
    static Database read_file(const QString& path, boost::json::storage_ptr storage);
    // The same, keeping in `text` the bytes it parsed: for a look at the text
    // itself that must see the very version parsed.
    static Database read_file(const QString& path, QByteArray* text);
    static void write_file(const QString& path, const std::string& text);
    // Writes `database` in the text form to `path`, as write_file does.
    static void write_database(const QString& path, const Database& database,
                               const std::function<void()>& beforeReplace = {});
    // The same replace with the text made while it is written: `produce`
    // hands it to the writer piece by piece (see replaceFileWith).
    // `beforeReplace`, when given, runs right before the file is replaced.
    static void write_pieces(const QString& path,
                             const std::function<bool(const PieceSink&)>& produce,
                             const std::function<void()>& beforeReplace = {});
    // The same replace with a text of `size` bytes that `fill` makes in the
    // new file's place (see replaceFileFilled); `written`, when given, then
    // sees the bytes where they are.
    static void write_filled(const QString& path, std::size_t size,
                             const std::function<void(char* at)>& fill,
                             const std::function<void()>& beforeReplace = {},
                             WrittenBytes* written = nullptr);

private:
    static Database readFile(const QString& path, boost::json::storage_ptr storage,
                             QByteArray* text);
};
