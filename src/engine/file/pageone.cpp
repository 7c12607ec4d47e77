#include "engine/file/pageone.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>
#include <memory>

#include "data/dberror.h"
#include "engine/file/rawfile.h"

namespace rentora {

namespace {

constexpr std::size_t key_size = 32;

std::string hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
    }
    return out;
}

int unhex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 32 key bytes of an x'…' raw key.
bool keybytes(const std::string& rawkey, std::array<unsigned char, key_size>& out) {
    if (rawkey.size() < 2 + key_size * 2 || rawkey.compare(0, 2, "x'") != 0) return false;
    for (std::size_t i = 0; i < key_size; ++i) {
        const int hi = unhex(rawkey[2 + 2 * i]), lo = unhex(rawkey[3 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

int format_pagesize(cipherformat format) { return format == cipherformat::current ? 4096 : 1024; }

// The IV, then the HMAC (SHA-512 or SHA-1), rounded up to the cipher's block.
int format_reserve(cipherformat format) { return format == cipherformat::current ? 16 + 64 : 48; }

std::string derive_rawkey(const std::string& password, const std::string& salt, cipherformat format) {
    std::array<unsigned char, key_size> key{};
    const bool current = format == cipherformat::current;
    // The engine's own defaults for a passphrase, so that its shell opens the
    // file with PRAGMA key and the password, as the shop expects.
    const int iterations = current ? 256000 : 64000;
    const EVP_MD* digest = current ? EVP_sha512() : EVP_sha1();
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, digest, static_cast<int>(key.size()), key.data()) != 1) {
        throw dberror(dberror::kind::engine, "无法由数据库密码算出密钥");
    }
    std::string raw = "x'" + hex(key.data(), key.size()) +
                      hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "'";
    sodium_memzero(key.data(), key.size());
    return raw;
}

std::string read_head(const std::filesystem::path& file, std::size_t bytes) {
    // Never a descriptor of the program's own: closing it would drop the
    // engine's locks on the file while a connection of this process holds it.
    return engine_read_head(file, bytes);
}

std::optional<pageone> decode_pageone(const std::string& page, const std::string& rawkey, cipherformat format) {
    const auto size = static_cast<std::size_t>(format_pagesize(format));
    const auto reserve = static_cast<std::size_t>(format_reserve(format));
    if (page.size() != size) return std::nullopt;
    std::array<unsigned char, key_size> key{};
    if (!keybytes(rawkey, key)) return std::nullopt;
    // The salt stands where the plain header's first 16 bytes would; the rest
    // of the page up to its reserve is encrypted, with the IV at the reserve's start.
    const auto* in = reinterpret_cast<const unsigned char*>(page.data());
    const std::size_t body = size - reserve - salt_size;
    std::string plain(body, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int out = 0, last = 0;
    const bool ok = ctx &&
                    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), in + size - reserve) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &out, in + salt_size,
                                      static_cast<int>(body)) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + out, &last) == 1;
    sodium_memzero(key.data(), key.size());
    if (!ok) return std::nullopt;
    const auto byte = [&](std::size_t headeroffset) {
        return static_cast<unsigned char>(plain[headeroffset - salt_size]);
    };
    // Three bytes every SQLite header holds with these values: with the
    // wrong key or format they come out as noise.
    if (byte(21) != 64 || byte(22) != 32 || byte(23) != 32) {
        sodium_memzero(plain.data(), plain.size());
        return std::nullopt;
    }
    pageone p;
    p.format = format;
    p.pagesize = byte(16) << 8 | byte(17);
    p.writeversion = byte(18);
    p.readversion = byte(19);
    p.reserve = byte(20);
    const auto word = [&](std::size_t at) {
        return static_cast<long long>(byte(at)) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    // The size in the header counts only while the number written with it
    // matches the change counter.
    if (word(92) == word(24)) p.pages = word(28);
    sodium_memzero(plain.data(), plain.size());
    return p;
}

std::string pageone_fault(const pageone& p) {
    if (p.pagesize != format_pagesize(p.format) || p.reserve != format_reserve(p.format)) {
        return "数据库文件的页面大小不对，文件已经损坏";
    }
    if (p.writeversion != 1 || p.readversion != 1) return "数据库文件的格式版本不对，文件已经损坏";
    return {};
}

}  // namespace rentora
