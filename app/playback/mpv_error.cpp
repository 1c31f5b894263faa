/*
 * Joins what failed with mpv's text for the code, keeping the code.
 */
#include "app/playback/mpv_error.hpp"

#include <mpv/client.h>

namespace narvo::playback {

MpvError::MpvError(const std::string& what, int code)
    : std::runtime_error(what + ": " + mpv_error_string(code)), code_(code) {}

}  // namespace narvo::playback
