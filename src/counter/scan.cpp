// The counter as a till: a barcode scanner types a disc's or a member card's
// code and Enter into the field that has the keyboard.
#include "counter/counter.h"
#include "counter/undo.h"
#include "data/dberror.h"
#include "shell/ports.h"
#include "store/dblink.h"
#include "store/schema.h"

namespace rentora {

namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string scannedcode(const std::string& typed) {
    // Full-width forms, as an input method in full-width mode types them:
    // U+FF01..U+FF5E stand for ASCII 0x21..0x7E, U+3000 for a blank. Each is
    // three bytes, EF BC 81..EF BD 9E and E3 80 80.
    std::string out;
    for (std::size_t i = 0; i < typed.size();) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(typed[i + k]); };
        if (i + 2 < typed.size() && b(0) == 0xef && (b(1) == 0xbc || b(1) == 0xbd) && b(2) >= 0x80 && b(2) <= 0xbf) {
            const int code = ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
            if (code >= 0xff01 && code <= 0xff5e) {
                out += static_cast<char>(code - 0xff01 + 0x21);
                i += 3;
                continue;
            }
        }
        if (i + 2 < typed.size() && b(0) == 0xe3 && b(1) == 0x80 && b(2) == 0x80) {
            out += ' ';
            i += 3;
            continue;
        }
        out += typed[i++];
    }
    std::size_t from = 0, to = out.size();
    while (from < to && blank(static_cast<unsigned char>(out[from]))) ++from;
    while (to > from && blank(static_cast<unsigned char>(out[to - 1]))) --to;
    return out.substr(from, to - from);
}

void counterdesk::txtselect0_enter() {
    form_.clearfilm();
    std::string failure;
    const std::string typed = form_.txtselect[0].text;
    const std::string code = scannedcode(typed);
    // A film's name comes first, as the search picture finds it, as it was
    // typed (a stored name may hold blanks); a disc's label holds the number,
    // which only a text that is no name is taken for, as the scanner typed it
    // and then without the blanks and the full-width forms it may add.
    bool found = lookupfilm(failure);
    if (!found && failure.empty()) {
        if (!typed.empty()) found = lookupfilm(failure, &typed);
        if (!found && failure.empty() && !code.empty() && code != typed) found = lookupfilm(failure, &code);
        // The actions find the film by the name in this field.
        if (found) form_.txtselect[0].text = form_.txtinfo[1].text;
    }
    if (!found) {
        ctx_.msg.show(failure.empty() ? std::string("没有此影片！！！") : failure, icon::information);
        form_.focus = 0;  // the next scan replaces what was not found
        return;
    }
    lookupactors();
    lookuprental();
    form_.focus = 1;  // then the member's card
}

bool counterdesk::txtselect1_enter() {
    form_.focus = 0;
    const std::string typed = form_.txtselect[1].text;
    if (typed.empty()) return true;
    try {
        dbclose closer(link_);
        link_.opendb("select * from 客户 where 客户姓名 = ?", {dbvalue(typed)});
        if (!link_.myrec.eof()) return true;
        link_.closedb();
        // A card's number as the scanner typed it, then cleaned as a disc's is.
        const std::string code = scannedcode(typed);
        for (const std::string* number : {&typed, &code}) {
            if (number == &code && (code.empty() || code == typed)) break;
            link_.opendb("select * from 客户 where 客户号 = ?", {dbvalue(*number)});
            if (!link_.myrec.eof()) {
                form_.txtselect[1].text = link_.myrec.text("客户姓名");
                return false;
            }
            link_.closedb();
        }
        return true;
    } catch (const dberror& e) {
        // The name stays as typed; the member screen could not read it either.
        ctx_.msg.show(describe(e), icon::information);
        form_.focus = 1;
        return false;
    }
}

void counterdesk::undo_click() {
    undodesk(ctx_).last_click();
    form_.focus = 0;
}

}  // namespace rentora
