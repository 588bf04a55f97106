#include "library.h"

namespace vaultdb {

std::map<int, int>& MadeSourceRows() {
    static std::map<int, int> made;
    return made;
}


namespace {

// Built in this order when the library is loaded, destroyed in the reverse
// order when it is unloaded (an open connection is closed then). Nothing is
// opened at load.
dataaccess::CAdoDatabase g_database;
dataaccess::CAdoDatabase g_transactionDatabase;

}  // namespace

dataaccess::CAdoDatabase& SharedDb() { return g_database; }
dataaccess::CAdoDatabase& TransactionDb() { return g_transactionDatabase; }

adodb::Params ToParams(const SqlParams& params) {
    adodb::Params out;
    out.reserve(params.size());
    for (const SqlParam& p : params) {
        switch (p.kind) {
        case SqlParam::Kind::Null: out.push_back(adodb::Variant::Null()); break;
        case SqlParam::Kind::Int: out.push_back(adodb::Variant::I4(static_cast<int32_t>(p.i))); break;
        case SqlParam::Kind::Real: out.push_back(adodb::Variant::R8(p.r)); break;
        case SqlParam::Kind::Text: out.push_back(adodb::Variant::Str(p.text)); break;
        case SqlParam::Kind::Date: out.push_back(adodb::Variant::Date(p.date)); break;
        }
    }
    return out;
}

}  // namespace vaultdb
