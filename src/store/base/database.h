#pragma once

#include <boost/json/value.hpp>

// The parsed content of data.json. Boost.JSON objects keep their members in the
// order read, which every write preserves.
using Database = boost::json::value;
