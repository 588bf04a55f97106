/*
 * Gives each catalog test its own connection, and helps tests with work in parallel processes and
 * with dates. The connection opens after the base fixture is set up and closes before that is torn
 * down.
 */
#include "base_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "adodb/adodb.h"

namespace bt {

void CatalogTest::SetUp() {
    zt::DataLayerTest::SetUp();
    // A skip in the base SetUp returns here normally, so it has to be checked before connecting.
    if (IsSkipped()) return;
    conn_ = std::make_unique<dbops::Conn>(dbops::Conn::PerCall());
    ASSERT_TRUE(conn_->ok());
}

void CatalogTest::TearDown() {
    conn_.reset();
    zt::DataLayerTest::TearDown();
}

std::vector<int> InProcesses(int n, const std::function<int(int)>& work) {
    adodb::DrainPool();  // no pooled session may be shared across the fork
    std::vector<pid_t> pids;
    for (int k = 0; k < n; ++k) {
        const pid_t pid = fork();
        // _exit ends the child at once; returning would let it carry on with the parent's tests.
        if (pid == 0) _exit(work(k));
        pids.push_back(pid);
    }
    // Waiting starts only after the last fork, so the workers overlap; codes keep the order of k.
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        codes.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

win::DateTime DaysFrom(const win::DateTime& t, int days) {
    win::DateTime moved = t;
    moved.day += days;  // carried into the month and year as mktime carries it
    return win::DateTime::FromTimeT(moved.ToTimeT());
}

}  // namespace bt
