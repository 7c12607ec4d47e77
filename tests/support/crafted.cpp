/*
 * Turns a sound encrypted database into one of five odd or damaged ones for tests of restoring.
 * Three kinds run plain SQL on the keyed file; the other two change header bytes, which means
 * decrypting the first page, altering it, then encrypting and authenticating it again so that it
 * still verifies under its key. craftfile chooses the way for each kind, and craftcases pairs the
 * kinds with whether the check is expected to refuse them.
 */
#include "crafted.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlcipher/sqlite3.h>

#include <array>
#include <fstream>
#include <stdexcept>

#include "engine/file/pageone.h"

namespace rentora::testing {

namespace fs = std::filesystem;

const std::vector<craftcase>& craftcases() {
    static const std::vector<craftcase> all = {
        {craft::badsegment, "a full-text segment of random bytes", false},
        {craft::createas, "CREATE TABLE AS in the schema", true},
        {craft::halfpage, "a header with half the page size", true},
        {craft::writeversion, "a write version of 255", true},
        {craft::hugeendblock, "a segment with a huge end block", false},
    };
    return all;
}

void exec_raw(const fs::path& file, const std::string& password, const std::vector<std::string>& sql) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The key must be set before the first statement. A wrong password is not noticed here but
    // when a statement first reads the file.
    if (rc == SQLITE_OK) rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
    std::string failed;
    for (const auto& s : sql) {
        if (rc != SQLITE_OK) break;
        rc = sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
        // The message belongs to the connection, so it is copied before the close below; the close
        // comes before the throw so that a failure doesn't leak the handle.
        if (rc != SQLITE_OK) failed = s + ": " + sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("crafting failed: " + failed);
}

void rewrite_header(const fs::path& file, const std::string& password,
                    const std::function<void(std::string&, std::size_t)>& change) {
    // The first page is 16 bytes of salt, 4000 encrypted bytes and an 80-byte reserve, which holds
    // the IV (16) and the HMAC (64).
    constexpr std::size_t size = 4096, reserve = 80, salt = 16, iv = 16, mac = 64;
    std::string page(size, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        in.read(page.data(), static_cast<std::streamsize>(size));
        if (!in) throw std::runtime_error("no first page in " + file.string());
    }
    const std::string raw = derive_rawkey(password, page.substr(0, salt), cipherformat::current);
    std::array<unsigned char, 32> key{};
    // The raw key is text with two characters before its hex digits: byte 0 comes from characters
    // 2 and 3, byte 31 from 64 and 65.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(std::stoi(raw.substr(2 + 2 * i, 2), nullptr, 16));
    auto* bytes = reinterpret_cast<unsigned char*>(page.data());
    const std::size_t body = size - reserve - salt;
    const unsigned char* ivp = bytes + size - reserve;
    std::string plain(body, '\0');
    int n = 0, last = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), ivp);
    // The 4000 bytes are exactly 250 cipher blocks, stored without padding. With padding on,
    // decrypting would look for pad bytes that aren't there, and encrypting would add a block over
    // the IV.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, bytes + salt, static_cast<int>(body));
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &last);
    // The plain text starts at header byte 16, so the callback subtracts that offset: byte 18 is
    // plain[2].
    change(plain, salt);
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), ivp);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, bytes + salt, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(body));
    EVP_EncryptFinal_ex(ctx, bytes + salt + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    // The page's HMAC: over the encrypted bytes and the IV, then the page
    // number, keyed with a key derived from the page key and the salt masked.
    std::string hmacsalt = page.substr(0, salt);
    for (auto& c : hmacsalt) c = static_cast<char>(c ^ 0x3a);
    std::array<unsigned char, 32> hmackey{};
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()),
                      reinterpret_cast<const unsigned char*>(hmacsalt.data()), static_cast<int>(hmacsalt.size()), 2,
                      EVP_sha512(), static_cast<int>(hmackey.size()), hmackey.data());
    // Taken only now because bytes points into page, which already holds the new encrypted text.
    // The salt is left out, so the input is 4016 bytes.
    std::string input(page, salt, body + iv);
    // Page number 1 as four little-endian bytes. The length is given because the literal would
    // otherwise end at its first zero.
    input += std::string("\x01\x00\x00\x00", 4);
    unsigned int len = 0;
    HMAC(EVP_sha512(), hmackey.data(), static_cast<int>(hmackey.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), bytes + size - reserve + iv, &len);
    if (len != mac) throw std::runtime_error("unexpected HMAC size");
    // Opening for both reading and writing keeps the rest of the file; for writing alone it would
    // be emptied first.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.write(page.data(), static_cast<std::streamsize>(size));
}

void craftfile(const fs::path& file, craft kind) {
    const std::string pw = "jq";
    switch (kind) {
        case craft::badsegment:
            // In an FTS5 data table the rows up to id 10 are the averages and the structure
            // record. They stay intact, and each other block keeps its length.
            exec_raw(file, pw, {"update 演员检索_data set block = randomblob(length(block)) where id > 10"});
            return;
        case craft::createas:
            exec_raw(file, pw, {"create table t as select 1"});
            return;
        case craft::halfpage:
            rewrite_header(file, pw, [](std::string& plain, std::size_t first) {
                // The page size is stored high byte first, so 08 00 reads as 8 * 256 = 2048 while
                // the pages really remain 4096 bytes.
                plain[16 - first] = 0x08;  // 2048 in place of 4096
                plain[17 - first] = 0x00;
            });
            return;
        case craft::writeversion:
            rewrite_header(file, pw, [](std::string& plain, std::size_t first) { plain[18 - first] = '\xff'; });
            return;
        case craft::hugeendblock:
            exec_raw(file, pw,
                     // The structure record: one level of one segment, its last page a number of nine bytes.
                     {"update 演员检索_data set block = x'00000000010101000101' || x'01ffffffffffffffff7f' "
                      "where id = 10"});
            return;
    }
}

}  // namespace rentora::testing
