#include <new>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/profile.h"
#include "module_state.h"

namespace dataaccess {

using adodb::ComError;

CAdoStream::CAdoStream() : m_pStream(adodb::Stream::Create()) {}

CAdoStream::~CAdoStream() {
    try {
        if (IsOpen()) m_pStream->Close();
    } catch (const ComError&) {
    }
}

void CAdoStream::DumpComError(const ComError& e) { detail::DumpComErrorOf("CAdoStream", e); }

bool CAdoStream::Open() {
    try {
        m_pStream->SetType(adodb::adTypeBinary);
        m_pStream->Open();
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

bool CAdoStream::IsOpen() const { return m_pStream && m_pStream->State() != adodb::adStateClosed; }

void CAdoStream::Close() { m_pStream->Close(); }

bool CAdoStream::LoadFromFile(const std::string& path) {
    try {
        m_pStream->LoadFromFile(path);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    } catch (const std::bad_alloc&) {
        detail::ReportTooLarge("load");
        return false;
    }
}

bool CAdoStream::SaveToFile(const std::string& path) {
    try {
        m_pStream->SaveToFile(path, adodb::adSaveCreateOverWrite);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

adodb::Variant CAdoStream::Read(long count) {
    if (CurrentProfile().recordReadSizeKB) detail::State().lastReadSizeKB = m_pStream->Size() / 1024;
    return m_pStream->Read(count);
}

bool CAdoStream::Write(const adodb::Variant& bytes) {
    try {
        m_pStream->Write(bytes);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    } catch (const std::bad_alloc&) {
        detail::ReportTooLarge("load");
        return false;
    }
}

bool CAdoStream::Write(adodb::Variant&& bytes) {
    try {
        m_pStream->Write(std::move(bytes));
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    } catch (const std::bad_alloc&) {
        detail::ReportTooLarge("load");
        return false;
    }
}

long LastReadSizeKB() { return detail::State().lastReadSizeKB; }

}  // namespace dataaccess
