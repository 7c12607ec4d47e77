#pragma once

#include <string>
#include <vector>

#include "labels/sheet.h"

namespace rentora {

class store;

// The labels of discs (影片编号 over 影片名称) and of member cards (客户号
// over 客户姓名), read in one moment of the data.
enum class labelkind { films, members };

// The labels of the numbers asked for, in the order asked; a number no row
// has goes into `missing` instead. The case rule of the lookups holds.
std::vector<labelitem> labelsof(store& s, labelkind kind, const std::vector<std::string>& numbers,
                                std::vector<std::string>& missing);
// The label of every film or every member, by number; the names of the rows
// that have no number to print go into `numberless`, when given.
std::vector<labelitem> everylabel(store& s, labelkind kind, std::vector<std::string>* numberless = nullptr);

}  // namespace rentora
