#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/Desktop.h"

namespace desktop::headless {

// The transcript lines of the modal questions.
std::string menuLine(Point at, MenuAlignment, const std::vector<MenuEntry>&);
std::string messageBoxLine(std::string_view text, std::string_view caption, MessageIcon,
                           MessageButtons);
std::string dialogLine(const OpenFileRequest&);

// The script's word for an answer, and whether a box with these buttons offers it.
std::optional<MessageAnswer> answerNamed(std::string_view word);
bool offers(MessageButtons, MessageAnswer);

}  // namespace desktop::headless
