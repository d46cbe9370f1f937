// Boost.JSON, compiled into the program from its headers where no built
// library is at hand.
#include <boost/json/src.hpp>
