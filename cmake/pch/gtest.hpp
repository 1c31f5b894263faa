// GoogleTest and the async fixture, on top of the standard set: every test includes them.
#pragma once

#include "cmake/pch/std.hpp"

#include <gtest/gtest.h>

#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_home.hpp"
