/*
 * Hashes a file of any size in pieces of up to 1 MiB with libsodium's generic hash. file_digest
 * feeds each read to a copydigest and takes the result at end of file. The hash state sits behind
 * a pointer, which keeps libsodium out of the header.
 */
#include "shell/copydigest.h"

#include <fcntl.h>
#include <sodium.h>

#include <cerrno>
#include <vector>

namespace rentora {

struct copydigest::state {
    crypto_generichash_state hash;
};

copydigest::copydigest() : state_(std::make_unique<state>()) {
    // No key goes in, so equal bytes give equal digests in every run.
    crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES);
}

// Defined here because unique_ptr needs the complete state to delete it.
copydigest::~copydigest() = default;

void copydigest::add(const char* bytes, std::size_t size) {
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes), size);
}

std::string copydigest::result() {
    // These are raw hash bytes, not hex text, and may include zeros.
    std::string out(crypto_generichash_BYTES, '\0');
    crypto_generichash_final(&state_->hash, reinterpret_cast<unsigned char*>(out.data()), out.size());
    return out;
}

std::optional<std::string> file_digest(diskio& io, const std::filesystem::path& file,
                                       const std::function<bool(std::uint64_t done)>& told) {
    const int in = io.open(file.string(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return std::nullopt;
    copydigest digest;
    std::vector<char> buffer(1 << 20);
    std::uint64_t done = 0;
    for (;;) {
        if (told && !told(done)) {
            io.close(in);
            errno = ECANCELED;
            return std::nullopt;
        }
        const ssize_t got = io.read(in, buffer.data(), buffer.size());
        // An interrupted read goes round again, and told hears the same count twice.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int err = errno;
            io.close(in);
            errno = err;
            return std::nullopt;
        }
        if (got == 0) break;
        digest.add(buffer.data(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    io.close(in);
    return digest.result();
}

}  // namespace rentora
