#pragma once
// The SHA-256 the catalog's copies and lists are checked by.
#include <openssl/evp.h>

#include <cstddef>
#include <new>
#include <string>

namespace helm {

// The SHA-256 of bytes given piece by piece, as lower-case hex.
class Digest {
public:
    Digest() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    }
    ~Digest() { EVP_MD_CTX_free(ctx_); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void add(const void* p, size_t n) {
        if (n && EVP_DigestUpdate(ctx_, p, n) != 1) throw std::bad_alloc();
    }
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(ctx_, md, &n) != 1) throw std::bad_alloc();
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        for (unsigned int i = 0; i < n; ++i) {
            out += kHex[md[i] >> 4];
            out += kHex[md[i] & 15];
        }
        return out;
    }

private:
    EVP_MD_CTX* ctx_;
};

}  // namespace helm
