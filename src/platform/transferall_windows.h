#pragma once

#include <windows.h>

// Moves all of `size` units with ReadFile, WriteFile or WriteConsoleW, which
// may move fewer than asked.
template <class Unit, class Transfer>
bool transferAll(HANDLE handle, Unit* at, DWORD size, Transfer transfer) {
    while (size > 0) {
        DWORD moved = 0;
        if (!transfer(handle, at, size, &moved, nullptr) || moved == 0)
            return false;
        at += moved;
        size -= moved;
    }
    return true;
}
