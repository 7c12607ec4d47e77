#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rentora::find {

// The full-text index sees a name as its runs of three characters, each run
// one token, all in one column: a part of three characters or more is the
// rows holding each of its runs (the rule then checks each row). Runs are far
// more telling than single characters, so that even "0001" among a million
// numbered names reads short lists. The last two characters of a name, and
// its last one, also stand as runs with an end mark, so that a part of one or
// two characters typed is the start of some run wherever it stands: a prefix
// query. Letters fold to lower case as COLLATE NOCASE does; other ASCII
// characters (space, %, _, quotes, *) are spelt "x" and two hex digits, so
// that they are matched as themselves and never read as query syntax.
//
// The runs of every spelling of the initials follow, those holding a letter
// marked apart from the runs of names. A run of digits only is left as it is:
// digits spell themselves, so it is nearly always a run of the name too, and
// the index keeps a row once for a token however often the row holds it.
std::string name_runs(std::string_view name, const std::vector<std::string>& variants);

// The runs an index of the previous version keeps, which the views of a file
// not yet rebuilt read: of n = 2 or 3 characters, of the name or of every
// spelling of its initials.
std::string older_name_grams(std::string_view name, int n);
std::string older_initials_grams(const std::vector<std::string>& variants, int n);

// A query for text typed over the runs above: "" for empty text; one or two
// characters are a prefix query over the runs.
struct gramquery {
    int n = 0;  // 2 for a prefix query, 3 for runs of three
    std::string match;
    // For runs of three: each run's token, and the text it stands for
    // (folded), so that a query can be narrowed to its rarest runs.
    std::vector<std::string> terms, parts;
};
// The rows holding every chosen run, in any order: a superset of the rows
// holding the text, whose lists are read without the long lists of the runs
// left out. All of them chosen: the whole query.
std::string narrowed(const gramquery& g, const std::vector<bool>& chosen);
gramquery name_query(std::string_view text);
gramquery initials_query(std::string_view letters);

// ASCII lower case, as COLLATE NOCASE compares.
std::string fold(std::string_view text);

}  // namespace rentora::find
