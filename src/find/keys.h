#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rentora::find {

// The full-text index sees a name as one token per character, so that any
// part of it is a phrase. Letters fold to lower case as COLLATE NOCASE does;
// other ASCII characters (space, %, _, quotes, *) become tokens of their own,
// "x" and two hex digits, so that they are matched as themselves and never
// read as query syntax.
std::string name_tokens(std::string_view name);
// Every spelling of the initials, a letter per token, the spellings kept
// apart by a token that no typed text gives.
std::string initials_tokens(const std::vector<std::string>& variants);

// A phrase query for text typed, over the tokens above.
std::string name_phrase(std::string_view text);
std::string initials_phrase(std::string_view letters);

// ASCII lower case, as COLLATE NOCASE compares.
std::string fold(std::string_view text);

}  // namespace rentora::find
