/*
 * Wraps a binary ADO stream and keeps, per thread, the size of the last content moved. Opening,
 * loading, saving and writing go through streamCall, which turns an ADO error into false, while
 * Read and Close let it reach the caller. The size is set by Read and, through RecordReadSize, by
 * the blob transfers that bypass this class.
 */
#include <new>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/profile.h"
#include "module_state.h"

namespace dataaccess {

using adodb::ComError;

namespace {

// One stream call: an ADO error is dumped and, where the call may hold a
// whole drawing, running out of memory is said in a sentence; false either way.
template <class F>
bool streamCall(bool mayRunOutOfMemory, F&& call) {
    try {
        call();
        return true;
    } catch (const ComError& e) {
        detail::DumpComErrorOf("CAdoStream", e);
        return false;
    } catch (const std::bad_alloc&) {
        // A call that passes false has its bad_alloc go on to the caller unreported.
        if (!mayRunOutOfMemory) throw;
        detail::ReportTooLarge("load");
        return false;
    }
}

}  // namespace

CAdoStream::CAdoStream() : m_pStream(adodb::Stream::Create()) {}

CAdoStream::~CAdoStream() {
    try {
        if (IsOpen()) m_pStream->Close();
    } catch (const ComError&) {
    }
}

void CAdoStream::DumpComError(const ComError& e) { detail::DumpComErrorOf("CAdoStream", e); }

bool CAdoStream::Open() {
    return streamCall(false, [&] {
        m_pStream->SetType(adodb::adTypeBinary);
        m_pStream->Open();
    });
}

bool CAdoStream::IsOpen() const { return m_pStream && m_pStream->State() != adodb::adStateClosed; }

void CAdoStream::Close() { m_pStream->Close(); }

bool CAdoStream::LoadFromFile(const std::string& path) {
    return streamCall(true, [&] { m_pStream->LoadFromFile(path); });
}

bool CAdoStream::SaveToFile(const std::string& path) {
    return streamCall(false, [&] { m_pStream->SaveToFile(path, adodb::adSaveCreateOverWrite); });
}

adodb::Variant CAdoStream::Read(long count) {
    // The size noted is the whole stream's, not count, and it is noted first, so it stands even if
    // the read throws.
    detail::RecordReadSize(m_pStream->Size());
    return m_pStream->Read(count);
}

namespace {
thread_local long t_lastReadSizeKB = 0;
}

void detail::RecordReadSize(long long bytes) {
    // Whole kilobytes, rounded down: 1536 bytes give 1 and 1000 bytes give 0. Without the profile
    // flag the earlier number stays.
    if (CurrentProfile().recordReadSizeKB) t_lastReadSizeKB = static_cast<long>(bytes / 1024);
}

void detail::ForgetReadSize() { t_lastReadSizeKB = 0; }

bool CAdoStream::Write(const adodb::Variant& bytes) {
    return streamCall(true, [&] { m_pStream->Write(bytes); });
}

bool CAdoStream::Write(adodb::Variant&& bytes) {
    return streamCall(true, [&] { m_pStream->Write(std::move(bytes)); });
}

long LastReadSizeKB() { return t_lastReadSizeKB; }

}  // namespace dataaccess
