#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rentora {

// A copy of a query's rows for the result grid. The cells of all rows share
// one text buffer, so that a large result costs little more than its text.
class gridrows {
public:
    gridrows() = default;
    explicit gridrows(std::vector<std::string> header) : header_(std::move(header)) {}

    const std::vector<std::string>& header() const { return header_; }
    std::size_t columns() const { return header_.size(); }
    std::size_t rows() const { return columns() == 0 ? 0 : ends_.size() / columns(); }
    std::string_view cell(std::size_t row, std::size_t column) const;

    // Appends one cell; a row is complete after columns() cells.
    void push(std::string_view text);
    // Gives back the room that growing left unused, once all rows are in.
    void shrink();
    std::size_t bytes() const;

private:
    std::vector<std::string> header_;
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

}  // namespace rentora
