/*
 * Streams a zip archive into place piece by piece, without holding file contents in memory.
 * AddFile only records paths and names; Write opens every source, then gives
 * win::ReplaceFileInPieces a producer that emits header, deflated data and descriptor for each
 * entry, and the central directory last. Offsets, sizes and CRCs noted on the way feed that
 * directory. The folder set at the time of AddFile counts, while the archive path is read only in
 * Write. Entries stay listed after Write, so a second call writes them again.
 */
#include "zip/zip_utility.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "win/files.h"

namespace ziputil {

namespace {

// The archive is written here rather than by a zip library: the libraries
// refuse a second entry of a name, which the report keeps as it is.

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20;               // deflate
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;    // Unix, so the mode below means something
constexpr uint16_t kFlagDescriptor = 0x0008;           // sizes and CRC follow the data
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kDeflate = 8;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr std::size_t kChunk = 64 * 1024;

// Low byte first, as zip wants it on any machine: through put32, 0x04034b50 goes out as 50 4b 03
// 04.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// The cast matters where char is signed, since bytes from 0x80 up would compare as negative.
bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The file's modification time in the archive's local date and time fields.
void dosTime(std::time_t t, uint16_t& time, uint16_t& date) {
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        time = 0;
        // Month and day count from 1, so the earliest date is 1 January and not zero.
        date = (1 << 5) | 1;  // the fields start in 1980
        return;
    }
    // Seconds are kept in steps of two: 13:45:31 becomes 13, 45 and 15, packed as 28079.
    time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    // tm_mon starts at 0, hence the + 1: 5 March 2024 packs 44, 3 and 5 into 22629.
    date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// What the central directory needs to know of an entry already written. Sizes and offset have 64
// bits so that passing the 32-bit limit is noticed rather than wrapped.
struct Written {
    uint16_t flags = 0, time = 0, date = 0;
    uint32_t crc = 0;
    uint64_t packed = 0, size = 0, offset = 0;
};

}  // namespace

void ZipUtility::AddFile(const std::string& fileName, const std::string& nameInArchive) {
    std::string folder = m_folder;
    // With no folder set, the file name is used as it stands.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    m_entries.push_back({folder + fileName, nameInArchive});
}

bool ZipUtility::Write() {
    m_error = 0;
    if (m_entries.empty()) {
        m_error = ENOENT;
        return false;
    }
    if (m_entries.size() > 0xFFFF) {
        m_error = EFBIG;
        return false;
    }
    // Each source is opened first, without blocking and only as a regular
    // file, so that a missing one writes nothing and a FIFO cannot hang us.
    std::vector<win::InputFile> sources;
    for (const Entry& e : m_entries) {
        // The name length has to fit a 16-bit header field.
        if (e.name.empty() || e.name.size() > 0xFFFF) {
            m_error = EINVAL;
            return false;
        }
        win::InputFile in(e.sourcePath);
        if (!in.ok()) {
            // A failure must leave a nonzero error(), even if errno was not set.
            m_error = errno ? errno : ENOENT;
            return false;
        }
        sources.push_back(std::move(in));
    }

    auto produce = [&](const win::FilePieceWriter& put) {
        uint64_t offset = 0;
        // All output goes through here, which keeps offset equal to the bytes handed over. Header
        // positions are taken from it, so a direct put would shift every later one.
        auto emit = [&](std::string_view piece) {
            if (!put(piece)) {
                m_error = errno ? errno : EIO;
                return false;
            }
            offset += piece.size();
            return true;
        };
        std::vector<Written> written;
        std::string head, in(kChunk, '\0'), out(kChunk, '\0');
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            Written w;
            w.offset = offset;
            w.flags = kFlagDescriptor | (isAscii(e.name) ? 0 : kFlagUtf8);
            struct stat st {};
            // Asks the open descriptor, so the time belongs to the file being read even if its
            // path now names another.
            dosTime(::fstat(sources[i].fd(), &st) == 0 ? st.st_mtime : std::time(nullptr), w.time, w.date);
            head.clear();
            put32(head, kLocalHeader);
            put16(head, kVersionNeeded);
            put16(head, w.flags);
            put16(head, kDeflate);
            put16(head, w.time);
            put16(head, w.date);
            put32(head, 0);  // CRC and sizes: in the descriptor after the data
            put32(head, 0);
            put32(head, 0);
            put16(head, static_cast<uint16_t>(e.name.size()));
            put16(head, 0);
            head += e.name;
            if (!emit(head)) return false;

            z_stream z{};
            // Negative window bits give raw deflate data, without the zlib header and trailer that
            // a zip entry must not have.
            if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                m_error = ENOMEM;
                return false;
            }
            // Frees the deflate state on every way out of this pass, early returns included.
            struct End {
                z_stream& z;
                ~End() { deflateEnd(&z); }
            } end{z};
            uLong crc = crc32(0, nullptr, 0);
            // The read that returns 0 switches to Z_FINISH and still runs deflate once more, which
            // ends the stream. An empty file thus gets a valid short stream with size 0.
            for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
                const ssize_t got = ::read(sources[i].fd(), in.data(), in.size());
                if (got < 0) {
                    if (errno == EINTR) continue;
                    m_error = errno;
                    return false;
                }
                if (got == 0) flush = Z_FINISH;
                crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(got));
                w.size += static_cast<uint64_t>(got);
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = static_cast<uInt>(got);
                // A full output buffer may mean that deflate holds more, so it is called again
                // until room is left. Z_BUF_ERROR is no failure here: it only says that such an
                // extra call had nothing to do.
                do {
                    z.next_out = reinterpret_cast<Bytef*>(out.data());
                    z.avail_out = static_cast<uInt>(out.size());
                    if (deflate(&z, flush) == Z_STREAM_ERROR) {
                        m_error = EIO;
                        return false;
                    }
                    const std::size_t n = out.size() - z.avail_out;
                    w.packed += n;
                    if (n && !emit(std::string_view(out.data(), n))) return false;
                } while (z.avail_out == 0);
            }
            w.crc = static_cast<uint32_t>(crc);
            // Has to come before the casts below, which would cut larger values silently. Sizes
            // are known only now, after the data went out; returning false abandons the whole
            // replace.
            if (w.size > kMax32 || w.packed > kMax32 || w.offset > kMax32) {
                m_error = EFBIG;
                return false;
            }
            head.clear();
            put32(head, kDataDescriptor);
            put32(head, w.crc);
            put32(head, static_cast<uint32_t>(w.packed));
            put32(head, static_cast<uint32_t>(w.size));
            if (!emit(head)) return false;
            written.push_back(w);
        }
        // The directory starts where the last descriptor ended. It is built whole in head and
        // emitted together with the end record.
        const uint64_t central = offset;
        head.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const Written& w = written[i];
            put32(head, kCentralHeader);
            put16(head, kVersionMadeBy);
            put16(head, kVersionNeeded);
            put16(head, w.flags);
            put16(head, kDeflate);
            put16(head, w.time);
            put16(head, w.date);
            put32(head, w.crc);
            put32(head, static_cast<uint32_t>(w.packed));
            put32(head, static_cast<uint32_t>(w.size));
            put16(head, static_cast<uint16_t>(m_entries[i].name.size()));
            put16(head, 0);  // extra field
            put16(head, 0);  // comment
            put16(head, 0);  // disk
            put16(head, 0);  // internal attributes
            // The upper half holds the Unix mode, here 0100644, giving 0x81A40000. It is the same
            // for each entry, whatever mode the source has.
            put32(head, static_cast<uint32_t>(S_IFREG | 0644) << 16);
            put32(head, static_cast<uint32_t>(w.offset));
            head += m_entries[i].name;
        }
        // Bounding the sum bounds both parts, so the two casts to 32 bits below lose nothing.
        if (central + head.size() > kMax32) {
            m_error = EFBIG;
            return false;
        }
        const auto count = static_cast<uint16_t>(m_entries.size());
        // Taken before the end record is appended to the same buffer, as the size covers the
        // directory alone.
        const auto centralSize = static_cast<uint32_t>(head.size());
        put32(head, kEndOfCentral);
        put16(head, 0);
        put16(head, 0);
        // Entries on this disk, then entries in total: the same number in an archive of one part.
        put16(head, count);
        put16(head, count);
        put32(head, centralSize);
        put32(head, static_cast<uint32_t>(central));
        put16(head, 0);
        return emit(head);
    };
    if (win::ReplaceFileInPieces(m_zipPath, 0644, produce, {})) return true;
    // An error noted by the producer is kept, being nearer the cause; errno serves only for
    // failures outside it.
    if (m_error == 0) m_error = errno ? errno : EIO;
    return false;
}

}  // namespace ziputil
