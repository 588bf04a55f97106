// The error texts: the dump each wrapper class formats, and the report on
// standard output.
#include <gtest/gtest.h>

#include "dataaccess/ado_wrapper.h"
#include "module_state.h"
#include "support.h"

namespace {

using adodb::ComError;

// In the interface range the number is the low word less 0x200: 0x0E14 is 3604, less 512 gives
// 3092. 0x80040200 and 0x8004FFFF are the two ends of the range, giving 0 and 65023, and
// 0x800401FF falls just below it. Unknown codes print in hex without padding, so 1 is "0x1".
TEST(ComErrorText, MeaningForCodesWithoutSystemText) {
    // 0x80040E14 (a statement error) has no system text: the interface range gives its number.
    const struct {
        uint32_t code;
        const char* meaning;
    } rows[] = {
        {0x80040E14, "IDispatch error #3092"},
        {0x80040200, "IDispatch error #0"},
        {0x8004FFFF, "IDispatch error #65023"},
        {0x800401FF, "Unknown error 0x800401FF"},
        {0x800A1234, "Unknown error 0x800A1234"},
        {0x00000001, "Unknown error 0x1"},
        {0x800A0BCD, "Either BOF or EOF is True, or the current record has been deleted. "
                     "Requested operation requires a current record."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(dataaccess::ComErrorMeaning(ComError(static_cast<adodb::HRESULT>(r.code), "s", "d")),
                  r.meaning);
}

// The dumps differ only in the class name. The code line has bare lower-case hex digits, while the
// meaning keeps its "0x".
TEST(ComErrorText, DumpFormatsPerClass) {
    ComError e(static_cast<adodb::HRESULT>(0x800A1234), "Microsoft OLE DB Provider", "bad thing");
    const std::string meaning = dataaccess::ComErrorMeaning(e);
    for (const char* cls : {"CAdoDatabase", "CAdoRecordset", "CAdoStream"}) {
        EXPECT_EQ(dataaccess::detail::ComErrorDumpText(cls, e),
                  std::string(cls) + " Error\n\tCode = 800a1234\n\tCode meaning = " + meaning +
                      "\n\tSource = Microsoft OLE DB Provider\n\tDescription = bad thing\n");
    }
    // The dump's buffer holds 511 bytes.
    ComError longer(e.Error(), "s", std::string(2000, 'x'));
    // The description alone is 2000 characters, so the text is cut to exactly the limit and not
    // dropped.
    EXPECT_EQ(dataaccess::detail::ComErrorDumpText("CAdoStream", longer).size(), 511u);
}

// The match is exact, bell characters included; the meaning is the one piece with no line break
// after it.
TEST(ComErrorText, PrintComErrorWritesFivePieces) {
    ComError e(static_cast<adodb::HRESULT>(0x800A1234), "Src", "Desc");
    ::testing::internal::CaptureStdout();
    dataaccess::PrintComError(e);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error\n\a\tCode=800a1234\n\a\tCode meaning=" + dataaccess::ComErrorMeaning(e) +
                  "\a\tSource=Src\n\a\tDescription=Desc\n");
}

TEST(ComErrorText, DumpsAreShownNowhereUnlessTraced) {
    dt::Isolated env;
    env.writeConfig("[DATABASE]\nserver=sqlite:/nowhere\ndbname=x\n");
    dataaccess::CAdoStream stream;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The stream has to be open, so that the failure below comes from the missing file.
    ASSERT_TRUE(stream.Open());
    EXPECT_FALSE(stream.LoadFromFile(env.root().path() + "/missing"));
    dataaccess::CAdoDatabase db;
    EXPECT_FALSE(db.Open());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Set after untraced failures in the same process, so the switch must be looked up again and
    // not remembered from its first use.
    setenv("ZUNRO_TRACE_SQL", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.LoadFromFile(env.root().path() + "/missing"));
    EXPECT_FALSE(db.Open());
    const std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("CAdoStream Error\n\tCode = "), std::string::npos) << trace;
    EXPECT_NE(trace.find("CAdoDatabase Error\n\tCode = "), std::string::npos) << trace;
}

}  // namespace
