// Window tests: GoogleTest and gtkmm together.
#pragma once

#include "cmake/pch/gtest.hpp"
#include "cmake/pch/gtkmm.hpp"
