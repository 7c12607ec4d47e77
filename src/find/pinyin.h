#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rentora::find {

// One block of the generated initials table (pinyintable.cpp).
struct pinyinchunk {
    char32_t first;
    int count;
    const char* entries;
};

// Decodes UTF-8 one code point at a time; a broken byte reads as U+FFFD.
std::vector<char32_t> codepoints(std::string_view text);
std::string utf8(char32_t cp);

// The letters a character stands for when initials are typed: its pinyin
// initials (every reading, the most common first), a Latin letter in lower
// case, a digit itself (full-width forms too). Empty for anything else.
std::string initials_of(char32_t cp);

// Every spelling of a name's initials, one letter or digit per character that
// has one, the usual reading first: 长江七号 gives "zjqh" and "cjqh". At most
// `cap` spellings, so that a name of many many-reading characters stays small.
std::vector<std::string> initials_variants(std::string_view name, std::size_t cap = 16);

// The spellings of a name as the index keeps them beside its row: each of
// initials_variants followed by a space, so that typed initials (letters and
// digits, never a space) are held by the line exactly when one spelling holds
// them, and start a spelling exactly when they start the line or follow a space.
std::string spelling_line(std::string_view name);
// A check of the name the spellings were made from, kept with them: a row
// whose name another tool changed since is told apart, and worked out again.
long long name_check(std::string_view name);

// True when `text` is made only of ASCII letters and digits, as typed initials are.
bool initials_text(std::string_view text);

}  // namespace rentora::find
