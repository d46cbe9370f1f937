#pragma once

#include <QString>

// Counts the times data.json in a folder is replaced whole, as every write
// of the store ends: the renames onto it. Only where the system tells of
// them (Linux); elsewhere available() is false and the count stays 0.
class DataWrites {
public:
    explicit DataWrites(const QString& folder);
    ~DataWrites();
    DataWrites(const DataWrites&) = delete;
    DataWrites& operator=(const DataWrites&) = delete;

    bool available() const { return watch_ >= 0; }
    // The replacements since the object was made.
    int count();

private:
    int watch_ = -1;
    int written_ = 0;
};
