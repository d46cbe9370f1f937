#pragma once

#include <functional>
#include <string_view>

// Takes one piece of a text being written, empty or not; false when it could
// not be kept. The one shape shared by the file replace, the text form's
// writer and the changes made in data.json's text, so that a piece passes
// from one to the next as it is.
using PieceSink = std::function<bool(std::string_view piece)>;
