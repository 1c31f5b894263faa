#pragma once
// A callback that ignores whatever it is given and answers false (for instance the error
// handler that turns a failed operation into "no").

namespace narvo::ui_kit {

inline constexpr auto sempreFalso = [](auto&&...) { return false; };

}  // namespace narvo::ui_kit
