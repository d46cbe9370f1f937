#include "filemapping.h"

// Not mapped: on Windows a mapped file cannot be replaced, which is how every
// change is written.
FileMapping::FileMapping(const QString&, std::size_t, Pages) {}

FileMapping::~FileMapping() = default;

bool FileMapping::intact() const {
    return true;
}

void FileMapping::release(std::size_t) {}
void FileMapping::release(std::size_t, std::size_t) const {}

// Written through the file, as everywhere else.
WritablePages::WritablePages(int, std::size_t) {}

WritablePages::~WritablePages() = default;

bool WritablePages::intact() const {
    return true;
}

void WritablePages::seal() {}
void WritablePages::release(std::size_t, std::size_t) const {}
