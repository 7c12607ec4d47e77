/*
 * Keeps all cells in one text buffer, row after row, with the end offset of each in ends_. push()
 * extends both together, and cell() cuts its view from two neighbouring offsets.
 */
#include "data/gridrows.h"

namespace rentora {

std::string_view gridrows::cell(std::size_t row, std::size_t column) const {
    // With 3 columns, row 1 column 2 is cell 5, running from ends_[4] to ends_[5].
    const std::size_t i = row * columns() + column;
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
}

void gridrows::push(std::string_view text) {
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void gridrows::shrink() {
    text_.shrink_to_fit();
    ends_.shrink_to_fit();
}

std::size_t gridrows::bytes() const {
    std::size_t n = text_.capacity() + ends_.capacity() * sizeof(std::uint32_t);
    for (const auto& h : header_) n += h.capacity();
    return n;
}

}  // namespace rentora
