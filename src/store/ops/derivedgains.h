#pragma once

// What file_all and the lists of mark gain, whatever holds them: the parsed
// database (updateDerivedLists) or its text (derivedlists). Lists written by
// this program hold their names in the order of `file`: each name is first
// checked against the place it would then stand at, and looked up only when
// it is elsewhere. A name is given to `placeOf(name, guess)`, which returns
// its place in `file`, or NameIndex::npos for a name that is none there.

#include "nameindex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Which places of `file` (0 to fileCount - 1) the list `forEachName` gives
// the names of holds.
template <typename ForEachName, typename PlaceOf>
std::vector<bool> heldPlaces(std::size_t fileCount, const ForEachName& forEachName,
                             const PlaceOf& placeOf) {
    std::vector<bool> held(fileCount);
    std::size_t next = 0;
    forEachName([&](const auto& name) {
        if (const std::size_t place = placeOf(name, next); place != NameIndex::npos) {
            held[place] = true;
            next = place + 1;
        }
    });
    return held;
}

// The carriers of a tag (places in `file`, ascending) that its list does not
// name, in order. The guesses ahead are far apart in `file`: what placeOf
// will read of them is asked for before it is needed, where the place is
// kept (`prefetchPlace`), then the name's bytes (`prefetchBytes`).
template <typename ForEachName, typename PlaceOf, typename PrefetchPlace, typename PrefetchBytes>
std::vector<std::uint32_t>
unnamedCarriers(const std::vector<std::uint32_t>& carrying, std::size_t fileCount,
                const ForEachName& forEachName, const PlaceOf& placeOf,
                const PrefetchPlace& prefetchPlace, const PrefetchBytes& prefetchBytes) {
    std::vector<bool> named(carrying.size());
    std::size_t next = 0; // in `carrying`
    forEachName([&](const auto& name) {
        if (next + 16 < carrying.size())
            prefetchPlace(carrying[next + 16]);
        if (next + 8 < carrying.size())
            prefetchBytes(carrying[next + 8]);
        const std::size_t guess = next < carrying.size() ? carrying[next] : fileCount;
        const std::size_t at = placeOf(name, guess);
        if (at == NameIndex::npos)
            return;
        if (at == guess && next < carrying.size()) {
            named[next++] = true;
            return;
        }
        const auto found = std::lower_bound(carrying.begin(), carrying.end(), at);
        next = static_cast<std::size_t>(found - carrying.begin());
        if (found != carrying.end() && *found == at)
            named[next++] = true;
    });
    std::vector<std::uint32_t> unnamed;
    for (std::size_t i = 0; i < carrying.size(); ++i)
        if (!named[i])
            unnamed.push_back(carrying[i]);
    return unnamed;
}
