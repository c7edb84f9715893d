/*
 * Runs a change in a forked child and waits for it, failing the test unless the child exits with
 * status zero.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "reliability/reliability_fixture.h"

namespace vardeck::test {

void InAnotherProcess(const std::function<void()>& change) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        change();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace vardeck::test
