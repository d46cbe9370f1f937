#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QListWidget;
struct NameList;

// Adds one item per name of `names` at the end of `list`. The items share the
// names and make their text only when the view shows them or someone asks:
// a list of a million names then costs no million texts. To whoever reads
// them they are items like any other; a text set on one replaces its name.
void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names);
// The same for the names `which` of `names` only, in that order.
void putNames(QListWidget* list, const std::shared_ptr<const NameList>& names,
              const std::vector<std::uint32_t>& which);
