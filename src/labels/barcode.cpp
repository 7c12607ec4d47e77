#include "labels/barcode.h"

#include <zint.h>

#include <memory>

namespace rentora {

namespace {

struct symboldelete {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

std::optional<barcode> code128(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const std::unique_ptr<zint_symbol, symboldelete> symbol(ZBarcode_Create());
    if (!symbol) return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;  // the label sets the number in its own font
    symbol->whitespace_width = 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                                     static_cast<int>(text.size()), 0);
    if (rc >= ZINT_ERROR || symbol->vector == nullptr || symbol->width <= 0) return std::nullopt;
    // The vector's units are the library's own; the symbol's width in modules
    // is what the label scales to.
    barcode out;
    out.modules = symbol->width;
    const double unit = symbol->vector->width / symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r != nullptr; r = r->next) {
        if (r->colour == -1) out.bars.push_back({r->x / unit, r->width / unit});
    }
    if (out.bars.empty()) return std::nullopt;
    return out;
}

}  // namespace rentora
