#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

// A whole file's bytes seen in place, where the system lets that be done
// safely: no copy, and no fresh memory to fill. Elsewhere, or on any failure,
// it is not `available()` and the caller reads the file itself.
//
// Another program may still cut the file short while it is mapped. Reading
// the lost part then gives zero bytes instead of ending the process, and
// `intact()` turns false: nothing made from the bytes may be trusted, and the
// caller starts over from a fresh read.
class FileMapping {
public:
    // How the pages of the file already in memory come into the mapping: all
    // at once (no fault for each), or as they are read, for a reading that
    // lets them go behind it (release()) and would otherwise hold them all.
    enum class Pages { AtOnce, AsRead };
    // Maps the file at `path` when it is a regular file of 1 to `largest`
    // bytes.
    FileMapping(const QString& path, std::size_t largest, Pages pages = Pages::AtOnce);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool available() const { return data_ != nullptr; }
    std::string_view bytes() const { return std::string_view(data_, size_); }
    bool intact() const;
    // The bytes before `end` are not needed soon: their memory may go back
    // to the system now, to be read again from the file if they are.
    void release(std::size_t end);
    // The same for the bytes in [from, to), whoever read them and in what
    // order.
    void release(std::size_t from, std::size_t to) const;
    // When the mapping ends and another file has taken this one's place at
    // `path` (a change replaced it: only a backup, if anything, still names
    // it), its pages leave the system's cache too. Nobody reads them again
    // soon, and the next file written finds their memory free.
    void forgetWhenReplacedAt(const QString& path) { replacedAt_ = path; }

private:
    QString replacedAt_;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    int file_ = -1;
    std::size_t released_ = 0;
    int guard_ = -1; // where the mapping is registered for the bus error handler
};

// The pages of a file being written, seen in place to write into: the bytes
// go straight to the system's cache of the file, with no block of memory of
// their own to fill first and copy, and several threads may fill their parts
// at once. `fd` is a file of `size` bytes whose room on the disk is already
// reserved; the caller still flushes and closes it. Should a page not be had
// all the same (the disk failed it), what is written there goes nowhere, the
// process goes on, and `intact()` turns false: the file must not be used.
class WritablePages {
public:
    WritablePages(int fd, std::size_t size);
    ~WritablePages();
    WritablePages(const WritablePages&) = delete;
    WritablePages& operator=(const WritablePages&) = delete;

    bool available() const { return data_ != nullptr; }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool intact() const;
    // The bytes are all written: from now on they are only read, at data()
    // as it is then (another place). The flush of the file then need not go
    // through this mapping's pages one by one to find what it wrote.
    void seal();
    // As FileMapping::release: the bytes in [from, to) leave this mapping,
    // and stay in the file.
    void release(std::size_t from, std::size_t to) const;

private:
    int fd_ = -1;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    int guard_ = -1;
};
