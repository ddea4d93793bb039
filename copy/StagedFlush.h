// Staged files flushed to the disk together. One
// flush a file, one after the other, waits for one journal commit of the
// file system each; flushes asked at the same time from a few threads share
// them. Measured under Wine on ext4, the flushes of 1,000 files of 4 KB: one
// by one as each was written 0.6 to 1.7 s; all at once from two threads
// 0.36 s, from four 0.22 s, from eight no faster; in groups of 256 from
// four threads about 0.3 s, in groups of 32 1.3 s. Two threads, not four:
// under Wine each thread holds over 1 MiB of private memory while it runs,
// and four took the copy's peak past 12 MiB. A flush of the volume
// (\\.\C:) would be one call, but Wine refuses it (ERROR_INVALID_FUNCTION).
// The files are the run's (CopyTransaction holds each until it is moved):
// this only flushes them.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>


class StagedFlush {
public:
    using FlushCall = BOOL(WINAPI*)(HANDLE file);

    explicit StagedFlush(FlushCall flushFile) : flushFile_(flushFile) {}
    StagedFlush(const StagedFlush&) = delete;
    StagedFlush& operator=(const StagedFlush&) = delete;

    // Takes a staged file whose every byte is written; when the group is
    // full, flushes it. False when a flush failed.
    bool add(HANDLE file);
    // Flushes every file taken since the last flush. False when a flush
    // failed.
    bool flushAdded();

    static constexpr std::size_t groupSize = 256;
    static constexpr unsigned threadCount = 2;

private:
    static DWORD WINAPI flushSome(void* self) noexcept;

    FlushCall flushFile_;
    std::array<HANDLE, groupSize> added_{};
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};
