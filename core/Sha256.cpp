/*
 * Computes SHA-256 through the system's CNG provider in bcrypt.dll, whose entry points are looked
 * up at run time on the first begin. A stream runs begin, then any number of updates, then finish.
 * A failed update drops the hash, and so does every finish, so the next digest needs a new begin.
 * sha256OfBytes and sha256OfFile are one-shot wrappers: each owns a stream for one digest and
 * frees it on return.
 */
#include "core/Sha256.h"

#include "core/DllDefence.h"
#include "core/HandleOwners.h"

namespace {

using OpenAlgorithmCall = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);

}  // namespace

Sha256Stream::Sha256Stream() = default;

void Sha256Stream::openAlgorithm() {
    // Set before anything can fail, so a missing library or entry point is looked up only once per
    // stream, and each later begin fails at once.
    opened_ = true;
    library_ = loadSystemLibrary(L"bcrypt.dll");
    if (library_ == nullptr) {
        return;
    }
    const auto open = entryOf<OpenAlgorithmCall>(library_, "BCryptOpenAlgorithmProvider");
    createHash_ = entryOf<CreateHashCall>(library_, "BCryptCreateHash");
    hashData_ = entryOf<HashDataCall>(library_, "BCryptHashData");
    finishHash_ = entryOf<FinishHashCall>(library_, "BCryptFinishHash");
    destroyHash_ = entryOf<DestroyHashCall>(library_, "BCryptDestroyHash");
    closeAlgorithm_ = entryOf<CloseAlgorithmCall>(library_, "BCryptCloseAlgorithmProvider");
    // Any entry point missing returns without opening a provider, and begin then reports failure.
    if (open == nullptr || createHash_ == nullptr || hashData_ == nullptr || finishHash_ == nullptr ||
        destroyHash_ == nullptr || closeAlgorithm_ == nullptr) {
        return;
    }
    // A nonzero NTSTATUS is failure; the handle is cleared so that the destructor does not close
    // it.
    if (open(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
        algorithm_ = nullptr;
    }
}

Sha256Stream::~Sha256Stream() {
    // The hash object is destroyed before the provider it was made from is closed.
    dropHash();
    if (algorithm_ != nullptr) {
        // closeAlgorithm_ is known whenever algorithm_ is set, because the provider is opened only
        // after every entry point was found.
        closeAlgorithm_(algorithm_, 0);
    }
    if (library_ != nullptr) {
        FreeLibrary(library_);
    }
}

void Sha256Stream::dropHash() {
    if (hash_ != nullptr) {
        destroyHash_(hash_);
        hash_ = nullptr;
    }
}

bool Sha256Stream::begin() {
    // A begin in the middle of an unfinished stream throws that hash away and starts over.
    dropHash();
    if (!opened_) {
        openAlgorithm();
    }
    if (algorithm_ == nullptr) {
        return false;
    }
    // The system keeps the hash's state itself: no buffer of ours.
    if (createHash_(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0) != 0) {
        hash_ = nullptr;
        return false;
    }
    return true;
}

bool Sha256Stream::update(const void* bytes, std::size_t size) {
    if (hash_ == nullptr) {
        return false;
    }
    // BCryptHashData takes a non-const pointer; the bytes are only read.
    auto* next = static_cast<PUCHAR>(const_cast<void*>(bytes));
    // The system takes at most 32 bits of length a call.
    while (size > 0) {
        // Each piece is at most 2 GiB, which fits a ULONG: 5 GiB goes in as 2, 2 and 1 GiB.
        const ULONG piece = size > 0x80000000u ? 0x80000000u : static_cast<ULONG>(size);
        if (hashData_(hash_, next, piece, 0) != 0) {
            // Dropping the hash makes later updates and finish fail, so no digest of partial input
            // comes out.
            dropHash();
            return false;
        }
        next += piece;
        size -= piece;
    }
    return true;
}

bool Sha256Stream::finish(Sha256Digest& digest) {
    if (hash_ == nullptr) {
        return false;
    }
    const bool finished = finishHash_(hash_, digest.data(), digest.size(), 0) == 0;
    // Dropped whether or not the digest came out: one begin gives at most one digest.
    dropHash();
    return finished;
}

bool sha256OfBytes(const void* bytes, std::size_t size, Sha256Digest& digest) {
    Sha256Stream hash;
    return hash.begin() && hash.update(bytes, size) && hash.finish(digest);
}

bool sha256OfFile(const std::wstring& path, Sha256Digest& digest) {
    Sha256Stream hash;
    if (!hash.begin()) {
        return false;
    }
    // FILE_SHARE_READ lets others read the file but keeps writers out while it is hashed.
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        return false;
    }
    static constexpr DWORD bufferSize = 64 * 1024;
    // On the heap: the program's stack stays small.
    const GlobalBlock buffer(GlobalAlloc(GMEM_FIXED, bufferSize));
    if (!buffer.valid()) {
        return false;
    }
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.bytes(), bufferSize, &read, nullptr)) {
            return false;
        }
        // Zero bytes read means the end of the file; an empty file gives the digest of no bytes.
        if (read == 0) {
            return hash.finish(digest);
        }
        if (!hash.update(buffer.bytes(), read)) {
            return false;
        }
    }
}
